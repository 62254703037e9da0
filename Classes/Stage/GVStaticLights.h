// The fixed lights of the document (up to eight) and the global ambient
// colour.
//
// Still missing: the lights panel, the conversion of the light
// dictionaries to OpenGL light records and their application in the stage
// views' contexts, the built-in default lights and the upgrade of older
// light entries. Until they exist the controller keeps the document's
// light dictionaries and the ambient colour string as given, and the
// calls that only touch OpenGL do nothing.
#pragma once

#include "Classes/Document/ANFixedLightsSink.h"
#include "Platform/Value.h"

#include <QObject>
#include <QString>

class ANDocumentHost;

class GVStaticLights : public QObject, public ANFixedLightsSink {
    Q_OBJECT
public:
    explicit GVStaticLights(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~GVStaticLights() override;

    ANDocumentHost* mMainObj() const { return m_mMainObj; }

    // The fixed-light dictionaries of the document.
    platform::Array GetStaticLights() const override { return mStaticLights; }
    // Takes the document's lights.
    void SetStaticLightsFromDocumentFile(const platform::Array& lights) override;
    // The user's default lights; needs the light records (see above).
    void SetDefaultLights() override;
    // Empties the table.
    void ReleaseAllStaticLights() override;

    // The global ambient colour as a colour string.
    QString GetColorGlobalAmbient() const override { return mColorGlobalAmbient; }
    void SetColorGlobalAmbient(const QString& color) override;
    void SetDefaultColorGlobalAmbient() override;

    // OpenGL hooks (the stage views do not exist yet).
    void SetDrawingGLViewPtr();
    void SetAllTableLightsToOpenGL();

private:
    ANDocumentHost* m_mMainObj = nullptr;
    platform::Array mStaticLights;
    QString mColorGlobalAmbient;
};
