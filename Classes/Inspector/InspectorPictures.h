// The named pictures the inspector's buttons show, read from the
// application's resources folder (never by a bare file name, which would
// be looked up in whatever folder the program was started from).
#pragma once

#include "Platform/Resources.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace inspectorpictures {

// The shipped picture "<name>.png"; null when the resources lack it.
inline QPixmap picture(const QString& name)
{
    const QString path = platform::pathForResource(name, QStringLiteral("png"));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

inline QIcon icon(const QString& name)
{
    const QPixmap pixmap = picture(name);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

} // namespace inspectorpictures
