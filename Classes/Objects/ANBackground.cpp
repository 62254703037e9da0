#include "Classes/Objects/ANBackground.h"

ANBackground::ANBackground(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
{
}

ANBackground::~ANBackground() = default;

void ANBackground::SetBackgroundWithDict(const platform::Dict& dict, GVGLManager* docObj)
{
    m_mDocObj = docObj;
    mCastDict = dict;
}

void ANBackground::EmptyBackground()
{
    mCastDict.clear();
}

// The options window does not exist yet.
void ANBackground::OpenOptionWindow(QObject*) {}
void ANBackground::CloseOptionWindow() {}
