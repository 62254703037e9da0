// Files as other tools write them, dropped on the stage of the launched
// editor or chosen in an import panel: a 3DS model without a keyframe
// section, OBJ files with Latin-1 or UTF-8 bytes in their names and
// comments, and chart texts with each system's line ends. What they import
// is looked at (meshes drawn and counted, the chart's sprites); a file
// that is refused says why in an alert.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Objects/GVGLChart.h"
#include "Classes/Objects/GVGLObj.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "tests/Objects/Model3DSBytes.h"

#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace otherfiles {

class FilesFromOtherToolsTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        if (HasFatalFailure())
            return;
        mMain->oStageWindow()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mMain->oStageWindow()));
    }
    GVGLView* view() const { return dynamic_cast<GVGLView*>(doc()->mView()); }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = mScratch.file(name);
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
    // Drops the file on the middle of the stage as a file manager's drag
    // does, with nothing selected; the top-level items it added.
    std::vector<GVTreeNode*> dropAll(const QString& file)
    {
        GVGLView* stage = view();
        EXPECT_NE(stage, nullptr);
        if (!stage)
            return {};
        mMain->oSpritesObj()->SelectSprite(nullptr, false);
        const std::vector<GVTreeNode*> before = children();
        EXPECT_TRUE(filetest::dropFiles(stage, {file}, stage->rect().center()).entered);
        std::vector<GVTreeNode*> now;
        for (GVTreeNode* child : children())
            if (std::find(before.begin(), before.end(), child) == before.end())
                now.push_back(child);
        return now;
    }
    // The one item a drop added (null when none or several).
    GVTreeNode* drop(const QString& file)
    {
        const std::vector<GVTreeNode*> items = dropAll(file);
        return items.size() == 1 ? items.front() : nullptr;
    }
    template <class Cast>
    static Cast* castOf(GVTreeNode* item)
    {
        GVSprite* sprite = item ? item->mSpriteOfItem() : nullptr;
        return sprite ? dynamic_cast<Cast*>(sprite->mCastOfSprite()) : nullptr;
    }
    QImage drawnStage() { return drawnStageIn(view()); }
    static int pixelsWhere(const QImage& image, const std::function<bool(QColor)>& test)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += test(image.pixelColor(x, y));
        return n;
    }
};

// The items and their subtrees: each sprite's depth, kind and name, in
// order; the chart's own name (its file's) is left out.
QStringList describeTree(const std::vector<GVTreeNode*>& items, int depth = 0)
{
    QStringList out;
    for (GVTreeNode* item : items) {
        GVSprite* sprite = item->mSpriteOfItem();
        const QString name = !sprite || item->kind() == kCastKindChart ? QString() : sprite->name();
        out << QStringLiteral("%1%2 %3").arg(QString(depth, QLatin1Char(' '))).arg(item->kind()).arg(name);
        std::vector<GVTreeNode*> children;
        for (int i = 0; i < item->numberOfChildren(); ++i)
            children.push_back(item->childAtIndex(i));
        out += describeTree(children, depth + 1);
    }
    return out;
}

// The text in UTF-16 with its byte-order mark, as spreadsheet programs
// save "Unicode text", in either byte order.
QByteArray utf16WithMark(const QString& text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xfe\xff") : QByteArray("\xff\xfe");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xff);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

} // namespace otherfiles

using otherfiles::FilesFromOtherToolsTest;

