// The thumbnailer as XFCE's file manager reaches it: installed into a
// prefix, its entry found by tumbler (the thumbnail service Thunar asks),
// which D-Bus starts on a session bus of the test's own, asked over D-Bus
// as Thunar asks; the thumbnails are read back from tumbler's cache.
// Without tumbler the test skips, and fails when ANIMORA_REQUIRE_TUMBLER
// is set (the test script sets it).
#include "tests/TestSupport.h"
#include "tests/QuickLook/QuickLookFixtures.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <map>

namespace {

const QString kThumbnailService = QStringLiteral("org.freedesktop.thumbnails.Thumbnailer1");
const QString kThumbnailPath = QStringLiteral("/org/freedesktop/thumbnails/Thumbnailer1");

bool tumblerRequired()
{
    const QByteArray value = qgetenv("ANIMORA_REQUIRE_TUMBLER");
    return !value.isEmpty() && value != "0";
}

#define ANIMORA_NO_TUMBLER(why)                                                                                \
    do {                                                                                                       \
        if (tumblerRequired())                                                                                 \
            FAIL() << "ANIMORA_REQUIRE_TUMBLER is set, but " << (why);                                         \
        else                                                                                                   \
            GTEST_SKIP() << (why);                                                                             \
    } while (0)

// A session bus of the test's own, started by dbus-run-session with the
// given environment (which the services it starts inherit). It ends, and
// the services with it, when the test lets go of it.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const QProcessEnvironment& environment)
    {
        mProcess.setProcessEnvironment(environment);
        mProcess.setProcessChannelMode(QProcess::SeparateChannels);
        // The bus lives as long as its one client, which reads until the
        // test closes its input.
        mProcess.start(QStringLiteral("dbus-run-session"),
                       {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null")});
        if (!mProcess.waitForStarted(30000))
            return;
        while (!mProcess.canReadLine() && mProcess.waitForReadyRead(60000)) {
        }
        mAddress = QString::fromLocal8Bit(mProcess.readLine()).trimmed();
        if (!mAddress.isEmpty())
            mConnection = QDBusConnection::connectToBus(mAddress, QStringLiteral("animora-tumbler-test"));
    }
    ~PrivateSessionBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("animora-tumbler-test"));
        mProcess.closeWriteChannel();
        if (!mProcess.waitForFinished(60000))
            mProcess.kill();
        mProcess.waitForFinished(10000);
    }
    bool connected() const { return mConnection.isConnected(); }
    QDBusConnection& connection() { return mConnection; }
    QString errors() { return QString::fromLocal8Bit(mProcess.readAllStandardError()); }

private:
    QProcess mProcess;
    QString mAddress;
    QDBusConnection mConnection{QString()};
};

// What tumbler tells the client that queued a request: its signals are
// sent to that client alone.
class ThumbnailAnswers : public QObject {
    Q_OBJECT
public:
    std::map<uint, QStringList> ready;
    std::map<uint, QStringList> failed; // "uri: message"
    QSet<uint> finished;
    QEventLoop loop;

public slots:
    void Ready(uint handle, const QStringList& uris) { ready[handle] += uris; }
    void Error(uint handle, const QStringList& uris, int, const QString& message)
    {
        for (const QString& uri : uris)
            failed[handle] += uri + QStringLiteral(": ") + message;
    }
    void Finished(uint handle)
    {
        finished.insert(handle);
        loop.quit();
    }
};

QString uriOf(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Where tumbler keeps a file's thumbnail of a flavor ("normal", "large").
QString cachedThumbnail(const QString& uri, const QString& flavor)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QStringLiteral("%1/thumbnails/%2/%3.png")
        .arg(cache, flavor,
             QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()));
}

