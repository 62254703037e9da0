#include "Classes/Document/ANUtilities.h"

#include "Platform/Resources.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QStringEncoder>

#include <thread>
#include <vector>

namespace {

// Points the resource lookup at a folder of the test's own for the life
// of the object, then back at the project's resources.
class ResourcesOverride {
public:
    explicit ResourcesOverride(const QString& path) { platform::setResourcesPathOverride(path); }
    ~ResourcesOverride() { platform::setResourcesPathOverride(testsupport::sourceResourcesPath()); }
};

QByteArray projectResource(const QString& name)
{
    return testsupport::readFile(testsupport::sourceResourcesPath() + QLatin1Char('/') + name);
}

// A resources folder with small kind lists: "m4a" in both the audio and the
// movie list, and a final line break in the image list.
class SmallLists {
public:
    SmallLists()
    {
        write("ImageExtensions.txt", "png\njpg\n");
        write("ImageTypes.txt", "PNGf\n");
        write("MovieExtensions.txt", "mov\nmp4\nm4a");
        write("MovieTypes.txt", "");
        write("AudioExtensions.txt", "wav\r\nm4a");
        write("AudioTypes.txt", "WAVE");
        write("ParametersList.txt", projectResource(QStringLiteral("ParametersList.txt")));
    }
    void write(const char* name, const QByteArray& bytes)
    {
        ASSERT_TRUE(testsupport::writeFile(dir.file(QString::fromLatin1(name)), bytes));
    }
    QString path() const { return dir.path(); }
    testsupport::ScratchDir dir;
};

} // namespace

TEST(ANUtilities, KindsByExtension)
{
    SmallLists lists;
    ResourcesOverride over(lists.path());
    ANUtilities util;

    struct Case {
        const char* name;
        bool image, movie, audio, quartz;
        int kind;
    };
    const Case cases[] = {
        {"a.png", true, false, false, false, 1},
        {"A.PNG", true, false, false, false, 1},
        {"b.Jpg", true, false, false, false, 1},
        {"c.mov", false, true, false, false, 2},
        {"d.MP4", false, true, false, false, 2},
        // In both the audio and the movie list: audio, though the movie test
        // comes first when the kind is asked.
        {"e.m4a", false, true, true, false, 2},
        {"f.wav", false, false, true, false, 3},
        {"g.qtz", false, false, false, true, 2},
        {"h.txt", false, false, false, false, 0},
        // No extension must not match the empty entry of a list that ends
        // with a line break, nor the empty type code of a file.
        {"noext", false, false, false, false, 0},
        {"trailing.", false, false, false, false, 0},
        {"", false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = lists.dir.file(QString::fromLatin1(c.name));
        const QString p = *c.name ? path : QString();
        EXPECT_EQ(util.isFileImage(p), c.image);
        EXPECT_EQ(util.isFileMovie(p), c.movie);
        EXPECT_EQ(util.isFileAudio(p), c.audio);
        EXPECT_EQ(util.isFileQuartz(p), c.quartz);
        EXPECT_EQ(util.WhichFileKind(p), c.kind);
    }
    EXPECT_TRUE(util.isFileANMOBJ(QStringLiteral("/x/sprite.ANMOBJ")));
    EXPECT_TRUE(util.isFileANMSLO(QStringLiteral("/x/library.anmslo")));
    EXPECT_FALSE(util.isFileANMSLO(QString()));
    EXPECT_EQ(util.GetType(QStringLiteral("/x/a.png")), QString());
    EXPECT_TRUE(util.GetiTunesFilePaths(nullptr).isEmpty());
}

TEST(ANUtilities, LinksResolveExceptForSpriteLibraries)
{
    testsupport::ScratchDir dir;
    const QString image = dir.file(QStringLiteral("picture.png"));
    const QString library = dir.file(QStringLiteral("shelf.anmslo"));
    const QString sprite = dir.file(QStringLiteral("thing.anmobj"));
    for (const QString& f : {image, library, sprite})
        ASSERT_TRUE(testsupport::writeFile(f, "x"));
    const QString imageLink = dir.file(QStringLiteral("picture link"));
    const QString libraryLink = dir.file(QStringLiteral("shelf link"));
    const QString spriteLink = dir.file(QStringLiteral("thing link"));
    ASSERT_TRUE(QFile::link(image, imageLink));
    ASSERT_TRUE(QFile::link(library, libraryLink));
    ASSERT_TRUE(QFile::link(sprite, spriteLink));

    ANUtilities util;
    EXPECT_TRUE(util.isFileImage(imageLink));
    EXPECT_EQ(util.WhichFileKind(imageLink), 1);
    EXPECT_TRUE(util.isFileANMOBJ(spriteLink));
    EXPECT_TRUE(util.isFileANMSLO(library));
    EXPECT_FALSE(util.isFileANMSLO(libraryLink));

    // The kind is the target's, through a chain of links and whatever the
    // links are called; a link to nothing is taken by its own name.
    const QString movieNamedLink = dir.file(QStringLiteral("clip.mov"));
    const QString chain = dir.file(QStringLiteral("chain.wav"));
    const QString dangling = dir.file(QStringLiteral("gone.mov"));
    ASSERT_TRUE(QFile::link(imageLink, movieNamedLink));
    ASSERT_TRUE(QFile::link(movieNamedLink, chain));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("nothing.png")), dangling));
    EXPECT_EQ(util.WhichFileKind(movieNamedLink), 1);
    EXPECT_EQ(util.WhichFileKind(chain), 1);
    EXPECT_EQ(util.WhichFileKind(dangling), 2);
}

