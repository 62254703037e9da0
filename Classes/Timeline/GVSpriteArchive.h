// The sprite archive read back from the clipboard or a sprite file
// ("anmobj"): outside data, checked before anything of it is used.
#pragma once

#include "Platform/Value.h"

#include <QByteArray>
#include <QString>

class GVSpriteArchive {
public:
    // The version written now; newer archives are refused.
    static constexpr int kSpriteVersion = 190000;
    // More items than any paste of a user makes.
    static constexpr int kMaxItems = 100000;

    enum class Error { None, Empty, Unreadable, NoVersion, NewerVersion, NoItems, TooManyItems };

    // Fills the archive, or answers why it was refused (with a reason in
    // *detail for Unreadable).
    static Error Read(const QByteArray& data, GVSpriteArchive& out, QString* detail = nullptr);

    // The item dictionaries to add, in order ("itemDict" alone wins).
    platform::Array items;
    int version = kSpriteVersion;
    // Media: the recorded absolute paths, and the embedded files
    // ({"fileName", "contentsData"}, entries of other shapes dropped).
    QStringList usedCastFiles;
    platform::Array usedCastFileContents;
    bool hasContents = false;
};
