// Files and folders that appear whole under their name, or not at all.
//
// A file is made beside its target and put in place in one step once it
// is complete. Where the file system allows it, the file has no name
// while it is made (O_TMPFILE): a process killed meanwhile leaves
// nothing. Elsewhere (many FUSE mounts, some USB sticks, network file
// systems) it has a hidden name of a form no user file has,
// ".<target>.animora-part-XXXXXX", and its maker holds an flock on it for
// as long as it lives; a later save or export into the same folder
// removes the parts nobody holds any more, which only a killed run
// leaves. A folder (a made player) is built inside such a hidden part,
// locked the same way, and renamed into place at the end.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

// Whether a name is one of the hidden parts made here.
bool isPartName(const QString& name);

// Removes the parts in the folder that no running process holds (a killed
// run's leftovers); answers how many went. Parts of other users and
// anything that is not a part are left alone.
int removeAbandonedParts(const QString& folder);

// Whether files are made without a name where the file system allows it.
// The environment variable ANIMORA_NAMED_PARTS set to 1 makes every file a
// named part, as on a file system without unnamed files (for tests).
bool unnamedFilesAllowed();

class WholeFile {
public:
    // A new file that will replace `target` (a link there is followed, as
    // a save through a link saves the file it names). Abandoned parts in
    // the target's folder are removed first, unless the caller does that
    // once for many files. Null with *error (errno) when the folder takes
    // no file, or the target is one the user may not write. A folder at
    // the target is found by the commit, which cannot replace it.
    static std::unique_ptr<WholeFile> create(const QString& target, int* error, bool removeAbandoned = true);
    // Not committed: the file goes, and nothing of it is left.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    int descriptor() const { return mFd; }
    // The file the commit replaces (links resolved).
    const QString& target() const { return mTarget; }
    bool isUnnamed() const { return mPartPath.isEmpty(); }
    // A path through which this process may open the file again while it
    // is made (a library that writes by name): "/proc/self/fd/N" for an
    // unnamed file, else its hidden name.
    QString reopenPath() const;

    // Writes every byte at the current offset; false with *error (errno,
    // ENOSPC for a write the system cut short without saying why).
    bool write(const char* data, qint64 size, int* error);
    // Puts the file in place of the target in one step, flushed to the
    // disk first when `sync`: a new file gets the modes of any new file,
    // a replaced one keeps its own. False with *error: the target is as
    // it was, and nothing is left beside it.
    bool commit(int* error, bool sync = true);

private:
    WholeFile() = default;
    void discard();

    int mFd = -1;
    QString mTarget;
    QString mPartPath; // empty while unnamed
    bool mCommitted = false;
};

// The bytes as the whole file at path (WholeFile, committed); false with
// *error (errno) when they cannot be, the file then as it was.
bool writeWholeFile(const QString& path, const QByteArray& bytes, int* error = nullptr);

class WholeFolder {
public:
    // A hidden, locked part beside `target` to build a folder in.
    // Abandoned parts in the target's folder are removed first. Null with
    // *error (errno).
    static std::unique_ptr<WholeFolder> create(const QString& target, int* error);
    // Not committed: the part goes with all that was built in it.
    ~WholeFolder();
    WholeFolder(const WholeFolder&) = delete;
    WholeFolder& operator=(const WholeFolder&) = delete;

    // Where the folder is built: inside the part, under the target's name;
    // nothing is there until the caller makes it.
    const QString& path() const { return mPath; }
    // The hidden part holding path().
    const QString& partPath() const { return mPartPath; }
    const QString& target() const { return mTarget; }
    // Renames path() onto the target, where nothing may be; false with
    // *error (errno), the part then stays until this object goes.
    bool commit(int* error);

private:
    WholeFolder() = default;

    int mLock = -1;
    QString mTarget;
    QString mPartPath;
    QString mPath;
    bool mCommitted = false;
};

} // namespace platform
