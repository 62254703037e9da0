// The downloader, the update check and the host's open of a zipped
// document, against a local HTTP server: what is asked, how answers and
// faults end, where files go; with the launched editor's scripted alerts.
#include "tests/Shell/FileCommandsTestSupport.h"
#include "tests/Shell/LocalHttpServer.h"

#include "Classes/Document/GVDownload.h"
#include "Classes/Document/GVUtilities.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <sys/stat.h>

namespace {

using httptest::LocalHttpServer;
using httptest::Response;

// Runs the event loop until done() or the time is up.
bool downloadWaitFor(const std::function<bool()>& done, int ms = 5000)
{
    // The condition is tested before any event runs, so one that already holds returns at once. A
    // condition that never holds, such as a lambda returning false, makes this a plain wait of ms
    // that still lets timers and sockets work.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so that a condition met during the last pass counts although the time is
    // up.
    return done();
}

// What the end callback brought. If the wait runs out, arrived stays false, dict stays empty and
// atMs stays -1.
struct Ended {
    bool arrived = false;
    platform::Dict dict;
    qint64 atMs = -1;
};

// Plain downloader tests without the editor. Every test gets its own server and scratch folder, so
// recorded requests and written files don't carry over from one test to the next.
class DownloadTest : public ::testing::Test {
protected:
    // Starts a download and waits for its end callback.
    Ended fetch(const QString& path, const QString& destination = QString(), qint64 offset = 0, qint64 length = 0,
                qint64* lastProgressMs = nullptr)
    {
        // Takes a path on the local server; tests that need a complete link, such as a "file:"
        // one, call fetchLink themselves.
        return fetchLink(server.url(path), destination, offset, length, lastProgressMs);
    }
    Ended fetchLink(const QString& link, const QString& destination = QString(), qint64 offset = 0, qint64 length = 0,
                    qint64* lastProgressMs = nullptr, qint64 maxMemory = 64 * 1024 * 1024)
    {
        // The callbacks refer to these locals. The downloader is declared after them and is
        // therefore destroyed first, also when the wait timed out.
        Ended ended;
        QElapsedTimer clock;
        clock.start();
        GVDownload::Callbacks callbacks;
        callbacks.progress = [&](const platform::Dict&) {
            // Each call overwrites the last, so the caller is left with the time of the final
            // progress. It is read from the same clock as atMs, which makes the two comparable.
            if (lastProgressMs)
                *lastProgressMs = clock.elapsed();
        };
        callbacks.end = [&](const platform::Dict& d) {
            ended.arrived = true;
            ended.dict = d;
            ended.atMs = clock.elapsed();
        };
        callbacks.start = [&](const platform::Dict& d) {
            started = platform::dictGet(d, QStringLiteral("totalBytes")).longLongValue();
        };
        // Reset here so that a total left by an earlier fetch cannot be taken for this one's; -1
        // remains when no start callback comes.
        started = -1;
        std::unique_ptr<GVDownload> download =
            GVDownload::Create(link, destination, offset, length, QStringLiteral("k"), callbacks, maxMemory);
        // EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a
        // function that returns Ended. After a null the wait runs out and arrived stays false.
        EXPECT_NE(download, nullptr);
        downloadWaitFor([&] { return ended.arrived; });
        return ended;
    }
    // The dict is empty after a timeout, so arrived is what tells whether an end came at all.
    static int err(const Ended& e) { return platform::dictGet(e.dict, QStringLiteral("err")).intValue(); }

