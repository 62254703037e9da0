// The one place that builds the user folders the program uses. Everything
// below these keeps the names the program has always used.
#pragma once

#include <QString>

namespace platform::paths {

QString homeFolder();
// The temporary work folder that holds an untitled document
// (~/.cache/Animora/AnimoraTempWorks).
QString workFolder();
// The user's Movies folder (other uses than the work folder).
QString moviesFolder();
// Application data ("Application Support/Animora" elsewhere).
QString applicationSupportFolder();
// The desktop folder; the home folder when there is none.
QString desktopFolder();
// A private temporary folder of this process, removed at exit.
QString temporaryFolder();
// The preferences file: $XDG_CONFIG_HOME/Animora/Animora.plist.
QString preferencesFile();

} // namespace platform::paths
