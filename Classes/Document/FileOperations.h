// Path comparisons and whole-item copies for the commands that write
// documents and players into folders the user names.
//
// Paths are compared component by component on their canonical form
// (links resolved, "." and ".." gone), so "/a/Show2" is not inside
// "/a/Show" and a link to a folder is that folder. Copies never follow
// links: a link is copied as a link with the same target text.
#pragma once

#include <QString>
#include <QStringList>

namespace fileops {

// The canonical form of a path that may not exist yet: the deepest
// existing ancestor resolved, the missing rest appended. Empty for an
// empty or relative path.
QString canonicalPath(const QString& path);
// True when path is folder itself or lies below it (component-wise, on
// canonical paths). False when either is empty.
bool isSameOrInside(const QString& path, const QString& folder);
// True when the two items are the same or one holds the other.
bool overlaps(const QString& a, const QString& b);

// Copies a file, a link or a folder with everything below it to a path
// where nothing exists yet; the parent folder must exist. Permissions are
// kept. Refuses a destination inside the source. On failure whatever this
// call made at the destination is removed again.
bool copyItem(const QString& from, const QString& to);
// The same; on failure *reason is the system's word for why ("No space
// left on device").
bool copyItem(const QString& from, const QString& to, QString* reason);
// The same, leaving out the item at leftOut, which lies inside the folder
// from: the destination may lie inside that item (a copy of a folder made
// into something the folder holds, which the copy leaves out of itself).
bool copyItemLeavingOut(const QString& from, const QString& to, const QString& leftOut);
// The same with several items left out, each inside from; the destination
// may lie inside any of them. On failure *reason says why.
bool copyItemLeavingOut(const QString& from, const QString& to, const QStringList& leftOut, QString* reason);
// Moves an item to a path where nothing exists: a rename when both lie on
// one file system, else a copy followed by removing the source. On failure
// the source is left as it was and nothing is left at the destination.
bool moveItem(const QString& from, const QString& to);
// The same; on failure *reason is the system's word for why (empty when
// it gave none).
bool moveItem(const QString& from, const QString& to, QString* reason);
// Makes a folder with the folders above it that are missing. On failure
// *reason (when given) is the system's word for why: a file where a folder
// should be reads "Not a directory".
bool makeFolderPath(const QString& path, QString* reason = nullptr);
// Moves an item to the user's trash. The trash's parent folder is made
// first: without it the library falls back to a "files" folder in the
// current directory, which is no trash at all; such a move is undone and
// answers false.
bool moveToTrash(const QString& path);
// The same, answering where the item went, for restoreFromTrash.
bool moveToTrash(const QString& path, QString* pathInTrash);
// Puts an item moved to the trash back at path (where nothing may be) and
// drops its trash record.
bool restoreFromTrash(const QString& pathInTrash, const QString& path);
// Removes a file, a link (never followed) or a folder with its contents.
bool removeItem(const QString& path);
// Whether anything, a dangling link included, is at the path.
bool itemExists(const QString& path);

} // namespace fileops
