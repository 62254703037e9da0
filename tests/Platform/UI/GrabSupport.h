// Pictures of windows kept as test output: saved when ANIMORA_GRAB_DIR names
// a folder, so the windows a run showed can be looked at afterwards.
#pragma once

#include <QString>
#include <QWidget>

namespace testsupport {

inline void grabTo(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("ANIMORA_GRAB_DIR");
    if (!dir.isEmpty() && w)
        w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace testsupport