    qint64 started = -1; // "totalBytes" of the last start callback
    LocalHttpServer server;
    testsupport::ScratchDir scratch;
};

TEST_F(DownloadTest, RangeHeadersAre64BitAndOnlyForRanges)
{
    // HTTP names the last byte inclusively: offset 100 with length 50 ends at 100 + 50 - 1 = 149.
    // Length 0 means up to the end, and 0 with 0 is the whole file, which needs no header. The
    // last case starts above 2147483647, the largest signed 32-bit number; its qint64 cast must
    // come before the shift, or the shift itself would overflow.
    const struct {
        qint64 offset, length;
        const char* header;
    } cases[] = {
        {100, 50, "bytes=100-149"},
        {100, 0, "bytes=100-"},
        {0, 0, ""},
        {0, 1, "bytes=0-0"},
        {qint64(3) << 30, 10, "bytes=3221225472-3221225481"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GVDownload::RangeHeader(c.offset, c.length), QByteArray(c.header)) << c.offset << " " << c.length;
    // Nothing that is neither a web address nor a local file, no negative
    // or overflowing range.
    EXPECT_EQ(GVDownload::Create(QString(), QString(), 0, 0, QString(), {}), nullptr);
    // A refused link shows as a null downloader straight from Create, so a caller must check for
    // it and gets no end callback to wait for.
    EXPECT_EQ(GVDownload::Create(QStringLiteral("ftp://example.org/a"), QString(), 0, 0, QString(), {}), nullptr);
    EXPECT_EQ(GVDownload::Create(QStringLiteral("data:,abc"), QString(), 0, 0, QString(), {}), nullptr);
    // The offset is checked for local files as well as for web addresses.
    EXPECT_EQ(GVDownload::Create(QStringLiteral("file:///etc/passwd"), QString(), -1, 0, QString(), {}), nullptr);
    EXPECT_EQ(GVDownload::Create(server.url("/a"), QString(), -1, 0, QString(), {}), nullptr);
    // The last byte would be the maximum + 2 - 1, one more than a qint64 can hold.
    EXPECT_EQ(GVDownload::Create(server.url("/a"), QString(), std::numeric_limits<qint64>::max(), 2, QString(), {}),
              nullptr);
}

TEST_F(DownloadTest, RequestsCarryTheRangeAndTheEndComesATenthOfASecondLater)
{
    // The server sends these ten bytes whatever range is asked for. The test looks at the
    // request's headers, and the downloader takes the shorter answer without an error.
    server.serve("/data", Response{200, "OK", {}, QByteArray("0123456789")});
    qint64 lastProgress = -1;
    Ended e = fetch(QStringLiteral("/data"), QString(), 100, 50, &lastProgress);
    ASSERT_TRUE(e.arrived);
    EXPECT_EQ(err(e), 0);
    EXPECT_EQ(platform::dictGet(e.dict, QStringLiteral("receivedData")).toData(), "0123456789");
    EXPECT_EQ(platform::dictGet(e.dict, QStringLiteral("key")).toString(), "k");
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].headers.value("range"), "bytes=100-149");
    EXPECT_EQ(server.requests[0].headers.value("user-agent"), "Animora Plugin");
    // Shows that a progress callback came at all; with the initial -1 the difference below would
    // pass too easily.
    ASSERT_GE(lastProgress, 0);
    // Both times come from one clock. 95 instead of 100 leaves room for a timer that fires
    // slightly early.
    EXPECT_GE(e.atMs - lastProgress, 95) << "the end waits 0.1 s";

    fetch(QStringLiteral("/data"), QString(), 100, 0);
    EXPECT_EQ(server.requests.back().headers.value("range"), "bytes=100-");
    fetch(QStringLiteral("/data"));
    EXPECT_FALSE(server.requests.back().headers.contains("range"));
    // The special user agent goes with a range request; a request for the whole file carries
    // another one.
    EXPECT_NE(server.requests.back().headers.value("user-agent"), "Animora Plugin");
}

TEST_F(DownloadTest, StatusesShortMoviesAndRedirectsEndAsTheyShould)
{
    server.serve("/gone", Response{404, "Not Found", {}, "x"});
    server.serve("/broken", Response{500, "Internal Server Error", {}, "x"});
    // The two movies stand on either side of a size limit: 10239 bytes end with -1, 10240 bytes
    // with 0.
    server.serve("/short.mov", Response{200, "OK", {{"Content-Type", "video/quicktime"}}, QByteArray(10239, 'm')});
    server.serve("/long.mov", Response{200, "OK", {{"Content-Type", "video/quicktime"}}, QByteArray(10240, 'm')});
    server.serve("/hop", Response{302, "Found", {{"Location", "/long.mov"}}, {}});
    // This address points at itself, so the transfer can end only by the downloader's own limit on
    // redirects.
    server.serve("/loop", Response{302, "Found", {{"Location", "/loop"}}, {}});
    // A web answer must not lead the downloader to a file of this machine, although a "file:" link
    // given directly is accepted.
    server.serve("/local", Response{301, "Moved", {{"Location", "file:///etc/passwd"}}, {}});
    // A redirect status without a Location has nowhere to go and ends with -2, like the other
    // refused redirects.
    server.serve("/nowhere", Response{302, "Found", {}, {}});
    // A Location on a plain answer is no redirect.
    server.serve("/plain", Response{200, "OK", {{"Location", "/gone"}}, "plain"});
    const struct {
        const char* path;
        int err;
    } cases[] = {
        {"/gone", 404},     {"/broken", 500},   {"/short.mov", -1}, {"/long.mov", 0}, {"/hop", 0},
        {"/loop", -2},      {"/local", -2},     {"/nowhere", -2},   {"/plain", 0},
    };
    for (const auto& c : cases) {
        // The server keeps its requests over all cases, so the count of this one is the
        // difference.
        const size_t before = server.requests.size();
        const Ended e = fetch(QString::fromLatin1(c.path));
        ASSERT_TRUE(e.arrived) << c.path;
        EXPECT_EQ(err(e), c.err) << c.path;
        // One first request and at most kMaxRedirects further ones; "/hop" needs two, "/loop" runs
        // until the limit.
        EXPECT_LE(server.requests.size() - before, size_t(GVDownload::kMaxRedirects) + 1) << c.path;
    }
    // Following the Location would have ended in 404. The body shows that the answer's own content
    // was delivered.
    EXPECT_EQ(platform::dictGet(fetch(QStringLiteral("/plain")).dict, QStringLiteral("receivedData")).toData(), "plain");
}