TEST(TumblerTest, TumblerAskedOverDBusCachesTheThumbnailsOfADocument)
{
    testsupport::HangGuard guard(300, "the thumbnail service asked over D-Bus");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        ANIMORA_NO_TUMBLER("dbus-run-session is not installed");

    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QString error;
    ASSERT_TRUE(qltest::installThumbnailer(testsupport::thumbnailerProgram(), prefix.path(), &error))
        << error.toStdString();

    // A saved document and one that stores no picture, under names a file
    // manager escapes in their URIs.
    QTemporaryDir docs;
    ASSERT_TRUE(docs.isValid());
    const QString document = docs.filePath(QStringLiteral("My Scene.anm"));
    ASSERT_TRUE(qltest::writeFile(document, qltest::documentBytes(qltest::standardQuickLookDict())));
    platform::Dict noThumbnail = qltest::standardQuickLookDict();
    noThumbnail.erase(QStringLiteral("quickLookThumbnail"));
    const QString bare = docs.filePath(QStringLiteral("Bare #2.anm"));
    ASSERT_TRUE(qltest::writeFile(bare, qltest::documentBytes(noThumbnail)));
    const QString uri = uriOf(document);
    const QString bareUri = uriOf(bare);

    // The service finds the installed entry through the data folders, the
    // program on the PATH; it runs without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       prefix.filePath(QStringLiteral("bin")) + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"),
                       prefix.filePath(QStringLiteral("share")) + QStringLiteral(":/usr/local/share:/usr/share"));
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QString::fromLatin1(name));
    PrivateSessionBus bus(environment);
    ASSERT_TRUE(bus.connected()) << bus.errors().toStdString();
    const QDBusReply<QStringList> activatable = bus.connection().interface()->activatableServiceNames();
    ASSERT_TRUE(activatable.isValid()) << activatable.error().message().toStdString();
    if (!activatable.value().contains(kThumbnailService))
        ANIMORA_NO_TUMBLER("no thumbnail service (tumbler) can be started on the session bus");

    ThumbnailAnswers answers;
    for (const char* signal : {"Ready", "Error", "Finished"}) {
        const QByteArray slot = signal == QByteArray("Ready")   ? SLOT(Ready(uint, QStringList))
                                : signal == QByteArray("Error") ? SLOT(Error(uint, QStringList, int, QString))
                                                                : SLOT(Finished(uint));
        ASSERT_TRUE(bus.connection().connect(QString(), kThumbnailPath, kThumbnailService, QString::fromLatin1(signal),
                                             &answers, slot.constData()))
            << signal;
    }
    const auto queue = [&](const QString& flavor) -> uint {
        QDBusMessage call = QDBusMessage::createMethodCall(kThumbnailService, kThumbnailPath, kThumbnailService,
                                                           QStringLiteral("Queue"));
        call << QStringList{uri, bareUri}
             << QStringList{QStringLiteral("application/x-animora-document"),
                            QStringLiteral("application/x-animora-document")}
             << flavor << QStringLiteral("default") << 0u;
        const QDBusReply<uint> handle = bus.connection().call(call, QDBus::Block, 120000);
        EXPECT_TRUE(handle.isValid()) << handle.error().message().toStdString();
        if (!handle.isValid())
            return 0;
        while (!answers.finished.contains(handle.value()))
            answers.loop.exec();
        return handle.value();
    };

    const struct {
        QString flavor;
        QSize size;
    } flavors[] = {{QStringLiteral("normal"), QSize(128, 85)}, {QStringLiteral("large"), QSize(256, 170)}};
    const QString mtime = QString::number(QFileInfo(document).lastModified().toSecsSinceEpoch());
    for (const auto& f : flavors) {
        SCOPED_TRACE(f.flavor.toStdString());
        const uint handle = queue(f.flavor);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(answers.ready[handle].join(u' ').toStdString(), uri.toStdString())
            << answers.failed[handle].join(u'\n').toStdString();
        ASSERT_EQ(answers.failed[handle].size(), 1) << answers.failed[handle].join(u'\n').toStdString();
        EXPECT_TRUE(answers.failed[handle][0].startsWith(bareUri + QStringLiteral(": ")));

        QImageReader reader(cachedThumbnail(uri, f.flavor));
        EXPECT_EQ(reader.format(), QByteArray("png"));
        const QImage thumbnail = reader.read();
        ASSERT_EQ(thumbnail.size(), f.size) << reader.errorString().toStdString();
        EXPECT_EQ(thumbnail.text(QStringLiteral("Thumb::URI")).toStdString(), uri.toStdString());
        // Seconds, with their fraction where the file system keeps one.
        EXPECT_EQ(thumbnail.text(QStringLiteral("Thumb::MTime")).section(QLatin1Char('.'), 0, 0).toStdString(),
                  mtime.toStdString());
        // The stored picture, upright: red band on top, blue at the bottom.
        const QImage rgb = thumbnail.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(rgb.pixelColor(rgb.width() / 2, 1), QColor(220, 20, 20));
        EXPECT_EQ(rgb.pixelColor(rgb.width() / 2, rgb.height() - 2), QColor(20, 20, 220));
        EXPECT_FALSE(QFileInfo::exists(cachedThumbnail(bareUri, f.flavor)));
    }
}

} // namespace

#include "TumblerTest.moc"
