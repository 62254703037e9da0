// Locating the application folder and its resources.
//
// An application folder keeps the bundle shape: X.app/Contents/Linux/<exe>,
// X.app/Contents/Resources/. Resources are always found relative to the
// running executable, never through the current directory.
#pragma once

#include <QString>

namespace platform {

// The application folder ("…/Animora.app") of the running executable, or
// an empty string when the executable does not lie in one. A copy of the
// program at the top of its application folder (the AppRun link copied as
// a file) counts as lying in it.
QString applicationFolderPath();
// "…/X.app/Contents/Resources", or the override when one is set.
QString resourcesPath();
// The full path of a resource file "name" or "name.type"; empty when the
// file does not exist.
QString pathForResource(const QString& name, const QString& type = QString());
// Tests and tools that run outside an application folder point the lookup
// at a resources folder of their own.
void setResourcesPathOverride(const QString& path);

// ---- made players
// A made player is an application folder whose resources hold the player
// settings file "PlayerDict.plist".
bool isMadePlayerFolder(const QString& folder);
// The player runs a made player it was handed (its folder given at launch)
// as that player runs itself: from then on its settings file, its embedded
// animation and the place of its first animation are the ones in force.
// An empty folder goes back to the running application's own.
void setPlayedApplicationFolder(const QString& folder);
// The application folder whose player settings are in force: the one
// handed over, else the running one.
QString playedApplicationFolder();
// Its resources folder.
QString playedResourcesPath();
// Its settings file, or an empty string when it has none.
QString playerSettingsPath();

} // namespace platform
