#include "Classes/Inspector/ANTexturesOptions.h"

ANTexturesOptions::ANTexturesOptions(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
{
}

ANTexturesOptions::~ANTexturesOptions() = default;

void ANTexturesOptions::OpenTexturesOptionsWindow(QObject*)
{
    // The window does not exist yet.
}

void ANTexturesOptions::CloseTexturesOptionsWindow() {}