// While a memo lives each path's link is followed once on its thread (a
// link changed meanwhile keeps its first answer there); other threads and
// the time after it follow the link again; a second memo changes nothing.
TEST(ANUtilities, ResolutionMemoAnswersEachPathOnceOnItsThread)
{
    testsupport::ScratchDir dir;
    const QString image = dir.file(QStringLiteral("picture.png"));
    const QString movie = dir.file(QStringLiteral("clip.mov"));
    ASSERT_TRUE(testsupport::writeFile(image, "x"));
    ASSERT_TRUE(testsupport::writeFile(movie, "x"));
    const QString link = dir.file(QStringLiteral("media"));
    const auto pointLinkAt = [&](const QString& target) {
        QFile::remove(link);
        return QFile::link(target, link);
    };
    ASSERT_TRUE(pointLinkAt(image));

    ANUtilities util;
    {
        ANUtilities::ResolutionMemo memo(&util);
        EXPECT_EQ(util.WhichFileKind(link), ANUtilities::kKindImage);
        ASSERT_TRUE(pointLinkAt(movie));
        EXPECT_EQ(util.WhichFileKind(link), ANUtilities::kKindImage);
        EXPECT_TRUE(util.isFileImage(link));
        {
            ANUtilities::ResolutionMemo inner(&util);
            EXPECT_EQ(util.WhichFileKind(link), ANUtilities::kKindImage);
        }
        // The inner memo's end leaves the outer one in place.
        EXPECT_EQ(util.WhichFileKind(link), ANUtilities::kKindImage);
        int elsewhere = -1;
        std::thread other([&] { elsewhere = util.WhichFileKind(link); });
        other.join();
        EXPECT_EQ(elsewhere, ANUtilities::kKindMovie);
        // Paths the memo has not seen are asked as usual.
        EXPECT_EQ(util.WhichFileKind(movie), ANUtilities::kKindMovie);
    }
    EXPECT_EQ(util.WhichFileKind(link), ANUtilities::kKindMovie);
    EXPECT_FALSE(util.isFileImage(link));
}

