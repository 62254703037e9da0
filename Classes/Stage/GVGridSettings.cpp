#include "Classes/Stage/GVGridSettings.h"

#include "Classes/Document/GVGLManager.h"

#include <algorithm>

int GVGridAxis::lineCount() const
{
    if (positive && negative)
        return 2 * steps + 1;
    if (positive || negative)
        return steps + 1;
    return 1;
}

std::optional<GVGridSettings> GVGridSettings::FromDict(const platform::Dict& preferences)
{
    const platform::Value& grid = platform::dictGet(preferences, QStringLiteral("gridDict"));
    if (!grid.isDict())
        return std::nullopt;
    const platform::Dict& d = grid.toDict();
    GVGridSettings s;
    const auto axis = [&d](const QString& name, GVGridAxis& a, bool& on) {
        const auto get = [&](const char* key) -> const platform::Value& {
            return platform::dictGet(d, QStringLiteral("grid") + name + QString::fromLatin1(key));
        };
        on = get("On").boolValue();
        a.steps = std::clamp(get("Steps").intValue(), 0, kMaxSteps);
        a.size = get("Size").intValue();
        a.positive = get("Positive").boolValue();
        a.negative = get("Negative").boolValue();
    };
    axis(QStringLiteral("X"), s.x, s.xOn);
    axis(QStringLiteral("Y"), s.y, s.yOn);
    axis(QStringLiteral("Z"), s.z, s.zOn);
    return s;
}

std::optional<GVGridSettings> GVGridSettings::FromPreferences(const GVGLManager* docObj)
{
    const platform::Dict* prefs = docObj ? docObj->PreferencesDict() : nullptr;
    if (!prefs)
        return std::nullopt;
    return FromDict(*prefs);
}
