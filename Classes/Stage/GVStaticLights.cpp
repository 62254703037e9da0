#include "Classes/Stage/GVStaticLights.h"

#include "Classes/Document/AnimoraAdditions.h"

#include <QRectF>

GVStaticLights::GVStaticLights(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
    , mColorGlobalAmbient(DefaultColorGlobalAmbient())
{
}

GVStaticLights::~GVStaticLights() = default;

void GVStaticLights::SetStaticLightsFromDocumentFile(const platform::Array& lights)
{
    // Kept as the document gave them; upgrading older entries and falling
    // back to the defaults need the light records.
    mStaticLights = lights;
}

void GVStaticLights::SetDefaultLights()
{
    // The default lights are made from the light records, which do not
    // exist yet.
}

void GVStaticLights::ReleaseAllStaticLights()
{
    mStaticLights.clear();
}

void GVStaticLights::SetColorGlobalAmbient(const QString& color)
{
    if (color.isEmpty())
        return;
    mColorGlobalAmbient = color;
}

void GVStaticLights::SetDefaultColorGlobalAmbient()
{
    mColorGlobalAmbient = DefaultColorGlobalAmbient();
}

// OpenGL work of the stage views, which do not exist yet.
void GVStaticLights::SetDrawingGLViewPtr() {}
void GVStaticLights::SetAllTableLightsToOpenGL() {}
