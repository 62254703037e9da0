#include "Platform/FolderListing.h"

#include <QCollator>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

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

namespace {

QCollator fileManagerCollator()
{
    // Collation in the C locale is by code point, numbers and case
    // included: a session without a language collates as English does.
    const QLocale language = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(language);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

void sortByName(std::vector<FolderEntry>& entries)
{
    // Opening a collator costs about as much as keying a few thousand
    // names: each thread keeps its own.
    thread_local const QCollator collator = fileManagerCollator();
    // One key per name, compared many times: far cheaper than collating
    // the two names at every comparison of a large folder.
    struct Keyed {
        QCollatorSortKey key;
        FolderEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (FolderEntry& entry : entries) {
        QCollatorSortKey key = collator.sortKey(entry.name);
        keyed.push_back({std::move(key), std::move(entry)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.entry.name < b.entry.name;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        entries[i] = std::move(keyed[i].entry);
}

std::optional<FolderIdentity> folderIdentity(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

} // namespace platform