TEST_F(DownloadTest, FilesAreWrittenWholeAndUnwritableOnesReportMinusThree)
{
    server.serve("/file", Response{200, "OK", {}, QByteArray(200000, 'z')});
    // Neither "sub" nor "sub/dir" exists yet, so the downloader has to make both folders before it
    // can write.
    const QString target = scratch.file(QStringLiteral("sub/dir/out.bin"));
    Ended e = fetch(QStringLiteral("/file"), target);
    EXPECT_EQ(err(e), 0);
    EXPECT_EQ(platform::dictGet(e.dict, QStringLiteral("destPath")).toString(), target);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray(200000, 'z'));

    // A folder that cannot be made: a file is in its way.
    ASSERT_TRUE(testsupport::writeFile(scratch.file(QStringLiteral("blocker")), "x"));
    // A path below a regular file fails for every user, root included, so the case does not depend
    // on folder permissions.
    e = fetch(QStringLiteral("/file"), scratch.file(QStringLiteral("blocker/out.bin")));
    EXPECT_EQ(err(e), GVDownload::kErrCannotWrite);

    // A failed transfer leaves an existing file as it was.
    ASSERT_TRUE(testsupport::writeFile(scratch.file(QStringLiteral("keep.bin")), "old"));
    // Nothing is served under this path, which the local server answers with 404. The old content
    // must survive that answer.
    e = fetch(QStringLiteral("/missing"), scratch.file(QStringLiteral("keep.bin")));
    EXPECT_EQ(err(e), 404);
    QFile kept(scratch.file(QStringLiteral("keep.bin")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old");
}

TEST_F(DownloadTest, AFileLinkReadsTheRangeOfARegularFile)
{
    // The letters repeat every 26 bytes, so a range that is off by one gives different data. Byte
    // 100, for example, is 'w', as 100 % 26 = 22.
    QByteArray content;
    for (int i = 0; i < 3000; ++i)
        content += char('a' + i % 26);
    // The space in the name checks that the link is turned back into the right path.
    const QString path = scratch.file(QStringLiteral("local data.bin"));
    ASSERT_TRUE(testsupport::writeFile(path, content));
    const QString link = QUrl::fromLocalFile(path).toString();
    // The file has 3000 bytes. Offset 2990 with length 50 would reach 3040 and is cut to the last
    // ten bytes. Offset 3000 is one past the last byte and is a bad range, even with length 0.
    const struct {
        qint64 offset, length;
        int err;
        QByteArray data;
    } cases[] = {
        {0, 0, 0, content},
        {100, 50, 0, content.mid(100, 50)},
        {100, 0, 0, content.mid(100)},
        {2990, 50, 0, content.mid(2990)}, // past the end: to the end, as a server answers
        {3000, 0, GVDownload::kErrBadRange, {}},
        {5000, 10, GVDownload::kErrBadRange, {}},
    };
    for (const auto& c : cases) {
        const Ended e = fetchLink(link, QString(), c.offset, c.length);
        ASSERT_TRUE(e.arrived) << c.offset;
        EXPECT_EQ(err(e), c.err) << c.offset;
        if (c.err != 0)
            continue;
        EXPECT_EQ(platform::dictGet(e.dict, QStringLiteral("receivedData")).toData(), c.data) << c.offset;
        // The announced total is the size of the range after cutting, not that of the file: 50 for
        // {100, 50} and 10 for {2990, 50}.
        EXPECT_EQ(started, c.data.size()) << "the start tells what will come";
        EXPECT_EQ(platform::dictGet(e.dict, QStringLiteral("sourcePath")).toString(), link);
    }
    // Into a file: the range alone, in a folder made for it.
    const QString target = scratch.file(QStringLiteral("out/range.bin"));
    Ended e = fetchLink(link, target, 10, 20);
    EXPECT_EQ(err(e), 0);
    EXPECT_EQ(testsupport::readFile(target), content.mid(10, 20));
    // Too much for memory is refused, as an answer would be.
    e = fetchLink(link, QString(), 0, 0, nullptr, 1000);
    EXPECT_EQ(err(e), GVDownload::kErrBadAnswer);
}

TEST_F(DownloadTest, AFileLinkReadsRegularFilesOnly)
{
    ASSERT_TRUE(testsupport::writeFile(scratch.file(QStringLiteral("real.bin")), "real"));
    // On Unix this makes a symbolic link. Links are followed, and what counts is the kind of thing
    // they end at.
    ASSERT_TRUE(QFile::link(scratch.file(QStringLiteral("real.bin")), scratch.file(QStringLiteral("link.bin"))));
    QDir().mkpath(scratch.file(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(scratch.file(QStringLiteral("folder")), scratch.file(QStringLiteral("folder-link"))));
    const QString fifo = scratch.file(QStringLiteral("fifo"));
    // Opening a FIFO for reading normally blocks until a writer opens it too, so a plain open
    // followed by a check of the type would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The last path goes on below a regular file. It is reported as not found, not as something
    // that is no file.
    const struct {
        QString path;
        int err;
    } cases[] = {
        {scratch.file(QStringLiteral("link.bin")), 0}, // a link to a regular file
        {scratch.file(QStringLiteral("folder")), GVDownload::kErrNotAFile},
        {scratch.file(QStringLiteral("folder-link")), GVDownload::kErrNotAFile},
        {fifo, GVDownload::kErrNotAFile}, // no writer ever comes: it must not wait for one
        {QStringLiteral("/dev/zero"), GVDownload::kErrNotAFile},
        {scratch.file(QStringLiteral("missing.bin")), GVDownload::kErrNotFound},
        {scratch.file(QStringLiteral("real.bin/below")), GVDownload::kErrNotFound},
    };
    for (const auto& c : cases) {
        const Ended e = fetchLink(QUrl::fromLocalFile(c.path).toString());
        ASSERT_TRUE(e.arrived) << qPrintable(c.path);
        EXPECT_EQ(err(e), c.err) << qPrintable(c.path);
    }
    // Links to other machines and relative ones are no downloads.
    for (const char* link : {"file://elsewhere/etc/hosts", "file:relative.bin", "file:"})
        EXPECT_EQ(GVDownload::Create(QString::fromLatin1(link), QString(), 0, 0, QString(), {}), nullptr) << link;
}

TEST_F(DownloadTest, InterruptingEndsWithoutAnError)
{
    // A server that never answers.
    QTcpServer silent;
    // Port 0 lets the system choose a free port. Connections are accepted by the system but nobody
    // reads or answers, so the transfer stays open until it is interrupted.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    Ended ended;
    GVDownload::Callbacks callbacks;
    callbacks.end = [&](const platform::Dict& d) {
        ended.arrived = true;
        ended.dict = d;
    };
    auto download = GVDownload::Create(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()), QString(), 0, 0,
                                      QString(), callbacks);
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->mIsDownloading());
    // Waits the full 50 ms, so that the request is under way when it is interrupted.
    downloadWaitFor([] { return false; }, 50);
    // The downloading flag drops inside the call, while the end callback follows later from the
    // event loop. A caller may therefore still get an end after interrupting.
    download->InterruptDownload();
    EXPECT_FALSE(download->mIsDownloading());
    EXPECT_FALSE(ended.arrived) << "not inside the call";
    ASSERT_TRUE(downloadWaitFor([&] { return ended.arrived; }));
    // The entry itself must be missing; a stored 0 would fail here.
    EXPECT_FALSE(ended.dict.count(QStringLiteral("err")));
}

