#include "Platform/FolderListing.h"

#include <QFile>

#include <dirent.h>

namespace platform {

std::vector<FolderEntry> listFolder(const QString& folder)
{
    std::vector<FolderEntry> entries;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        FolderEntry entry;
        entry.name = QFile::decodeName(n);
        switch (e->d_type) {
        case DT_REG: entry.kind = FolderEntry::Kind::File; break;
        case DT_DIR: entry.kind = FolderEntry::Kind::Folder; break;
        case DT_LNK: entry.kind = FolderEntry::Kind::Link; break;
        case DT_UNKNOWN: entry.kind = FolderEntry::Kind::Unknown; break;
        default: entry.kind = FolderEntry::Kind::Other; break;
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

} // namespace platform