// The kinds a memo keeps are the kinds asked without one, for every sort
// of path, asked once or again; a composition is a movie to WhichFileKind.
TEST(ANUtilities, KindsKeptByAMemoAreTheKindsAskedWithoutOne)
{
    testsupport::ScratchDir dir;
    const QString image = dir.file(QStringLiteral("picture.PNG"));
    ASSERT_TRUE(testsupport::writeFile(image, "x"));
    const QString linkToImage = dir.file(QStringLiteral("media.mov"));
    ASSERT_TRUE(QFile::link(image, linkToImage));
    const QStringList paths{image, linkToImage, QStringLiteral("/m/clip.mov"), QStringLiteral("/m/beam.aif"),
                            QStringLiteral("/m/patch.qtz"), QStringLiteral("/m/notes.txt"), QStringLiteral("/m/noext"),
                            QStringLiteral("/m/.png"), QStringLiteral("/m.d/file"), QStringLiteral("/m/dir/"),
                            QString()};
    ANUtilities util;
    std::vector<std::pair<int, bool>> plain;
    for (const QString& path : paths)
        plain.emplace_back(util.WhichFileKind(path), util.isFileQuartz(path));
    EXPECT_EQ(plain[0].first, ANUtilities::kKindImage);
    EXPECT_EQ(plain[1].first, ANUtilities::kKindImage);
    EXPECT_EQ(plain[2].first, ANUtilities::kKindMovie);
    EXPECT_EQ(plain[3].first, ANUtilities::kKindAudio);
    EXPECT_EQ(plain[4], std::make_pair(int(ANUtilities::kKindMovie), true));
    EXPECT_EQ(plain[5].first, ANUtilities::kKindOther);
    ANUtilities::ResolutionMemo memo(&util);
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(util.WhichFileKind(paths[i]), plain[size_t(i)].first) << paths[i].toStdString() << " " << round;
            EXPECT_EQ(util.isFileQuartz(paths[i]), plain[size_t(i)].second) << paths[i].toStdString() << " " << round;
        }
    }
}

TEST(ANUtilities, ProjectListsKnowCommonMedia)
{
    ANUtilities util;
    for (const char* name : {"a.png", "a.jpg", "a.jpeg", "a.tif", "a.tiff", "a.gif", "a.bmp"})
        EXPECT_EQ(util.WhichFileKind(QString::fromLatin1(name)), 1) << name;
    for (const char* name : {"a.mov", "a.mp4", "a.m4v", "a.avi", "a.mkv", "a.webm", "a.mpg", "a.dv", "a.qtz"})
        EXPECT_EQ(util.WhichFileKind(QString::fromLatin1(name)), 2) << name;
    for (const char* name : {"a.mp3", "a.wav", "a.aif", "a.aiff", "a.m4a", "a.aac", "a.flac", "a.ogg", "a.caf"})
        EXPECT_EQ(util.WhichFileKind(QString::fromLatin1(name)), 3) << name;
    // No list may hold an empty entry or an upper-case extension.
    for (const QStringList* list :
         {&util.mImageExtensionsArray(), &util.mMovieExtensionsArray(), &util.mAudioExtensionsArray()}) {
        EXPECT_FALSE(list->isEmpty());
        for (const QString& e : *list) {
            EXPECT_FALSE(e.isEmpty());
            EXPECT_EQ(e, e.toLower());
        }
    }
}

TEST(ANUtilities, ResourceTextIsDecodedAndSplitKeepingEmptyPieces)
{
    testsupport::ScratchDir dir;
    ResourcesOverride over(dir.path());

    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray utf16Bytes = utf16.encode(QStringLiteral("caf\u00e9\r\nna\u00efve\n"));
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("Wide.txt")), utf16Bytes));
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("Plain.txt")), "a\rb\n\nc"));
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("Latin.txt")), "caf\xe9"));

    EXPECT_EQ(ANUtilities::GetArrayFromResourceFile(QStringLiteral("Wide"), QStringLiteral("txt")),
              QStringList({QStringLiteral("caf\u00e9"), QString(), QStringLiteral("na\u00efve"), QString()}));
    EXPECT_EQ(ANUtilities::GetArrayFromResourceFile(QStringLiteral("Plain"), QStringLiteral("txt")),
              QStringList({"a", "b", "", "c"}));
    EXPECT_EQ(ANUtilities::GetArrayFromResourceFile(QStringLiteral("Latin"), QStringLiteral("txt")),
              QStringList({QStringLiteral("caf\u00e9")}));
    EXPECT_TRUE(ANUtilities::GetArrayFromResourceFile(QStringLiteral("Missing"), QStringLiteral("txt")).isEmpty());
}

