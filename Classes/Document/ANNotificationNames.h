// The names of the notifications the program posts, in one place.
#pragma once

#include <QString>

namespace ANNotificationNames {

// A document's sprite tree was built, or released (no object).
inline const QString LoadedNewDocument = QStringLiteral("LoadedNewDocument");
// The open document is about to be released (its sprites and casts still
// exist): whoever holds one of them lets go now.
inline const QString DocumentWillClose = QStringLiteral("DocumentWillClose");
// The loading window's Cancel: the tree being built stops.
inline const QString AbortLoadingDocument = QStringLiteral("AbortLoadingDocument");
// The preferences were applied or read at launch.
inline const QString PreferencesChanged = QStringLiteral("PreferencesChanged");
// A running export ends.
inline const QString CancelExport = QStringLiteral("CancelExport");
// The document stage changed size (object: the document controller;
// user info: {"width", "height"}); camera objects keep their viewport
// fractions.
inline const QString ResizeCameraWithStageSize = QStringLiteral("ResizeCameraWithStageSize");

} // namespace ANNotificationNames
