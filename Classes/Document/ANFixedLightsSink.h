// What the document file asks of the fixed lights of the stage (the
// lights that are not scene objects): their stored form, the user's
// defaults and the global ambient colour. The fixed-lights controller
// (GVStaticLights) implements it.
#pragma once

#include "Platform/Value.h"

#include <QString>

class ANFixedLightsSink {
public:
    virtual ~ANFixedLightsSink() = default;

    // The fixed-light dictionaries of the document.
    virtual platform::Array GetStaticLights() const = 0;
    // Takes the document's lights; false when they were incomplete and the
    // defaults were taken instead.
    virtual bool SetStaticLightsFromDocumentFile(const platform::Array& lights) = 0;
    // The user's default lights.
    virtual void SetDefaultLights() = 0;
    // Empties the table.
    virtual void ReleaseAllStaticLights() = 0;

    // The global ambient colour as a colour string.
    virtual QString GetColorGlobalAmbient() const = 0;
    virtual void SetColorGlobalAmbient(const QString& color) = 0;
    virtual void SetDefaultColorGlobalAmbient() = 0;
    // The default ambient colour string.
    static QString DefaultColorGlobalAmbient();
};
