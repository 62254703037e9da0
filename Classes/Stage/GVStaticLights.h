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

#include "Platform/Value.h"

#include <QObject>
#include <QString>

class GVMain;

class GVStaticLights : public QObject {
    Q_OBJECT
public:
    explicit GVStaticLights(GVMain* mainObj = nullptr, QObject* parent = nullptr);
    ~GVStaticLights() override;

    GVMain* mMainObj() const { return m_mMainObj; }

    // The fixed-light dictionaries of the document.
    platform::Array GetStaticLights() const { return mStaticLights; }
    // Takes the document's lights.
    void SetStaticLightsFromDocumentFile(const platform::Array& lights);
    // The user's default lights; needs the light records (see above).
    void SetDefaultLights();
    // Empties the table.
    void ReleaseAllStaticLights();

    // The global ambient colour as a colour string.
    QString GetColorGlobalAmbient() const { return mColorGlobalAmbient; }
    void SetColorGlobalAmbient(const QString& color);
    void SetDefaultColorGlobalAmbient();
    static QString DefaultColorGlobalAmbient();

    // OpenGL hooks (the stage views do not exist yet).
    void SetDrawingGLViewPtr();
    void SetAllTableLightsToOpenGL();

private:
    GVMain* m_mMainObj = nullptr;
    platform::Array mStaticLights;
    QString mColorGlobalAmbient;
};