// A model of two meshes and a material, without the keyframe section
// (many exporters write none): both meshes become surfaces, the red one
// drawn red on the stage, and nothing is said.
TEST_F(FilesFromOtherToolsTest, AModelWithoutKeyframesImportsItsMeshesWithTheirMaterials)
{
    using namespace meshtest;
    const QByteArray model =
        Model3DSWithoutKeyframes(Box3DSMesh("body", {-50, -50, -50}, {50, 50, 50}, "RED")
                                 + Box3DSMesh("handle", {50, -10, -10}, {70, 10, 10}) + Material3DSChunk("RED"));
    // Red shaded toward white by the lights, not the orange of a selection.
    const auto reddish = [](QColor c) {
        return c.red() > c.green() + 25 && c.red() > c.blue() + 25 && std::abs(c.green() - c.blue()) < 30;
    };
    const int redBefore = pixelsWhere(drawnStage(), reddish);
    GVTreeNode* item = drop(write(QStringLiteral("teapot.3ds"), model));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(mUi->alerts.empty()) << mUi->alerts.front().message.toStdString();
    EXPECT_EQ(item->kind(), kCastKind3DS);
    EXPECT_EQ(item->mSpriteOfItem()->name(), QStringLiteral("teapot"));
    auto* mesh = castOf<GVGL3DS>(item);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->mTotSurfaces(), 2);
    QStringList names = mesh->GetSurfacesNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"body", "handle"}));
    for (int i = 0; i < 2; ++i) {
        const AN3DSSurface& s = mesh->m3DSSurfaces()[static_cast<size_t>(i)];
        EXPECT_EQ(s.mTotPolygons, 12);
        EXPECT_EQ(s.mTotVertex, 8);
        const bool red = s.mSurfaceName == QStringLiteral("body");
        EXPECT_EQ(mesh->Face(i)->color, (red ? std::array<float, 4>{1, 0, 0, 1} : std::array<float, 4>{1, 1, 1, 1}));
    }
    // The sprite takes the model's size: 120 wide, 100 high and deep.
    EXPECT_FLOAT_EQ(item->mSpriteOfItem()->GetTimeParameter(6), 120.0f);
    EXPECT_FLOAT_EQ(item->mSpriteOfItem()->GetTimeParameter(7), 100.0f);
    // The body's 100 x 100 front at the scale the view shows the stage
    // (shrunk to fit a small pane): at least a quarter of it comes out red.
    const QImage after = drawnStage();
    const double scale = after.width() / doc()->mDocStageSize().width();
    const int redAfter = pixelsWhere(after, reddish);
    EXPECT_GT(redAfter, redBefore + static_cast<int>(100 * scale * 100 * scale / 4)) << "the red body is drawn";
}

namespace otherfiles {
const QByteArray kSquare = "v  -1.0 -1.0 0.0\nv  1.0 -1.0 0.0\nv  1.0 1.0 0.0\nv  -1.0 1.0 0.0\n# 4 vertices\n\n";
} // namespace otherfiles

// OBJ files as other programs write them: an old exporter's with a Latin-1
// byte in a material name, one with a UTF-8 comment, ones saved with a
// byte-order mark in UTF-8 and in UTF-16 of either byte order; each
// imports its mesh without a word.
TEST_F(FilesFromOtherToolsTest, OBJFilesWithOtherEncodingsInTheirNamesAndCommentsImport)
{
    const QByteArray& square = otherfiles::kSquare;
    const struct {
        const char* file;
        QByteArray bytes;
    } readable[] = {
        {"chair.obj", "# Max2Obj Version 4.0 Mar 10th, 2001\n#\nmtllib ./chair.mtl\ng\n# object Chair to come ...\n#\n"
                          + square + "g Chair\nusemtl Mat\xe9riel_rouge\ns 1\nf 1 2 3\nf 1 3 4\n# 2 faces\n\ng\n"},
        {"cup.obj", "# Export\xc3\xa9 par l\xe2\x80\x99outil \xe2\x80\x94 caf\xc3\xa9\r\no cup\r\n"
                        + QByteArray(square).replace("\n", "\r\n") + "f 1 2 3 4\r\n"},
        // Saved with a byte-order mark: the first line is a point.
        {"marked.obj", "\xef\xbb\xbf" + square + "f 1 2 3 4\n"},
        {"box_UTF16LE.obj", otherfiles::utf16WithMark(QString::fromLatin1("# caf\xe9\r\n" + square + "f 1 2 3 4\r\n"), false)},
        {"box_UTF16BE.obj", otherfiles::utf16WithMark(QString::fromLatin1(square + "g Bo\xeete\nf 1 2 3 4\n"), true)},
    };
    for (const auto& c : readable) {
        SCOPED_TRACE(c.file);
        mUi->alerts.clear();
        GVTreeNode* item = drop(write(QString::fromLatin1(c.file), c.bytes));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(mUi->alerts.empty()) << mUi->alerts.front().message.toStdString();
        EXPECT_EQ(item->kind(), kCastKindObj);
        auto* mesh = castOf<GVGLObj>(item);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->LastParseStatus(), GVGLObj::ParseStatus::Built);
        ASSERT_EQ(mesh->mVBOs().size(), 1u);
        EXPECT_EQ(mesh->mVBOs()[0].vertexCount, 4);
        EXPECT_EQ(mesh->mVBOs()[0].indexCount, 6);
    }
}

