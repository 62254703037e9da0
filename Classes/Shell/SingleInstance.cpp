#include "Classes/Shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <cstring>
#include <iterator>

#include <signal.h>
#include <unistd.h>

const QString SingleInstance::kLockFileName = QStringLiteral(".animora-instance.lock");

namespace {
// Requests larger than this are not from an editor.
constexpr qint64 kMaxRequestBytes = 1024 * 1024;
const QByteArray kAck = QByteArrayLiteral("ok\n");

// The listening socket's file, removed by the signal handler below: a
// process ended by a signal runs no destructor, and a handler reaches no
// object. Only the first editor of a process listens, so one path serves;
// empty while no handler is installed.
char gSocketPath[4096] = {};
const int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction gPreviousActions[3];

extern "C" void removeSocketAndEnd(int signal)
{
    if (gSocketPath[0] != '\0')
        ::unlink(gSocketPath);
    // Then end as the signal would have ended the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

// Whether this call installed the handlers (a second listener in the same
// process, as in tests, is left to its destructor).
bool installSocketRemoval(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (gSocketPath[0] != '\0' || native.isEmpty() || native.size() >= qsizetype(sizeof gSocketPath))
        return false;
    std::memcpy(gSocketPath, native.constData(), size_t(native.size()) + 1);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        struct sigaction previous {};
        ::sigaction(kEndingSignals[i], nullptr, &previous);
        gPreviousActions[i] = previous;
        // A signal ignored (nohup) or handled by someone else is left so.
        if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = removeSocketAndEnd;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(kEndingSignals[i], &action, nullptr);
    }
    return true;
}

void removeSocketRemoval()
{
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        ::sigaction(kEndingSignals[i], &gPreviousActions[i], nullptr);
    gSocketPath[0] = '\0';
}
} // namespace

SingleInstance::SingleInstance(const QString& workFolder, QObject* parent)
    : QObject(parent), mWorkFolder(QDir::cleanPath(workFolder))
{
}

SingleInstance::~SingleInstance()
{
    // The socket's file goes first, so that no signal can come between.
    if (mServer)
        mServer->close();
    if (mRemovesSocketOnSignal)
        removeSocketRemoval();
    if (mLock)
        mLock->unlock();
}

QString SingleInstance::socketPath() const
{
    return mServer && mServer->isListening() ? mServer->fullServerName() : QString();
}

QString SingleInstance::serverName(const QString& workFolder)
{
    const QByteArray key = QDir::cleanPath(workFolder).toUtf8() + '\0' + QByteArray::number(uint(getuid()));
    return QStringLiteral("animora-%1")
        .arg(QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24)));
}

SingleInstance::Role SingleInstance::acquire()
{
    if (mRole == Role::Primary)
        return mRole;
    if (!QDir().mkpath(mWorkFolder)) {
        mRole = Role::Failed;
        return mRole;
    }
    mLock = std::make_unique<QLockFile>(mWorkFolder + QLatin1Char('/') + kLockFileName);
    // Never stale by age: a long-running editor keeps its lock. A lock of a
    // process that died is recognised and taken over by QLockFile.
    mLock->setStaleLockTime(0);
    if (mLock->tryLock(0)) {
        mRole = Role::Primary;
        startServer();
        return mRole;
    }
    mRole = mLock->error() == QLockFile::LockFailedError ? Role::Secondary : Role::Failed;
    mLock.reset();
    return mRole;
}

void SingleInstance::startServer()
{
    const QString name = serverName(mWorkFolder);
    // A socket left by an editor that died would block the name.
    QLocalServer::removeServer(name);
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    // The removal is in place before the socket's file exists: a signal
    // that comes while it is being made still takes it along. A relative
    // name is made in the temporary folder.
    const QString expected = QDir::isAbsolutePath(name) ? name : QDir::tempPath() + QLatin1Char('/') + name;
    mRemovesSocketOnSignal = installSocketRemoval(expected);
    if (!mServer->listen(name)) {
        qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(name), qPrintable(mServer->errorString()));
        if (mRemovesSocketOnSignal)
            removeSocketRemoval();
        mRemovesSocketOnSignal = false;
        return;
    }
    if (mRemovesSocketOnSignal && mServer->fullServerName() != expected) {
        removeSocketRemoval();
        mRemovesSocketOnSignal = installSocketRemoval(mServer->fullServerName());
    }
    connect(mServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = mServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    // The request: a 32-bit length, then a QStringList in QDataStream form.
    if (socket->property("done").toBool())
        return;
    if (socket->bytesAvailable() > kMaxRequestBytes + 4) {
        socket->abort();
        return;
    }
    const QByteArray head = socket->peek(4);
    if (head.size() < 4)
        return;
    QDataStream lengthStream(head);
    quint32 length = 0;
    lengthStream >> length;
    if (length > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(length) + 4)
        return;
    socket->read(4);
    const QByteArray body = socket->read(length);
    QDataStream in(body);
    in.setVersion(QDataStream::Qt_6_0);
    QStringList paths;
    in >> paths;
    if (in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    socket->setProperty("done", true);
    socket->write(kAck);
    socket->flush();
    // The open runs from the event loop, never inside this socket's
    // readyRead: it may ask the user about unsaved changes, and the socket
    // can disconnect and go meanwhile.
    QMetaObject::invokeMethod(
        this, [this, paths] { emit openRequested(paths); }, Qt::QueuedConnection);
}

bool SingleInstance::sendOpenRequest(const QStringList& paths, int timeoutMs) const
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << paths;
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << quint32(body.size());
    }
    message += body;

    const QString name = serverName(mWorkFolder);
    QDeadlineTimer deadline(timeoutMs);
    // The first editor may still be starting its server: try again until
    // the time is up.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(message);
            if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
                continue;
            QByteArray answer;
            while (answer.size() < kAck.size() && socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                answer += socket.readAll();
            if (answer.startsWith(kAck))
                return true;
        }
        QThread::msleep(50);
    }
    return false;
}
