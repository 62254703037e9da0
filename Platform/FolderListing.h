// The names in a folder with the kind the directory itself records for
// each (no status call per entry), for listings of thousands of files
// that would otherwise build a QFileInfo for every one of them.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace platform {

struct FolderEntry {
    enum class Kind { File, Folder, Link, Other, Unknown };
    QString name;
    Kind kind = Kind::Unknown;
};

// The entries of the folder in the order the file system gives, "." and
// ".." left out; empty when the folder cannot be read. A file system that
// records no kinds gives Unknown, which the caller resolves itself.
std::vector<FolderEntry> listFolder(const QString& folder);

// Puts entries in the order a file manager lists names: by the user's
// language, case left aside, the numbers in names by their value ("pic2"
// before "pic10"); names that still tie keep the order of their bytes.
void sortByName(std::vector<FolderEntry>& entries);

// Which folder a path names now (links followed): a folder renamed keeps
// its identity, one made anew at the path has another. None when the path
// names no folder.
struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderIdentity& other) const { return device == other.device && inode == other.inode; }
};
std::optional<FolderIdentity> folderIdentity(const QString& path);

} // namespace platform
