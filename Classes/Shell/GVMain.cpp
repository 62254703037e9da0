#include "GVMain.h"

GVMain* gMainObj = nullptr;
bool gLaunchFinished = false;

GVMain::GVMain()
{
    gMainObj = this;
}

GVMain::~GVMain()
{
    if (gMainObj == this)
        gMainObj = nullptr;
}
