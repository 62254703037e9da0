// The data of a row drag out of the outline. Besides the sprite and link
// payloads it promises a sprite file: only when a drop target outside the
// program asks for a list of files is the current sprite written, as an
// "anmobj" file in a folder of this drag, and its address handed over.
#pragma once

#include <QDateTime>
#include <QMimeData>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class GVSpritePromiseMimeData : public QMimeData {
    Q_OBJECT
public:
    // Writes the promised file into the folder and answers its path, or
    // an empty string when nothing was written.
    using Writer = std::function<QString(const QString& folder)>;

    explicit GVSpritePromiseMimeData(Writer writer);
    ~GVSpritePromiseMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // The path written for the promise, empty before (or when it failed).
    QString promisedPath() const { return mPromisedPath; }

    // A promised file stays after its drag for a target that copies it
    // late. Removes this user's promise folders in `tempFolder` last
    // changed before `before`; answers how many went.
    static int RemoveStaleFolders(const QString& tempFolder, const QDateTime& before);
    static QString FolderPrefix();

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    Writer mWriter;
    mutable std::unique_ptr<QTemporaryDir> mFolder;
    mutable QString mPromisedPath;
};