// An OBJ file that gives no model (empty, random bytes, points without
// faces, a malformed line), one with a byte above 127 among its numbers,
// or one that cannot be read, is refused with an alert saying why, from a
// drop and from the import command: no object that shows nothing.
TEST_F(FilesFromOtherToolsTest, ARefusedOBJFileSaysWhyFromADropAndFromTheImportCommand)
{
    const QByteArray& square = otherfiles::kSquare;
    const QString broken = write(QStringLiteral("broken.obj"), "# caf\xc3\xa9\n" + square + "f 1 2 3\xc2\xa0 4\n");
    const QString missing = mScratch.file(QStringLiteral("gone.obj"));
    // Bytes as a damaged download leaves them, a NUL among them.
    QByteArray noise;
    for (int i = 0; i < 512; ++i)
        noise += char((i * 151 + 7) % 256);
    const QString random = write(QStringLiteral("random.obj"), noise);
    const QString empty = write(QStringLiteral("empty.obj"), "");
    const QString pointsOnly = write(QStringLiteral("points.obj"), "# no faces\n" + square);
    const QString malformed = write(QStringLiteral("malformed.obj"), square + "f 1 2\r\nf 1 2 3\r\n");
    const QString cannotRead = QStringLiteral("Cannot read the model");
    const auto why = [](const char* file, const char* reason) {
        return QStringLiteral("cannot read the model \"%1\": %2").arg(QLatin1String(file), QLatin1String(reason));
    };
    const QString brokenWhy = why("broken.obj", "line 8 holds characters that are not ASCII");
    const struct {
        const char* how;
        QString file;
        bool dropped;
        QString title;
        QString message;
    } refused[] = {
        {"dropped", broken, true, cannotRead, brokenWhy},
        {"imported", broken, false, cannotRead, brokenWhy},
        {"imported but gone", missing, false, QStringLiteral("The file cannot be added:"),
         QStringLiteral("Cannot read “gone.obj”: %1.").arg(QString::fromLocal8Bit(strerror(ENOENT)))},
        {"empty, dropped", empty, true, cannotRead, why("empty.obj", "the file is empty")},
        {"empty, imported", empty, false, cannotRead, why("empty.obj", "the file is empty")},
        {"random, dropped", random, true, cannotRead, why("random.obj", "it is not a text (it holds NUL bytes)")},
        {"random, imported", random, false, cannotRead, why("random.obj", "it is not a text (it holds NUL bytes)")},
        {"points only, dropped", pointsOnly, true, cannotRead, why("points.obj", "it holds 4 points but no faces")},
        {"malformed, imported", malformed, false, cannotRead,
         why("malformed.obj", "line 7 is not a point, normal, texture coordinate, face or group as a model text writes one")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.how);
        mUi->alerts.clear();
        mUi->expectAlerts(1);
        const std::vector<GVTreeNode*> before = children();
        if (c.dropped) {
            EXPECT_EQ(drop(c.file), nullptr);
        } else {
            mUi->openPanelAnswers.push_back({c.file});
            trigger(ANMenuTags::kTagImportOBJ);
        }
        ASSERT_EQ(alertTitles(), QStringList{c.title});
        EXPECT_EQ(mUi->alerts[0].message.toStdString(), c.message.toStdString());
        EXPECT_EQ(children().size(), before.size());
    }
}