TEST_F(DownloadTest, ADownloaderStartsAgainFromALinkAndKeepsWhatTheAnswerSaid)
{
    const QByteArray body(3000, 'w');
    server.serve("/dated", Response{200, "OK", {{"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}}, body});
    std::vector<platform::Dict> ends;
    GVDownload::Callbacks callbacks;
    // One dict is kept for each end, so the size also shows whether a transfer ended more than
    // once.
    callbacks.end = [&](const platform::Dict& d) { ends.push_back(d); };
    auto download = GVDownload::Create(server.url("/dated"), QString(), 0, 0, QStringLiteral("k"), callbacks);
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(downloadWaitFor([&] { return ends.size() == 1; }));
    EXPECT_EQ(platform::dictGet(ends[0], QStringLiteral("err")).intValue(), 0);
    EXPECT_EQ(download->mDataLength(), 3000);
    EXPECT_FALSE(download->mIsLocalFile());
    EXPECT_EQ(download->mRemoteFileModifDate(), QDateTime(QDate(2015, 10, 21), QTime(7, 28), QTimeZone::utc()));

    // The same downloader, a file of this machine.
    const QString file = scratch.file(QStringLiteral("local.bin"));
    const QByteArray bytes(1000, 'l');
    ASSERT_TRUE(testsupport::writeFile(file, bytes));
    const QString link = QUrl::fromLocalFile(file).toString();
    // A second start keeps the callbacks given to Create, so its end lands in the same list. With
    // no destination the bytes come back in receivedData again.
    EXPECT_TRUE(download->StartDownloadFromLink(link));
    // Even for a local file the call returns while the transfer still runs; its end has to be
    // waited for.
    EXPECT_TRUE(download->mIsDownloading());
    ASSERT_TRUE(downloadWaitFor([&] { return ends.size() == 2; }));
    EXPECT_EQ(platform::dictGet(ends[1], QStringLiteral("err")).intValue(), 0);
    EXPECT_EQ(platform::dictGet(ends[1], QStringLiteral("receivedData")).toData(), bytes);
    EXPECT_EQ(platform::dictGet(ends[1], QStringLiteral("sourcePath")).toString(), link);
    // What describes the last answer is replaced by the new transfer: the local flag was false and
    // the length 3000 after the first one.
    EXPECT_TRUE(download->mIsLocalFile());
    EXPECT_EQ(download->mDataLength(), 1000);

    // A cancel after the end tells nobody again.
    download->CancelConnection();
    // Longer than the 0.1 s by which an end is delayed, so a second end would have arrived by now.
    ASSERT_TRUE(testsupport::letTimersFire(150, 2));
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(DownloadTest, ARedirectGoesOnlyToAWebAddress)
{
    // A server that never answers: the transfer is moved elsewhere.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    server.serve("/b", Response{200, "OK", {}, QByteArray("moved here")});
    std::vector<platform::Dict> ends;
    GVDownload::Callbacks callbacks;
    callbacks.end = [&](const platform::Dict& d) { ends.push_back(d); };
    const QString first = QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort());
    auto moved = GVDownload::Create(first, QString(), 0, 0, QString(), callbacks);
    ASSERT_NE(moved, nullptr);
    // The transfer in progress is given up without an end of its own. The single end that comes
    // names the new link as its source.
    moved->RedirectDownload(server.url("/b"));
    ASSERT_TRUE(downloadWaitFor([&] { return ends.size() == 1; }));
    EXPECT_EQ(platform::dictGet(ends[0], QStringLiteral("err")).intValue(), 0);
    EXPECT_EQ(platform::dictGet(ends[0], QStringLiteral("sourcePath")).toString(), server.url("/b"));
    EXPECT_EQ(platform::dictGet(ends[0], QStringLiteral("receivedData")).toData(), QByteArray("moved here"));

    auto refused = GVDownload::Create(first, QString(), 0, 0, QString(), callbacks);
    ASSERT_NE(refused, nullptr);
    refused->RedirectDownload(QStringLiteral("file:///etc/passwd"));
    // A refused target also stops the transfer that was running. Its end reports the error under
    // the first link, since the new one was never taken over.
    EXPECT_FALSE(refused->mIsDownloading());
    ASSERT_TRUE(downloadWaitFor([&] { return ends.size() == 2; }));
    EXPECT_EQ(platform::dictGet(ends[1], QStringLiteral("err")).intValue(), GVDownload::kErrBadAnswer);
    EXPECT_EQ(platform::dictGet(ends[1], QStringLiteral("sourcePath")).toString(), first);
}

// ---- the update check and the host's open, in the launched editor

class UpdateCheckTest : public filetest::FileCommandsFixture {
protected:
    // Points the preferences at the local server, a fixed clock and the scratch folder, so that
    // checks depend on neither the network nor today's date, and installers land where the tests
    // can look.
    void SetUp() override
    {
        filetest::FileCommandsFixture::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function; without this return, mMain
        // would be used although it may not be set up.
        if (HasFatalFailure())
            return;
        prefs = mMain->oPrefObj();
        prefs->setUpdateListAddress(server.url(QStringLiteral("/list.plist")));
        // The clock reads mNow at every call, so it agrees with the dates that lastCheckDaysAgo
        // writes.
        prefs->setClock([this] { return mNow; });
        prefs->setDownloadFolder(mScratch.path());
    }
    // Sets what the next check finds, replacing the list served before. The number decides whether
    // a version is newer, and the string is what the user reads. The address may stay empty where
    // nothing is to be downloaded.
    void serveList(int latest, const QString& url = QString())
    {
        platform::Dict list;
        list[QStringLiteral("latestVersion")] = latest;
        list[QStringLiteral("latestVersionString")] = QStringLiteral("20.0");
        list[QStringLiteral("latestVersionURLPath")] = url;
        server.serve("/list.plist", Response{200, "OK", {}, platform::plist::toXml(list)});
    }
    void lastCheckDaysAgo(double days, int tag)
    {
        prefs->mPrefDict()[QStringLiteral("updatesFrequency")] = tag;
        // Fractions of a day are kept down to the second: 30.5 days become 2635200 seconds before
        // mNow.
        prefs->mPrefDict()[QStringLiteral("updatesLastCheckDate")] = mNow.addSecs(qint64(-days * 86400));
    }
    // True at once when no check was started, so it can be called after a check that was not due
    // as well.
    bool checkEnded() { return downloadWaitFor([this] { return !prefs->updateCheckRunning(); }); }

    LocalHttpServer server;
    GVPreferences* prefs = nullptr;
    QDateTime mNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
};

TEST_F(UpdateCheckTest, AChecksDueByTheFrequencyTableAndAsksWithoutPersonalData)
{
    // The same number as the VE value in the request below, so the list holds nothing newer and no
    // alert may appear.
    serveList(190000);
    // The time must be exceeded, not just reached: with tag 3, exactly 30.0 days is not due but
    // 30.5 is. Tag 0 is not due even after 1000 days.
    const struct {
        int tag;
        double days;
        bool due;
    } cases[] = {
        {3, 30.5, true}, {3, 30.0, false}, {0, 1000, false}, {9, 1.01, true}, {9, 0.5, false},
        {1, 1.5, true},  {6, 179, false},  {6, 181, true},
    };
    for (const auto& c : cases) {
        lastCheckDaysAgo(c.days, c.tag);
        const size_t before = server.requests.size();
        EXPECT_EQ(prefs->VerifyIsTimeToCheckForUpdates(), c.due) << c.tag << " " << c.days;
        ASSERT_TRUE(checkEnded());
        // The return value alone would not show that a request went out, or that none did.
        EXPECT_EQ(server.requests.size() - before, c.due ? 1u : 0u) << c.tag << " " << c.days;
        if (c.due) {
            // A check that was due records the current time, from which the next due time is
            // counted.
            EXPECT_EQ(platform::dictGet(prefs->mPrefDict(), QStringLiteral("updatesLastCheckDate")).toDate(), mNow);
        }
    }
    EXPECT_TRUE(mUi->alerts.empty()) << "the automatic check tells only of a newer version";
    ASSERT_FALSE(server.requests.empty());
    const QString path = QString::fromLatin1(server.requests.back().path);
    // The pattern is anchored at both ends, so an added field would fail it. The MA and UN fields
    // are still sent but hold fixed words in place of real values.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^/list\.plist\?VE=190000\?MA=macAddressUnknown\?UN=userUnknown\?\d+$)"))
                    .match(path)
                    .hasMatch())
        << path.toStdString();

    // Without an address no check ever runs.
    prefs->setUpdateListAddress(QString());
    // 400 days with tag 1 would be due, as 1.5 days were above, so the missing address alone is
    // what prevents this check.
    lastCheckDaysAgo(400, 1);
    EXPECT_FALSE(prefs->VerifyIsTimeToCheckForUpdates());
}

TEST_F(UpdateCheckTest, TheLatestVersionIsToldOnlyWhenAskedAndFaultsAreReported)
{
    serveList(190000);
    // False stands for the automatic check, which keeps quiet when there is nothing newer; true
    // for one the user asked for, which reports its result in every case below.
    prefs->CheckForUpdates(false);
    ASSERT_TRUE(checkEnded());
    // The check has ended, but an alert could still follow from the event loop; this gives it time
    // to show up.
    downloadWaitFor([] { return false; }, 150);
    EXPECT_TRUE(mUi->alerts.empty());

    mUi->expectAlerts(1);
    prefs->CheckForUpdates(true);
    ASSERT_TRUE(checkEnded());
    downloadWaitFor([this] { return !mUi->alerts.empty(); });
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].title, "No updates found");
    EXPECT_TRUE(mUi->alerts[0].message.startsWith("Your version (v.")) << mUi->alerts[0].message.toStdString();

    // Garbage, a missing version and a server error, asked for.
    server.serve("/list.plist", Response{200, "OK", {}, "not a list"});
    mUi->expectAlerts(1);
    prefs->CheckForUpdates(true);
    // The alerts of the whole test add up, so each fault is awaited as the next higher count.
    downloadWaitFor([this] { return mUi->alerts.size() == 2; });
    EXPECT_EQ(mUi->alerts.back().message, "Cannot find the update info. Verify you are connected to internet.");
    // An empty dict is a readable list without a version, which has a message of its own, apart
    // from the one for an unreadable answer.
    server.serve("/list.plist", Response{200, "OK", {}, platform::plist::toXml(platform::Dict())});
    mUi->expectAlerts(1);
    prefs->CheckForUpdates(true);
    downloadWaitFor([this] { return mUi->alerts.size() == 3; });
    EXPECT_EQ(mUi->alerts.back().message, "Cannot find the update info about the latest version.");
    // A list larger than any list is not read.
    server.serve("/list.plist", Response{200, "OK", {}, QByteArray(2 * 1024 * 1024, ' ')});
    mUi->expectAlerts(1);
    prefs->CheckForUpdates(true);
    downloadWaitFor([this] { return mUi->alerts.size() == 4; });
    EXPECT_EQ(mUi->alerts.back().message, "Cannot find the update info. Verify you are connected to internet.");
}

TEST_F(UpdateCheckTest, ANewerVersionDownloadsTheInstallerUnderASafeNewName)
{
    // The last part of the path is decoded before it is judged: "%20" becomes a space and is kept,
    // while "..%2Fx" becomes "../x" and "%2E%2E" becomes "..". Those two, a leading dot and an
    // empty name give way to the fixed name.
    const struct {
        const char* address;
        const char* name;
    } names[] = {
        {"https://h/a/Animora-20.zip", "Animora-20.zip"}, {"https://h/a/My%20Setup.zip", "My Setup.zip"},
        {"https://h/a/..%2Fx", "AnimoraUpdate"},          {"https://h/a/.hidden", "AnimoraUpdate"},
        {"https://h/", "AnimoraUpdate"},                  {"https://h/a/%2E%2E", "AnimoraUpdate"},
    };
    for (const auto& n : names)
        EXPECT_EQ(GVPreferences::InstallerFileName(QString::fromLatin1(n.address)), n.name) << n.address;

    // "../x" lands in the folder under the fixed name, beside (not over)
    // a file already there.
    server.serve("/dl/..%2Fx", Response{200, "OK", {}, "installer"});
    ASSERT_TRUE(testsupport::writeFile(mScratch.file(QStringLiteral("AnimoraUpdate")), "mine"));
    // One above the 190000 of the running version, which is enough to count as newer.
    serveList(190001, server.url(QStringLiteral("/dl/..%2Fx")));
    mUi->expectAlerts(1); // "New update.": OK
    prefs->CheckForUpdates(false);
    ASSERT_TRUE(downloadWaitFor([this] { return !mUi->alerts.empty(); }));
    EXPECT_EQ(mUi->alerts[0].title, "New update.");
    EXPECT_EQ(mUi->alerts[0].message, "A new version of Animora is available (v.20.0). Do you want to update to this version?");
    // The downloader goes once its end has been handled.
    ASSERT_TRUE(downloadWaitFor([this] { return !prefs->mDownloadManager(); }));
    // Hidden files are listed too, so that a leftover with a leading dot would be counted below.
    const QStringList files = QDir(mScratch.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_TRUE(files.contains(QStringLiteral("AnimoraUpdate")));
    QFile mine(mScratch.file(QStringLiteral("AnimoraUpdate")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
    // Counted by content, because the new name chosen beside the existing file is not laid down
    // here. Exactly one means the installer was neither lost nor stored twice.
    int installers = 0;
    for (const QString& f : files) {
        QFile file(mScratch.file(f));
        if (file.open(QIODevice::ReadOnly) && file.readAll() == "installer")
            ++installers;
    }
    EXPECT_EQ(installers, 1);
    // Where "../x" would have landed had it been joined to the folder as it stands.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(mScratch.path()).absolutePath() + QStringLiteral("/x")));
}

// Counts the times a window is shown.
struct ShowCounter : QObject {
    int shown = 0;
    // The event is counted and passed on, so the window behaves as if nobody were watching.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            ++shown;
        return QObject::eventFilter(o, e);
    }
};

TEST_F(UpdateCheckTest, TheDownloadWindowShowsProgressAndItsCancelStopsTheDownload)
{
    QWidget* preferences = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("preferencesWindow"))
            preferences = w;
    ASSERT_NE(preferences, nullptr);
    // The download window and its parts are found by object name below the preferences window, so
    // these names must be kept in step with the code that builds it.
    auto* window = preferences->findChild<QDialog*>(QStringLiteral("updatesDownloadWindow"));
    auto* field = preferences->findChild<QLabel*>(QStringLiteral("updatesDownloadField"));
    auto* bar = preferences->findChild<QProgressBar*>(QStringLiteral("updatesDownloadProgressBar"));
    auto* cancel = preferences->findChild<QPushButton*>(QStringLiteral("updatesDownloadCancelButton"));
    ASSERT_TRUE(window && field && bar && cancel);
    ShowCounter shows;
    // The window opens and closes again within one wait, so isVisible afterwards could not tell
    // that it was ever shown.
    window->installEventFilter(&shows);

    // A whole transfer: shown at the start, closed at the end, the file kept.
    server.serve("/dl/Setup.zip", Response{200, "OK", {}, QByteArray(10240, 'i')});
    serveList(190001, server.url(QStringLiteral("/dl/Setup.zip")));
    mUi->expectAlerts(1); // "New update.": OK
    prefs->CheckForUpdates(false);
    // There is no downloader before the alert either; waiting for its absence alone would return
    // too soon.
    ASSERT_TRUE(downloadWaitFor([this] { return !mUi->alerts.empty() && !prefs->mDownloadManager(); }));
    EXPECT_EQ(shows.shown, 1);
    EXPECT_FALSE(window->isVisible());
    // The text counts in units of 1024 bytes, 10240 / 1024 = 10, while the bar below works in
    // bytes.
    EXPECT_EQ(field->text(), "Download version 20.0: 10 of 10 KB");
    EXPECT_EQ(bar->maximum(), 10240);
    EXPECT_EQ(bar->value(), 10240);
    EXPECT_EQ(QFileInfo(mScratch.file(QStringLiteral("Setup.zip"))).size(), 10240);
    EXPECT_EQ(mUi->alerts.size(), 1u) << "a finished download tells nothing more";

    // A transfer still running: its Cancel stops it and leaves no file.
    server.serve("/dl/Big.zip", Response{200, "OK", {{"Content-Length", "100000"}}, QByteArray(10240, 'b'), true});
    serveList(190002, server.url(QStringLiteral("/dl/Big.zip")));
    mUi->expectAlerts(1);
    prefs->CheckForUpdates(false);
    // The answer promises 100000 bytes but brings just 10240, so the transfer stays at this point
    // and can be cancelled while it runs.
    ASSERT_TRUE(downloadWaitFor([&] { return window->isVisible() && bar->value() == 10240; }));
    // 100000 / 1024 is 97.6, shown rounded down.
    EXPECT_EQ(field->text(), "Download version 20.0: 10 of 97 KB");
    EXPECT_EQ(bar->maximum(), 100000);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // The downloader is released during the click itself, without waiting for the event loop.
    EXPECT_EQ(prefs->mDownloadManager(), nullptr);
    EXPECT_TRUE(prefs->mLatestVersionStringToDownload().isEmpty());
    // Time for a late end to write the file or raise an alert, before both are ruled out.
    downloadWaitFor([] { return false; }, 300);
    EXPECT_FALSE(QFileInfo::exists(mScratch.file(QStringLiteral("Big.zip"))));
    // The two are the "New update." questions of the two checks.
    EXPECT_EQ(mUi->alerts.size(), 2u) << "a cancel is no failure to tell";
}

TEST_F(UpdateCheckTest, HostOpensAServedZipAndKeepsTheOpenDocumentOnFailure)
{
    // The document to serve: this one with another end time.
    doc()->setMEndTime(777);
    // The dict is taken while the end time is 777, and the open document is then set to 555.
    // Reading the end time later tells which of the two documents is open.
    std::optional<platform::Dict> dict = doc()->GetCurrentFileMainDict();
    ASSERT_TRUE(dict.has_value());
    doc()->setMEndTime(555);
    const QByteArray zip = mMain->mGVUtilObj()->ZipData(platform::plist::toXml(*dict), QStringLiteral("animation.anm"));
    server.serve("/anim.zip", Response{200, "OK", {}, zip});
    server.serve("/garbage.zip", Response{200, "OK", {}, "PK garbage"});
    server.serve("/other.zip",
                 Response{200, "OK", {}, mMain->mGVUtilObj()->ZipData("x", QStringLiteral("readme.txt"))});

    // Opens a served zip and returns the error the host is told. 99 marks that no answer has come
    // yet. The callback refers to err and clock, so the function waits for it before it returns.
    const auto open = [this](const QString& path, qint64* sinceEnd = nullptr) {
        int err = 99;
        QElapsedTimer clock;
        mMain->WebPluginOpenZippedURL(server.url(path), [&](const platform::Dict& d) {
            err = platform::dictGet(d, QStringLiteral("err")).intValue();
            if (sinceEnd)
                *sinceEnd = clock.elapsed();
        });
        downloadWaitFor([this] { return !mMain->webPlayer().webPluginDownloadRunning(); });
        // Started once the download is over and before the callback is due, so sinceEnd measures
        // just the delay between the two.
        clock.start();
        downloadWaitFor([&] { return err != 99; });
        return err;
    };
    // Files in the temporary folder that match this pattern, hidden ones included; an open must
    // leave none behind, whether it succeeds or fails.
    const auto temporaries = [] {
        return QDir(platform::paths::temporaryFolder()).entryList({QStringLiteral("animation-*")}, QDir::Files | QDir::Hidden);
    };
    // A zip given as a "file:" link opens as a served one does.
    const QString localZip = mScratch.file("local anim.zip");
    ASSERT_TRUE(testsupport::writeFile(localZip, zip));
    {
        int localErr = 99;
        mMain->WebPluginOpenZippedURL(QUrl::fromLocalFile(localZip).toString(),
                                      [&](const platform::Dict& d) { localErr = platform::dictGet(d, "err").intValue(); });
        downloadWaitFor([&] { return localErr != 99; });
        EXPECT_EQ(localErr, 0);
        EXPECT_EQ(doc()->mEndTime(), 777);
        // Back to 555, so that the failing opens below have a value to keep that differs from the
        // served one.
        doc()->setMEndTime(555);
    }
    // A missing file, bytes that are no zip, and a proper zip without the expected entry fail at
    // different stages, yet the host gets -2 for each.
    for (const char* bad : {"/missing.zip", "/garbage.zip", "/other.zip"}) {
        EXPECT_EQ(open(QString::fromLatin1(bad)), -2) << bad;
        EXPECT_EQ(doc()->mEndTime(), 555) << "the open document stays, " << bad;
        EXPECT_TRUE(temporaries().isEmpty()) << bad;
    }
    qint64 since = -1;
    EXPECT_EQ(open(QStringLiteral("/anim.zip"), &since), 0);
    EXPECT_EQ(doc()->mEndTime(), 777);
    EXPECT_TRUE(mMain->isDocumentOpen());
    // A document opened this way has the link as its file, not the path of a temporary copy.
    EXPECT_EQ(mMain->DocumentFile(), server.url(QStringLiteral("/anim.zip")));
    // The clock starts only after the wait has noticed the end of the download, so less than the
    // full 10 ms may be measured.
    EXPECT_GE(since, 5) << "the host hears 0.01 s later";
    EXPECT_TRUE(temporaries().isEmpty());
}

} // namespace
