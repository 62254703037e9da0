/*
 * Turns the preferences' grid entries into settings and lays out the segments of a flat grid.
 * FromPreferences gets the dictionary through the document object and hands it to FromDict; either
 * returns nothing when its source is absent, so callers must handle an empty result. FlatLines
 * reads no preferences: it works from the two axes passed in, with lineCount and lineAt giving the
 * lines.
 */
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
    // Keys are built from the axis letter and a field, for example gridXSteps. Each default of the
    // axis and its flag is overwritten, whatever the lookup yields.
    const auto axis = [&d](const QString& name, GVGridAxis& a, bool& on) {
        const auto get = [&](const char* key) -> const platform::Value& {
            return platform::dictGet(d, QStringLiteral("grid") + name + QString::fromLatin1(key));
        };
        on = get("On").boolValue();
        // A negative count becomes 0, and the cap holds an axis to 2 * 10000 + 1 = 20001 lines.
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

GVGridLines GVGridSettings::FlatLines(const GVGridAxis& a, const GVGridAxis& b, bool whiteZeroLine)
{
    GVGridLines out;
    float grey = 0.4f;
    const auto lines = [&](const GVGridAxis& across, const GVGridAxis& along, bool alongFirst) {
        const int count = across.lineCount();
        for (int i = 0; i < count; ++i) {
            const float at = static_cast<float>(across.lineAt(i));
            const bool zero = at == 0.0f;
            if (whiteZeroLine && zero)
                grey = 1.0f;
            else if (i % 5 == 0)
                grey = 0.7f;
            const float from = static_cast<float>(along.min());
            const float to = zero ? 0.0f : static_cast<float>(along.max());
            if (alongFirst)
                out.points.insert(out.points.end(), {from, at, to, at});
            else
                out.points.insert(out.points.end(), {at, from, at, to});
            out.greys.push_back(grey);
            if (i % 5 == 0)
                grey = 0.4f;
        }
    };
    lines(b, a, true);
    lines(a, b, false);
    return out;
}