// One chart table saved with each system's line ends, dropped on the
// stage: each builds the same chart (bars, their labels, the key-frame
// labels, the title and both cameras) as the text with returns. A file
// that ends its last line too, as editors save them, gets no empty bar of
// it, whichever the line end.
TEST_F(FilesFromOtherToolsTest, AChartTextBuildsTheSameChartWhateverItsLineEnds)
{
    const QByteArray table = "Sales\tJan\tFeb\tMar\nNorth\t10\t20\t30\nSouth\t5\t15\t25";
    const struct {
        const char* system;
        const char* end;
        const char* last;
    } conventions[] = {{"returns", "\r", ""},
                       {"returns, the last line ended too", "\r", "\r"},
                       {"line feeds", "\n", "\n"},
                       {"both", "\r\n", "\r\n"}};
    QStringList expectedTree;
    std::vector<QStringList> expectedData;
    QStringList expectedKeys;
    for (const auto& c : conventions) {
        SCOPED_TRACE(c.system);
        mUi->alerts.clear();
        const QByteArray text = QByteArray(table).replace("\n", c.end) + c.last;
        const std::vector<GVTreeNode*> items =
            dropAll(write(QStringLiteral("sales-%1.txt").arg(QString::fromLatin1(c.system).replace(' ', '-')), text));
        const auto found = std::find_if(items.begin(), items.end(),
                                        [](GVTreeNode* i) { return i->kind() == kCastKindChart; });
        ASSERT_NE(found, items.end());
        GVTreeNode* item = *found;
        EXPECT_TRUE(mUi->alerts.empty());
        auto* chart = castOf<GVGLChart>(item);
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->gTotObjects(), 2);
        EXPECT_EQ(chart->gTotValues(), 3);
        QStringList keys;
        for (const auto& [key, sprite] : chart->gObjectsDict())
            if (sprite)
                keys << key;
        for (const char* key : {"cam_bars", "cam_label", "bar_0", "bar_1", "barLabel_0", "barLabel_1", "main_title",
                                "label_0", "label_1", "label_2"})
            EXPECT_TRUE(keys.contains(QString::fromLatin1(key))) << key;
        EXPECT_EQ(chart->SpriteForKey(QStringLiteral("barLabel_1"))->name(), QStringLiteral("South"));
        EXPECT_EQ(chart->SpriteForKey(QStringLiteral("label_2"))->name(), QStringLiteral("Mar"));
        const QStringList tree = otherfiles::describeTree(items);
        std::vector<QStringList> data;
        for (const QStringList& row : chart->GetChartData())
            data.push_back(row);
        if (expectedTree.isEmpty()) {
            expectedTree = tree;
            expectedData = data;
            expectedKeys = keys;
            continue;
        }
        EXPECT_EQ(tree, expectedTree);
        EXPECT_EQ(data, expectedData);
        EXPECT_EQ(keys, expectedKeys);
    }
}

// A table with French and German labels, saved as editors here save
// text (UTF-8), dropped on the stage: a chart is read from ASCII text
// only, so nothing is made and the alert names the line that holds other
// characters; the same table in ASCII makes its chart.
TEST_F(FilesFromOtherToolsTest, AChartWithLettersOutsideASCIIIsRefusedWithItsReason)
{
    const QString table = QStringLiteral("Co\u00fbts\tJanv\tF\u00e9vr\n"
                                         "Apfel\t10\t20\n"
                                         "Gr\u00f6\u00dfe Birnen\t5\t15\n");
    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } files[] = {
        {"utf8", table.toUtf8(), "line 1 holds characters that are not ASCII"},
        {"latin1", "Costs\tJanv\nApfel\t10\nGr\xf6\xdf" "e Birnen\t5\n", "line 3 holds characters that are not ASCII"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        mUi->alerts.clear();
        mUi->expectAlerts(1);
        const QString name = QStringLiteral("costs-%1.txt").arg(QLatin1String(f.what));
        const std::vector<GVTreeNode*> items = dropAll(write(name, f.bytes));
        EXPECT_TRUE(std::none_of(items.begin(), items.end(),
                                 [](GVTreeNode* i) { return i->kind() == kCastKindChart; }));
        ASSERT_EQ(alertTitles(), QStringList{QStringLiteral("The file cannot be added:")});
        EXPECT_EQ(mUi->alerts[0].message,
                  QStringLiteral("“%1” cannot be read as a chart: %2.").arg(name, QLatin1String(f.reason)));
    }
    mUi->alerts.clear();
    const std::vector<GVTreeNode*> items = dropAll(write(QStringLiteral("costs.txt"), "Costs\tJan\nApfel\t10\n"));
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](GVTreeNode* i) { return i->kind() == kCastKindChart; }));
    EXPECT_TRUE(mUi->alerts.empty()) << alertTitles().join(u'|').toStdString();
}