TEST(ANUtilities, ParameterListFixesChannelsKeysAndNames)
{
    ANUtilities util;
    ASSERT_EQ(util.mTimeKeys().size(), 76);
    ASSERT_EQ(gLocalizedParameterNames.size(), 76);

    // The keys other parts of the program name, at their channels.
    const std::vector<std::pair<int, const char*>> named = {
        {0, "kTimeGenPosX"}, {1, "kTimeGenPosY"}, {3, "kTimeGenRotX"}, {4, "kTimeGenRotY"}, {5, "kTimeGenRotZ"},
        {6, "kTimeGenSizX"}, {7, "kTimeGenSizY"}, {8, "kTimeGenSizZ"}, {9, "kTimeGenCenX"}, {10, "kTimeGenCenY"},
        {11, "kTimeGenCenZ"}, {12, "kTimeGenAncX"}, {13, "kTimeGenAncY"}, {14, "kTimeGenAncZ"},
        {15, "kTimeGenFade"}, {16, "kTimeGenVolu"}, {17, "kTimeCamEyeX"}, {18, "kTimeCamEyeY"},
        {19, "kTimeCamEyeZ"}, {20, "kTimeCamTarX"}, {21, "kTimeCamTarY"}, {22, "kTimeCamTarZ"},
        {23, "kTimeCamLens"}, {24, "kTimeCamFade"}, {25, "kTimeLigSouX"}, {26, "kTimeLigSouY"},
        {27, "kTimeLigSouZ"}, {28, "kTimeLigTarX"}, {29, "kTimeLigTarY"}, {30, "kTimeLigTarZ"},
        {31, "kTimeLigAngl"}, {32, "kTimeLigFocu"}, {33, "kTimeLigDeca"}, {34, "kTimeLigColAmbR"},
        {35, "kTimeLigColAmbG"}, {36, "kTimeLigColAmbB"}, {37, "kTimeLigColAmbA"}, {38, "kTimeLigColDifR"},
        {39, "kTimeLigColDifG"}, {40, "kTimeLigColDifB"}, {41, "kTimeLigColDifA"}, {42, "kTimeLigColSpeR"},
        {43, "kTimeLigColSpeG"}, {44, "kTimeLigColSpeB"}, {45, "kTimeLigColSpeA"},
        {46, "kTimeParSphereStartHAngle"}, {47, "kTimeParSphereHAngle"}, {48, "kTimeParSphereStartVAngle"},
        {49, "kTimeParSphereVAngle"}, {50, "kTimeParSphereInternalRadius"}, {51, "kTimeParPieStartAngle"},
        {52, "kTimeParPieAngle"}, {54, "kTimeParConeStartAngle"}, {55, "kTimeParConeAngle"},
        {56, "kTimeParConeSmallRadius"}, {57, "kTimeParTubeInternalRadius"}, {58, "kTimeParStarInternalRadius"},
        {59, "kTimeParStarEmboss"}, {60, "kTimeParStarExtrusion"}, {61, "kTimeParTorusStartAngle"},
        {62, "kTimeParTorusAngle"}, {63, "kTimeParTorusInternalRadius"}, {66, "kTimeParRevolveAngle"},
        {68, "kTimeCamRoll"}, {71, "kTimePathStripEnd"},
    };
    for (const auto& [channel, key] : named) {
        EXPECT_EQ(util.TimeKeyFromIndex(channel), QString::fromLatin1(key)) << channel;
        EXPECT_EQ(util.TimeIndexFromKey(QString::fromLatin1(key)), channel) << key;
    }

    // Every channel has its own non-empty key and a name.
    QSet<QString> seen;
    for (int i = 0; i < 76; ++i) {
        const QString key = util.TimeKeyFromIndex(i);
        EXPECT_TRUE(key.startsWith(QLatin1String("kTime"))) << i;
        EXPECT_FALSE(seen.contains(key)) << qPrintable(key);
        seen.insert(key);
        EXPECT_EQ(util.TimeIndexFromKey(key), i);
        EXPECT_FALSE(gLocalizedParameterNames.at(i).trimmed().isEmpty()) << i;
    }
    EXPECT_TRUE(util.TimeKeyFromIndex(-1).isNull());
    EXPECT_TRUE(util.TimeKeyFromIndex(76).isNull());
    EXPECT_EQ(util.TimeIndexFromKey(QStringLiteral("kTimeNothing")), -1);
    EXPECT_EQ(util.TimeIndexFromKey(QString()), -1);
}

