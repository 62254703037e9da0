// Locating the application folder and its resources.
//
// An application folder keeps the bundle shape: X.app/Contents/Linux/<exe>,
// X.app/Contents/Resources/. Resources are always found relative to the
// running executable, never through the current directory.
#pragma once

#include <QString>

namespace platform {

// The application folder ("…/Animora.app") of the running executable, or
// an empty string when the executable does not lie in one.
QString applicationFolderPath();
// "…/X.app/Contents/Resources", or the override when one is set.
QString resourcesPath();
// The full path of a resource file "name" or "name.type"; empty when the
// file does not exist.
QString pathForResource(const QString& name, const QString& type = QString());
// Tests and tools that run outside an application folder point the lookup
// at a resources folder of their own.
void setResourcesPathOverride(const QString& path);

} // namespace platform
