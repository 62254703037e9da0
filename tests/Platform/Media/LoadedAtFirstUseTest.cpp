// Libraries loaded at their first use instead of at start (libav at the
// first movie, the modules at the first layered picture or sound played):
// what a missing library, module or function does. That the programs no
// longer need them to start is checked with the programs, in the shell's
// tests.
#include "Platform/Media/LibavLibrary.h"
#include "Platform/Media/MediaModule.h"
#include "Platform/Media/Modules/AudioOutputModule.h"
#include "Platform/Media/Modules/LayeredImagesModule.h"
#include "Platform/Media/MovieReader.h"
#include "Platform/Media/MovieWriter.h"
#include "tests/Platform/Media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace platform;

namespace {

// Checks what loading on demand gives when a library, module or function is present and when it is
// not. For libav, withFile swaps one entry of the default file table; the table then goes straight
// to av::resolve, or through ScopedLibraryFiles to the setting that MovieReader and MovieWriter
// meet when they load. The modules are asked for directly through mediaModuleFunction. The
// expected texts are compared closely, so rewording an error means changing it here too.
constexpr const char* kMissing = "libanimora-no-such-library.so.1";

// Points the next load at other files for as long as it lives; the
// defaults again afterwards, loaded afresh.
class ScopedLibraryFiles {
public:
    // The setting is shared, not tied to one reader or writer, so calls that should see these
    // files must run while this object lives.
    explicit ScopedLibraryFiles(const av::LibraryFiles& files) { av::setLibraryFilesForTesting(files); }
    // Sets a default-constructed table, not the one in force before, so an inner object would also
    // end the effect of an outer one.
    ~ScopedLibraryFiles() { av::setLibraryFilesForTesting(av::LibraryFiles{}); }
};

// Changes a copy of the defaults in one slot only, so a failure can be put down to that library
// while the other four are still the real ones.
av::LibraryFiles withFile(av::Library which, const QString& file)
{
    av::LibraryFiles files = av::defaultLibraryFiles();
    // The enum value is the index into the table, so the order of av::Library and of the file
    // names must agree.
    files[size_t(which)] = file;
    return files;
}

} // namespace

TEST(LibavLibrary, ResolvesEveryFunctionFromTheCompiledSonames)
{
    const av::LibraryFiles files = av::defaultLibraryFiles();
    for (const QString& file : files)
        EXPECT_TRUE(file.startsWith(QStringLiteral("lib")) && file.contains(QStringLiteral(".so."))) << qPrintable(file);
    av::Functions f;
    QString error;
    ASSERT_TRUE(av::resolve(files, &f, &error)) << qPrintable(error);
    EXPECT_TRUE(error.isEmpty());
// ANIMORA_LIBAV_FUNCTIONS expands this once for each function it lists, so a function added to
// that list is checked here without further change. The stringized name tells which pointer was
// null.
#define CHECK_RESOLVED(lib, name) EXPECT_NE(f.name, nullptr) << #name;
    ANIMORA_LIBAV_FUNCTIONS(CHECK_RESOLVED)
#undef CHECK_RESOLVED
    // The pointers are the libraries' own: a call gives libav's answer.
    EXPECT_STREQ(f.avcodec_get_name(AV_CODEC_ID_MPEG4), "mpeg4");
    EXPECT_STREQ(f.av_get_pix_fmt_name(AV_PIX_FMT_YUV420P), "yuv420p");
}

TEST(LibavLibrary, NamesTheLibraryOrFunctionThatIsMissing)
{
    const av::LibraryFiles defaults = av::defaultLibraryFiles();
    struct Case {
        av::Library which;
        QString file;
        QString expected;
    };
    // The last two cases put a real library in another one's slot. Which name they expect depends
    // on the order of lookup, so reordering the function list can change it.
    const std::vector<Case> cases = {
        {av::Library::Util, kMissing, QStringLiteral("%1 could not be loaded").arg(kMissing)},
        {av::Library::Resample, kMissing, QStringLiteral("%1 could not be loaded").arg(kMissing)},
        {av::Library::Scale, kMissing, QStringLiteral("%1 could not be loaded").arg(kMissing)},
        {av::Library::Codec, kMissing, QStringLiteral("%1 could not be loaded").arg(kMissing)},
        {av::Library::Format, kMissing, QStringLiteral("%1 could not be loaded").arg(kMissing)},
        // A library that loads but is not the one expected: the first
        // function it lacks is named.
        {av::Library::Format, defaults[size_t(av::Library::Util)],
         QStringLiteral("%1 has no function av_find_best_stream").arg(defaults[size_t(av::Library::Util)])},
        {av::Library::Scale, defaults[size_t(av::Library::Resample)],
         QStringLiteral("%1 has no function sws_freeContext").arg(defaults[size_t(av::Library::Resample)])},
    };
    for (const Case& c : cases) {
        // A new table and error for each case keep pointers and messages of the previous one out
        // of the check.
        av::Functions f;
        QString error;
        EXPECT_FALSE(av::resolve(withFile(c.which, c.file), &f, &error)) << qPrintable(c.expected);
        EXPECT_EQ(error, c.expected);
    }
}