// A key that several channels hold names the first of them, and a string
// that only resembles a key (same length, same first, middle and last
// characters) names none.
TEST(ANUtilities, TimeKeysNameTheirFirstChannelAndNothingElse)
{
    QByteArray list = projectResource(QStringLiteral("ParametersList.txt"));
    list.replace("31\tkTimeLigAngl\t", "31\tkTimeGenPosY\t");
    list.replace("32\tkTimeLigFocu\t", "32\tkTimeGenPosY\t");
    testsupport::ScratchDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("ParametersList.txt")), list));
    ResourcesOverride over(dir.path());
    modeltest::TestDocumentHost ui;
    ANUtilities util;
    ASSERT_EQ(ui.beeps, 0);
    ASSERT_EQ(util.TimeKeyFromIndex(32), QStringLiteral("kTimeGenPosY"));
    EXPECT_EQ(util.TimeIndexFromKey(QStringLiteral("kTimeGenPosY")), 1);
    EXPECT_EQ(util.TimeIndexFromKey(QStringLiteral("kTimeLigAngl")), -1);
    for (int i = 0; i < 76; ++i) {
        const QString key = util.TimeKeyFromIndex(i);
        if (i == 31 || i == 32)
            continue;
        EXPECT_EQ(util.TimeIndexFromKey(key), i) << qPrintable(key);
        // Every position but the first, the middle and the last changed.
        QString lookalike = key;
        for (qsizetype c = 1; c + 1 < lookalike.size(); ++c) {
            if (c != lookalike.size() / 2)
                lookalike[c] = QLatin1Char('#');
        }
        EXPECT_EQ(util.TimeIndexFromKey(lookalike), -1) << qPrintable(lookalike);
        EXPECT_EQ(util.TimeIndexFromKey(key.left(key.size() - 1)), -1) << qPrintable(key);
    }
}

TEST(ANUtilities, BadParameterListsAreRefusedWithThreeBeeps)
{
    const QByteArray good = projectResource(QStringLiteral("ParametersList.txt"));
    ASSERT_FALSE(good.endsWith('\n'));

    QByteArray shortLine = good;
    shortLine.replace("kTimeCamLens\tCamera Lens", "kTimeCamLens");
    ASSERT_NE(shortLine, good);

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"final line break", good + "\n"},
        {"one line short", good.left(good.lastIndexOf('\n'))},
        {"a line with two columns", shortLine},
        {"CR LF line ends", QByteArray(good).replace("\n", "\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScratchDir dir;
        ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("ParametersList.txt")), c.bytes));
        ResourcesOverride over(dir.path());
        modeltest::TestDocumentHost ui;
        ANUtilities util;
        EXPECT_EQ(ui.beeps, 3);
        EXPECT_TRUE(util.mTimeKeys().isEmpty());
        EXPECT_TRUE(util.TimeKeyFromIndex(0).isNull());
        EXPECT_EQ(util.TimeIndexFromKey(QStringLiteral("kTimeGenPosX")), -1);
        EXPECT_TRUE(gLocalizedParameterNames.isEmpty());
    }

    // And the real list again, without a beep.
    modeltest::TestDocumentHost ui;
    ANUtilities util;
    EXPECT_EQ(ui.beeps, 0);
    EXPECT_EQ(gLocalizedParameterNames.size(), 76);
}

