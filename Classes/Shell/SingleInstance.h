// One editor per work folder. The editor that takes the lock in the work
// folder is the first; a second editor started meanwhile hands the
// documents it was asked to open to the first over a local socket and
// exits, and never touches the work folder (whose untitled document
// belongs to the first).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The lock's file name inside the work folder.
    static const QString kLockFileName;

    enum class Role { Primary, Secondary, Failed };

    explicit SingleInstance(const QString& workFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock. Primary: this process owns the work folder and now
    // listens for requests. Secondary: a running editor holds it. Failed:
    // the folder cannot be made or locked.
    Role acquire();
    Role role() const { return mRole; }
    bool ownsWorkFolder() const { return mRole == Primary(); }

    // Secondary: hands the paths (possibly none: the first editor comes to
    // the front) to the first editor; true once it has acknowledged them.
    bool sendOpenRequest(const QStringList& paths, int timeoutMs = 5000) const;

    // The local socket name for a work folder (per user and folder).
    static QString serverName(const QString& workFolder);
    // Primary: the socket's file while it listens, else empty. It goes
    // when this object goes, and also when the process is ended by
    // SIGTERM, SIGINT or SIGHUP; a socket left by a process that died
    // otherwise is replaced at the next start.
    QString socketPath() const;

signals:
    // Primary: another editor asked for these documents.
    void openRequested(const QStringList& paths);

private:
    static constexpr Role Primary() { return Role::Primary; }
    void startServer();
    void readRequest(class QLocalSocket* socket);

    QString mWorkFolder;
    std::unique_ptr<QLockFile> mLock;
    QPointer<QLocalServer> mServer;
    bool mRemovesSocketOnSignal = false;
    Role mRole = Role::Failed;
};