TEST(LibavLibrary, MoviesFailWithAClearErrorWhenTheLibrariesAreMissing)
{
    const QString movie = mediatest::colourMovie();
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read up front so that openData and openRange can be given the same movie as open.
    const QByteArray bytes = file.readAll();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MovieWriterSettings settings;
    settings.path = dir.filePath(QStringLiteral("out.mov"));
    settings.codecType = fourCharCode("mp4v");
    settings.width = 64;
    settings.height = 48;
    // 600 units a second and 60 units a frame give the 10 frames a second set below.
    settings.timeScale = 600;
    settings.sampleDuration = 60;
    settings.frameRate = 10;
    const QString expected = QStringLiteral("movie support is missing: %1 could not be loaded").arg(kMissing);
    {
        // Only the Format entry is missing, yet reading, writing and the encoder query must all
        // fail. The block ends this override before the working calls further down.
        ScopedLibraryFiles missing(withFile(av::Library::Format, kMissing));
        for (int round = 0; round < 2; ++round) { // the failure is kept, not retried into a crash
            MediaError error;
            EXPECT_EQ(MovieReader::open(movie, &error), nullptr);
            EXPECT_EQ(error.kind, MediaErrorKind::UnsupportedCodec);
            EXPECT_EQ(error.message, expected);
            // Cleared between calls, or the message left by the one before would satisfy the next
            // check.
            error = MediaError();
            EXPECT_EQ(MovieReader::openData(bytes, &error), nullptr);
            EXPECT_EQ(error.message, expected);
            error = MediaError();
            // Offset 0 and the full size cover the whole file, so the range itself gives no cause
            // to fail.
            EXPECT_EQ(MovieReader::openRange(movie, 0, bytes.size(), &error), nullptr);
            EXPECT_EQ(error.message, expected);

            MovieWriteError writeError;
            EXPECT_EQ(MovieWriter::create(settings, &writeError), nullptr);
            // The code is a macro from libav's headers, so it can be compared even though the
            // library did not load.
            EXPECT_EQ(writeError.code, AVERROR_ENCODER_NOT_FOUND);
            EXPECT_EQ(writeError.message, expected);
            EXPECT_FALSE(movieEncoderAvailable(fourCharCode("mp4v")));
            // The writer has to fail before it creates its output, leaving no empty movie behind.
            EXPECT_FALSE(QFile::exists(settings.path));
        }
        // A missing file is still told as such, before libav is needed.
        MediaError error;
        // Runs while the override is still in force; otherwise it would not show that the file is
        // looked for first.
        EXPECT_EQ(MovieReader::open(dir.filePath(QStringLiteral("none.mov")), &error), nullptr);
        EXPECT_EQ(error.kind, MediaErrorKind::NotFound);
    }
    // With the libraries back, the same calls work.
    MediaError error;
    // Success here shows that the kept failure lasts only until the file table is set again,
    // without a new process.
    auto reader = MovieReader::open(movie, &error);
    ASSERT_NE(reader, nullptr) << qPrintable(error.message);
    EXPECT_EQ(reader->naturalSize(), QSize(64, 48));
    EXPECT_TRUE(movieEncoderAvailable(fourCharCode("mp4v")));
    MovieWriteError writeError;
    auto writer = MovieWriter::create(settings, &writeError);
    ASSERT_NE(writer, nullptr) << qPrintable(writeError.message);
    // The frame has the 64 by 48 size given in the settings.
    QImage frame(64, 48, QImage::Format_RGBA8888);
    frame.fill(Qt::red);
    EXPECT_TRUE(writer->writeFrame(frame, 0, &writeError)) << qPrintable(writeError.message);
    EXPECT_TRUE(writer->finish(nullptr, &writeError)) << qPrintable(writeError.message);
    EXPECT_TRUE(QFile::exists(settings.path));
}

TEST(MediaModule, FindsTheModuleBesideTheExecutableOrSaysWhatIsMissing)
{
    const QString layered = QString::fromLatin1(kLayeredImagesModule);
    QString error;
    // Each pair is a module file and the function it must export. The error is shared by both
    // rounds and has to stay empty after a success.
    for (const auto& [file, symbol] : {std::pair{kLayeredImagesModule, kLayeredImagesDecode},
                                       std::pair{kAudioOutputModule, kAudioOutputCreate}}) {
        EXPECT_NE(mediaModuleFunction(QString::fromLatin1(file), symbol, &error), nullptr) << qPrintable(error);
        EXPECT_TRUE(error.isEmpty());
    }

    struct Case {
        QString file;
        const char* symbol;
        QString expectedStart;
    };
    // Resolving the /proc link gives the real folder of the running test program, which is where
    // the module is expected.
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    // Only the start is compared, because the text after the opening parenthesis is not fixed
    // here. A failed load is told with the full path, a missing function with the bare file name.
    const std::vector<Case> cases = {
        {QStringLiteral("libanimora-no-such-module.so"), "f",
         QStringLiteral("%1/libanimora-no-such-module.so could not be loaded (").arg(folder)},
        {layered, "animora_no_such_function",
         QStringLiteral("%1 has no function animora_no_such_function").arg(layered)},
    };
    for (int round = 0; round < 2; ++round) { // a failed open is remembered, and said again
        for (const Case& c : cases) {
            // Emptied so that the second round has to write the message again and cannot pass on
            // the text of the first.
            error.clear();
            EXPECT_EQ(mediaModuleFunction(c.file, c.symbol, &error), nullptr) << qPrintable(c.file);
            EXPECT_TRUE(error.startsWith(c.expectedStart)) << qPrintable(error);
        }
    }
}