TEST(ANUtilities, OldParameterKeys)
{
    const std::vector<std::pair<const char*, int>> cases = {
        {"kXPosValue", 0},       {"kZPosValue", 2},        {"kXRotValue", 3},       {"kZSizeValue", 8},
        {"kXCenterValue", 9},    {"kZAnchorValue", 14},    {"kFadeValue", 15},      {"kVolumeValue", 16},
        {"kParameter1Value", 17}, {"kParameter6Value", 22}, {"kParameter7Value", -1}, {"kxposvalue", -1},
        {"", -1},
    };
    for (const auto& [key, index] : cases)
        EXPECT_EQ(ANUtilities::OldPosIndexFromKey(QString::fromLatin1(key)), index) << key;
}

TEST(ANUtilities, ThumbnailIsScaledWholeAndCentred)
{
    QImage source(400, 200, QImage::Format_ARGB32);
    source.fill(QColor(255, 0, 0));
    const QImage thumb = ANUtilities::GetThumbnailFromImage(source, QSizeF(100, 100));
    ASSERT_EQ(thumb.size(), QSize(100, 100));
    // 100 x 50 filled, 25 free above and below.
    struct Probe {
        int x, y;
        bool filled;
    };
    for (const Probe& p : {Probe{50, 50, true}, Probe{0, 26, true}, Probe{99, 73, true}, Probe{50, 24, false},
                           Probe{50, 0, false}, Probe{50, 76, false}, Probe{50, 99, false}}) {
        const QColor c = thumb.pixelColor(p.x, p.y);
        if (p.filled) {
            EXPECT_EQ(c.alpha(), 255) << p.x << "," << p.y;
            EXPECT_EQ(c.red(), 255) << p.x << "," << p.y;
        } else {
            EXPECT_EQ(c.alpha(), 0) << p.x << "," << p.y;
        }
    }
    EXPECT_TRUE(ANUtilities::GetThumbnailFromImage(QImage(), QSizeF(100, 100)).isNull());
}

TEST(ANUtilities, ThumbnailFromFileByKind)
{
    testsupport::ScratchDir dir;
    QImage tall(20, 40, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    const QString png = dir.file(QStringLiteral("tall.png"));
    ASSERT_TRUE(tall.save(png));
    const QString text = dir.file(QStringLiteral("notes.txt"));
    ASSERT_TRUE(testsupport::writeFile(text, "hello"));

    ANUtilities util;
    const QImage thumb = util.GetThumbnailFromFile(png, QSizeF(50, 50));
    ASSERT_EQ(thumb.size(), QSize(50, 50));
    EXPECT_EQ(thumb.pixelColor(25, 25), QColor(Qt::blue));
    EXPECT_EQ(thumb.pixelColor(5, 25).alpha(), 0); // 25 x 50 centred: 12.5 free each side
    EXPECT_TRUE(util.GetThumbnailFromFile(text, QSizeF(50, 50)).isNull());
    EXPECT_TRUE(util.GetThumbnailFromFile(dir.file(QStringLiteral("missing.png")), QSizeF(50, 50)).isNull());
}

TEST(ANUtilities, DoubleClickTiming)
{
    double now = -10.0;
    ANUtilities util([&now] { return now; });

    struct Click {
        double at;
        bool doubleClick;
    };
    // Within 0.3 s of the last click that did not count; 0.4 restarts.
    const Click clicks[] = {{0.0, false}, {0.2, true}, {0.25, true}, {0.4, false}, {0.69, true},
                            {0.71, false}, {5.0, false}, {4.9, false}};
    for (const Click& c : clicks) {
        now = c.at;
        EXPECT_EQ(util.isDoubleClick(), c.doubleClick) << c.at;
    }
}

TEST(ANUtilities, RectanglesIntoFloatArrays)
{
    float four[4] = {0, 0, 0, 0};
    float three[4] = {0, 0, 0, 9};
    ANUtilities::Set4FloatArray(four, QRectF(1, 2, 3, 4));
    ANUtilities::Set3FloatArray(three, QRectF(5, 6, 7, 8));
    EXPECT_EQ(std::vector<float>(four, four + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<float>(three, three + 4), (std::vector<float>{5, 6, 7, 9}));
}
