/*
 * Turns a small table of tab-separated text into an animated bar chart built from ordinary
 * sprites. initWithSprite settles the text, either given directly or read from a file;
 * CreateChartsWithChartString then parses it into rows, derives counts, sizes and times, and runs
 * the Add steps, which read those results and so cannot come before the parse. The steps ask the
 * document for sprites and record them in m_gObjectsDict under string keys. Later edits, deletions
 * and label switches find their sprites through the same keys, whose numbers also lead back to the
 * table's cells.
 */
#include "Classes/Objects/GVGLChart.h"
#include "Classes/Objects/CastKeyTable.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLText.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Localization.h"
#include "Platform/OutsideText.h"
#include "Platform/Text/RTFReader.h"
#include "Platform/Text/TextDocumentConversion.h"
#include "Platform/UndoManager.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

using platform::Dict;
using platform::Value;

namespace {

// Parameter codes the chart sets.
enum {
    kPosX = 0, kPosY = 1, kPosZ = 2, kRotX = 3, kRotY = 4, kSizeX = 6, kSizeY = 7, kSizeZ = 8,
    kAnchorX = 12, kAnchorY = 13, kAnchorZ = 14, kFade = 15,
    kEyeX = 17, kEyeY = 18, kEyeZ = 19, kTargetY = 21, kTubeInnerRadius = 57,
    // These two go to SetTiming; the codes above go to SetTimeParameter and AddKeyFrameToAxis.
    kTagStart = 1101, kTagDuration = 1103
};

// The number after a prefix counts from 0, while row 0 and column 0 of the table hold headings, so
// "bar_0" belongs to row 1 and "label_0" to column 1. No prefix begins another ("barLabel_0" does
// not start with "bar_"), which the startsWith tests below depend on.
const QString kBarPrefix = QStringLiteral("bar_");
const QString kBarLabelPrefix = QStringLiteral("barLabel_");
const QString kLabelPrefix = QStringLiteral("label_");

QString escapeRtf(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}')
            out += QLatin1Char('\\') + c;
        else if (u == u'\n' || u == u'\r')
            out += QStringLiteral("\\par ");
        else if (u < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(static_cast<int16_t>(u));
    }
    return out;
}

// The text's RTF: white, right-aligned, with a shadow, in the font; only
// the few controls a chart's texts use, written here rather than through
// the shared RTF writer.
QByteArray chartTextRtf(const QString& text, const QString& family, float size)
{
    // RTF counts font sizes in half points: a size of 70 is written as \fs140. The floor of 1
    // keeps a zero or negative size out of the text.
    const int halfPoints = std::max(1, static_cast<int>(std::lround(size * 2.0f)));
    // A foundry ("Family [foundry]") goes beside the family, in the group
    // the RTF reader keeps it from.
    const QString foundry = platform::text::foundryOf(family);
    const QString fontName =
        (foundry.isEmpty() ? QString()
                           : QStringLiteral("{\\*\\%1 %2}")
                                 .arg(QLatin1String(platform::RTFReader::kFoundryWord), escapeRtf(foundry)))
        + escapeRtf(platform::text::familyWithoutFoundry(family));
    // The text is filled in by the last arg call, so a "%1" typed in a cell is not taken for a
    // place marker. \cf1 is the white entry, because the empty entry before it in the colour table
    // is number 0.
    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fnil %1;}"
                                       "{\\colortbl;\\red255\\green255\\blue255;}"
                                       "\\pard\\qr\\f0\\fs%2\\cf1\\shad %3}")
                            .arg(fontName)
                            .arg(halfPoints)
                            .arg(escapeRtf(text));
    return rtf.toUtf8();
}

} // namespace

void GVGLChart::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLChart>(QStringLiteral("GVGLChart"));
}

GVGLChart::GVGLChart() = default;

GVGLChart::~GVGLChart()
{
    // The table of sprites holds plain pointers and does not own them. Nothing is deleted here;
    // the sprites only lose the chart's sprite as an owner.
    mCanDraw = false;
    RemoveAllLinkedSprites();
}

std::optional<QString> GVGLChart::ReadChartFile(const QString& path, const QString& documentFolder)
{
    // A document names its chart file relative to its own folder; anything
    // else could make the program read (and store) any file of the user.
    if (path.isEmpty() || documentFolder.isEmpty() || QFileInfo(path).isAbsolute())
        return std::nullopt;
    // The canonical path has links and ".." resolved, so the test below compares real locations.
    // It is empty for something that does not exist, which is refused as well.
    const QString folder = QFileInfo(documentFolder).canonicalFilePath();
    const QFileInfo info(QDir(documentFolder).filePath(path));
    const QString resolved = info.canonicalFilePath();
    // The added slash makes the match end at a whole folder name: with "/docs/a" as the folder,
    // "/docs/ab/t.txt" must not pass.
    if (folder.isEmpty() || resolved.isEmpty() || !resolved.startsWith(folder + QLatin1Char('/')))
        return std::nullopt;
    const std::optional<QByteArray> bytes = platform::readRegularFile(resolved, kMaxChartFileBytes);
    if (!bytes)
        return std::nullopt;
    return ChartStringFromFileText(platform::decodeOutsideText(*bytes));
}

QString GVGLChart::ChartStringFromFileText(QString text)
{
    // Every line of a text file ends with a line end as its system writes
    // it, the last one included: that last one closes the last row instead
    // of starting an empty one (a bar with no label). One only: an empty
    // line at the end is a row of the table.
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // The pair has to go first. If "\n" were replaced before it, "a\r\nb" would become "a\r\rb",
    // with an empty row between the two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

// The text is settled before the base init runs, so a chart without one fails before the base has
// done anything. A text in the dictionary wins over a file path, even when it is empty: the path
// is looked at only if "gChartString" is not a string.
bool GVGLChart::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    // Written into the caller's dictionary, ahead of the base init that receives the same
    // dictionary.
    castDict[QStringLiteral("mTotSurfaces")] = 0;
    const Value& text = platform::dictGet(castDict, QStringLiteral("gChartString"));
    if (text.isString()) {
        gChartString = text.toString();
    } else {
        const Value& file = platform::dictGet(castDict, QStringLiteral("gChartFilePath"));
        GVGLManager* doc = sprite ? sprite->mDocObj() : nullptr;
        // A sprite without a document of its own falls back on the one of its main object. With
        // neither, there is no folder to resolve the path against and the file is not read.
        if (!doc && sprite && sprite->mMainObj())
            doc = sprite->mMainObj()->mDocObj();
        if (file.isString() && doc) {
            if (std::optional<QString> read = ReadChartFile(file.toString(), doc->DocumentFolder()))
                gChartString = *read;
        }
    }
    if (gChartString.isEmpty())
        return false;
    if (!GVGLGroup::initWithSprite(sprite, castDict))
        return false;
    m_gObjectsKind = kCastKindCube;
    KeyTable().read(*this, castDict);
    // The parsed table and the sprite table start empty; CreateChartsWithChartString fills them,
    // not this method.
    m_gObjectsDict.clear();
    gChartStringArray.clear();
    gBarLabelsOn = gKFLabelsOn = true;
    mCanDraw = true;
    return true;
}

const CastKeyTable<GVGLChart>& GVGLChart::KeyTable()
{
    using K = CastKey<GVGLChart>;
    using T = CastKeyType;
    // Built on the first call and shared by every chart, so the getters take the chart as an
    // argument and must not capture one.
    static const CastKeyTable<GVGLChart> table(
        QStringLiteral("GVGLChart"),
        {// The cells, tab-separated lines (initWithSprite reads them, or
         // the file of older documents, before anything else).
         K("gChartString", T::String).keepNullInUndo().getter([](const GVGLChart& c) {
             // An empty text is handed over as a null value, not as an empty string.
             return c.gChartString.isEmpty() ? Value() : Value(c.gChartString);
         }),
         // The kind of the bars' casts.
         K("gObjectsKind", T::Int)
             .withDefault(kCastKindCube)
             .documentOnly()
             .member<&GVGLChart::m_gObjectsKind>()});
    return table;
}



// ---- data ------------------------------------------------------------------------------

QString GVGLChart::GetElementRow(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(gChartStringArray.size()))
        return QString();
    const QStringList& cells = gChartStringArray[static_cast<size_t>(row)];
    // An empty cell gives the same null string as a missing one, so the building steps need only
    // one isEmpty test for both.
    if (column < 0 || column >= cells.size() || cells[column].isEmpty())
        return QString();
    return cells[column];
}

// Changes the parsed table only: gChartString and the sprites stay as they are. It never adds
// cells, so before the table is built every call answers false.
bool GVGLChart::SetElement(int row, int column, const QString& value)
{
    if (row < 0 || row >= static_cast<int>(gChartStringArray.size()))
        return false;
    QStringList& cells = gChartStringArray[static_cast<size_t>(row)];
    if (column < 0 || column >= cells.size())
        return false;
    cells[column] = value;
    return true;
}

// Centres the row of bars on x = 0 and answers the middle of bar n. With three bars the chart is 3
// * 100 + 2 * 20 = 340 wide, so bar 0 is at -170 + 0 + 50 = -120, bar 1 at 0 and bar 2 at 120.
float GVGLChart::BarX(int n) const
{
    return -m_gChartSizeX / 2.0f + static_cast<float>(n) * (gLargezzaObject + gSpazioTraObjects) + gLargezzaObject / 2.0f;
}

// The kinds listed here grow along z, and AddBars turns them by -90 around x to match. A new kind
// needs a case both here and in the creation switch of AddBars; otherwise it is built as a cube.
int GVGLChart::AnimatedAxis() const
{
    switch (m_gObjectsKind) {
    case kCastKindCylinder:
    case kCastKindTube:
    case kCastKindCake:
    case kCastKindCone: return kSizeZ;
    default: return kSizeY;
    }
}

GVSprite* GVGLChart::SpriteForKey(const QString& key) const
{
    auto it = m_gObjectsDict.find(key);
    return it == m_gObjectsDict.end() ? nullptr : it->second;
}

// Shortens sprite names only, for the title and the value labels; the text drawn keeps its full
// length.
QString GVGLChart::ChartName(const QString& text) const
{
    return text.left(32);
}

// ---- helpers over the timeline ---------------------------------------------------------

GVSprite* GVGLChart::Make(GVTreeNode* item)
{
    // Passes null on, so a creation that failed reaches the building steps as a null sprite, which
    // each of them tests for.
    return item ? item->mSpriteOfItem() : nullptr;
}

// The building steps select the chart, a folder or a camera before they ask the document for new
// sprites; keep the selection ahead of the creation when changing them.
void GVGLChart::Select(GVSprite* sprite)
{
    if (ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr)
        timeline->SelectSprite(sprite, false);
}

bool GVGLChart::Expanded(GVSprite* sprite) const
{
    ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
    return sprite && timeline && timeline->IsItemExpanded(sprite->mItem());
}

void GVGLChart::Expand(GVSprite* sprite)
{
    if (ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr; timeline && sprite)
        timeline->ExpandItem(sprite->mItem());
}

void GVGLChart::Collapse(GVSprite* sprite)
{
    if (ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr; timeline && sprite)
        timeline->CollapseItem(sprite->mItem());
}

// Gives a generated sprite the time span of the whole chart, cut to whole frames. It copies the
// chart sprite's current values, so the chart's own duration must be set before any step calls
// this.
void GVGLChart::SetChartTiming(GVSprite* sprite)
{
    if (!sprite || !m_mSprite)
        return;
    sprite->SetTiming(kTagStart, std::trunc(m_mSprite->start()));
    sprite->SetTiming(kTagDuration, std::trunc(m_mSprite->duration()));
}

// ---- building --------------------------------------------------------------------------

void GVGLChart::CreateChartsWithChartString()
{
    if (!VerifyChartString() || !m_mSprite)
        return;
    // Reset before the table is checked, so a text that is refused below leaves zero counts and no
    // rows instead of those of an earlier build.
    m_gTotObjects = m_gTotValues = m_gTotSpaziTraObjects = m_gTotTransitions = 0;
    gChartStringArray.clear();
    const QStringList rows = gChartString.split(QLatin1Char('\r'));
    // One row holds only headings, so there would be no bar to make.
    if (rows.size() < 2)
        return;
    int columns = 0;
    // The widest row sets the column count, and the loop below pads shorter rows with empty cells.
    // "Sales\tQ1\tQ2\rNorth\t5" gives three columns, and North gets an empty third cell.
    for (const QString& row : rows)
        columns = std::max(columns, static_cast<int>(row.split(QLatin1Char('\t')).size()));
    if (columns < 2)
        return;
    for (const QString& row : rows) {
        QStringList cells = row.split(QLatin1Char('\t'));
        while (cells.size() < columns)
            cells.append(QString());
        gChartStringArray.push_back(cells);
    }
    const int rowCount = static_cast<int>(rows.size());
    // The first row and first column are headings and are not counted. Three rows and four columns
    // give 2 bars with 1 gap, and 3 values with 2 transitions.
    m_gTotObjects = rowCount - 1;
    m_gTotSpaziTraObjects = rowCount - 2;
    m_gTotValues = columns - 1;
    m_gTotTransitions = columns - 2;
    gLargezzaObject = kBarWidth;
    gSpazioTraObjects = kBarGap;
    m_gChartSizeX = static_cast<float>(m_gTotSpaziTraObjects) * gSpazioTraObjects
                    + static_cast<float>(m_gTotObjects) * gLargezzaObject;
    gDurataValore = kValueFrames;
    gDurataTransitionTraValori = kTransitionFrames;

    // Each value is held, with one transition between neighbours: two values last 2 * 100 + 1 *
    // 100 = 300 frames.
    const float duration = static_cast<float>(columns - 1) * gDurataValore
                           + static_cast<float>(columns - 2) * gDurataTransitionTraValori;
    m_mSprite->SetTiming(kTagDuration, duration);
    GVGLManager* doc = m_mDocObj;
    const float end = m_mSprite->start() + m_mSprite->duration();
    // The document's end is only ever moved later, to fit the chart; a longer document keeps its
    // length.
    if (doc && end > static_cast<float>(doc->mEndTime())) {
        if (ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr)
            timeline->SetEndTime(end);
    }

    // The bars' camera comes before the bars because AddBars looks it up by key to choose where
    // its folder goes.
    AddCameraForObjects();
    AddBars();
    AddBarLabels();
    AddCameraForKFLabels();
    AddMainTitle();
    AddKFLabels();

    Select(m_mSprite);
    if (doc && doc->mAnimationObj())
        doc->mAnimationObj()->setMPlayBackTime(static_cast<int>(m_mSprite->start()));
}

void GVGLChart::AddCameraForObjects()
{
    if (!m_mDocObj)
        return;
    Select(m_mSprite);
    GVSprite* camera = Make(m_mDocObj->NewCamera());
    if (!camera)
        return;
    camera->SetTimeParameter(kEyeX, 1000.0f);
    camera->SetTimeParameter(kEyeY, 2000.0f);
    camera->SetTimeParameter(kEyeZ, 1000.0f);
    // Of the target only the height is set; its other coordinates stay as the new camera has them.
    camera->SetTimeParameter(kTargetY, 500.0f);
    SetChartTiming(camera);
    LinkParameterToSprite(camera, QStringLiteral("cam_bars"));
    gCameraObjectsSprite = camera;
}

void GVGLChart::AddCameraForKFLabels()
{
    if (!m_mDocObj)
        return;
    Select(m_mSprite);
    GVSprite* camera = Make(m_mDocObj->NewCamera());
    if (!camera)
        return;
    SetChartTiming(camera);
    LinkParameterToSprite(camera, QStringLiteral("cam_label"));
    gCameraLabelSprite = camera;
}

// Serves the first build and also SetChartObjectKind, which calls it after deleting the bars, so
// the folder may already exist and is then used again.
void GVGLChart::AddBars()
{
    if (!m_mDocObj)
        return;
    // Remembered so that the chart is collapsed at the end only if this step expanded it; a chart
    // the user had open stays open.
    const bool chartWasExpanded = Expanded(m_mSprite);
    bool expandedChart = false;
    GVSprite* folder = SpriteForKey(QStringLiteral("folder_bars"));
    GVSprite* camera = SpriteForKey(QStringLiteral("cam_bars"));
    // Folders this step makes or expands are collapsed at its end.
    bool expandedFolder = false;
    if (folder) {
        const GVTreeNode* cameraItem = camera ? camera->mItem() : nullptr;
        // A camera that lies inside the folder is selected itself; otherwise the folder is
        // selected and opened.
        if (cameraItem && cameraItem->parent() == folder->mItem()) {
            Select(camera);
        } else {
            Select(folder);
            Expand(folder);
            expandedFolder = true;
        }
    } else {
        if (camera) {
            Select(camera);
        } else {
            Select(m_mSprite);
            if (!chartWasExpanded) {
                Expand(m_mSprite);
                expandedChart = true;
            }
        }
        folder = Make(m_mDocObj->NewGroup());
        if (!folder) {
            if (expandedChart)
                Collapse(m_mSprite);
            return;
        }
        expandedFolder = true;
        folder->SetSpriteName(platform::localized("Bars"));
        SetChartTiming(folder);
        LinkParameterToSprite(folder, QStringLiteral("folder_bars"));
        Select(folder);
        Expand(folder);
    }

    const int axis = AnimatedAxis();
    const float start = m_mSprite->start();
    // Row 0 holds the headings, so bars start at row 1, while n, used for the key, the colour and
    // the position, starts at 0.
    for (int r = 1; r <= m_gTotObjects; ++r) {
        const int n = r - 1;
        GVTreeNode* item = nullptr;
        switch (m_gObjectsKind) {
        case kCastKindCylinder: item = m_mDocObj->NewCylinder(); break;
        case kCastKindTube: item = m_mDocObj->NewTube(); break;
        case kCastKindCake: item = m_mDocObj->NewCake(); break;
        case kCastKindCone: item = m_mDocObj->NewCone(); break;
        default: item = m_mDocObj->NewCube(); break;
        }
        GVSprite* bar = Make(item);
        // A bar that could not be made is skipped without renumbering, so the keys of the others
        // still match their rows.
        if (!bar)
            continue;
        // Spreads the hues evenly over the bars: four bars get 0, 0.25, 0.5 and 0.75. The hue
        // never reaches 1, which would be the same red as 0.
        bar->SetColorToAllFaces(QColor::fromHsvF(static_cast<float>(n) / static_cast<float>(m_gTotObjects), 0.9f,
                                                 1.0f, 1.0f));
        // In both branches the anchor is set to 0 on the very axis whose size is animated, and the
        // two other sizes are fixed.
        if (axis == kSizeY) {
            bar->SetTimeParameter(kSizeX, 100.0f);
            bar->SetTimeParameter(kSizeZ, 50.0f);
            bar->SetTimeParameter(kAnchorY, 0.0f);
        } else {
            if (m_gObjectsKind == kCastKindTube)
                bar->SetTimeParameter(kTubeInnerRadius, 30.0f);
            bar->SetTimeParameter(kRotX, -90.0f);
            bar->SetTimeParameter(kSizeX, 100.0f);
            bar->SetTimeParameter(kSizeY, 100.0f);
            bar->SetTimeParameter(kAnchorZ, 0.0f);
        }
        bar->SetTimeParameter(kPosX, BarX(n));
        bar->SetSpriteName(GetElementRow(r, 0));
        SetChartTiming(bar);
        if (ANSpriteAnimation* params = bar->mParams()) {
            for (int v = 0; v < m_gTotValues; ++v) {
                // Each value gets two equal key frames, one at the start and one at the end of its
                // hold; the change to the next value falls between holds. For a chart starting at
                // 0, value 0 has keys at 0 and 100, value 1 at 200 and 300.
                const int t = static_cast<int>(start + static_cast<float>(v) * (gDurataValore + gDurataTransitionTraValori));
                // An empty cell or one that is not a number becomes 0. The decimal mark is a point
                // whatever the user's locale, so "1,5" gives 0 too.
                const float value = GetElementRow(r, v + 1).toFloat();
                params->AddKeyFrameToAxis(axis, t, value, false);
                params->AddKeyFrameToAxis(axis, t + static_cast<int>(gDurataValore), value, false);
            }
            // Called once per bar, after all its key frames are in.
            params->MakeParametersCodeForAxis(axis);
        }
        LinkParameterToSprite(bar, kBarPrefix + QString::number(n));
    }
    if (expandedFolder)
        Collapse(folder);
    if (expandedChart)
        Collapse(m_mSprite);
}

void GVGLChart::AddBarLabels()
{
    if (!m_mDocObj)
        return;
    Select(m_mSprite);
    GVSprite* folder = Make(m_mDocObj->NewGroup());
    if (!folder)
        return;
    folder->SetSpriteName(platform::localized("Bars Labels"));
    SetChartTiming(folder);
    LinkParameterToSprite(folder, QStringLiteral("folder_barLabels"));
    Select(folder);
    Expand(folder);
    for (int r = 1; r <= m_gTotObjects; ++r) {
        const QString label = GetElementRow(r, 0);
        // Bars without a label get no text sprite, but the numbering still follows the rows:
        // labels in rows 1 and 3 only give "barLabel_0" and "barLabel_2".
        if (label.isEmpty())
            continue;
        GVSprite* text = Make(AddChartTextObj(label, QStringLiteral("Helvetica Bold"), 70.0f));
        if (!text)
            continue;
        SetChartTiming(text);
        // The same position as the bar of this row, so the label lines up with it.
        text->SetTimeParameter(kPosX, BarX(r - 1));
        text->SetTimeParameter(kPosZ, 40.0f);
        text->SetTimeParameter(kRotX, -90.0f);
        text->SetTimeParameter(kRotY, 90.0f);
        text->SetTimeParameter(kAnchorX, 100.0f);
        text->SetSpriteName(label);
        LinkParameterToSprite(text, kBarLabelPrefix + QString::number(r - 1));
    }
    Collapse(folder);
}

void GVGLChart::AddMainTitle()
{
    const QString title = GetElementRow(0, 0);
    if (title.isEmpty() || !m_mDocObj)
        return;
    Select(m_mSprite);
    GVSprite* text = Make(AddChartTextObj(title, QStringLiteral("Impact"), 140.0f));
    if (!text)
        return;
    text->SetSpriteName(ChartName(title));
    SetChartTiming(text);
    text->SetTimeParameter(kPosX, -600.0f);
    text->SetTimeParameter(kPosY, 180.0f);
    text->SetTimeParameter(kPosZ, 0.0f);
    text->SetTimeParameter(kAnchorX, 0.0f);
    text->SetTimeParameter(kAnchorY, 0.0f);
    text->SetDepth(false);
    // This key has no number; ModifyLabel reaches the title through the index -2.
    LinkParameterToSprite(text, QStringLiteral("main_title"));
}

void GVGLChart::AddKFLabels()
{
    if (!m_mDocObj)
        return;
    GVSprite* folder = SpriteForKey(QStringLiteral("folder_KFLabels"));
    if (folder) {
        Select(folder);
        Expand(folder);
    } else {
        Select(m_mSprite);
        folder = Make(m_mDocObj->NewGroup());
        if (!folder)
            return;
        folder->SetSpriteName(platform::localized("KeyFrame Labels"));
        SetChartTiming(folder);
        LinkParameterToSprite(folder, QStringLiteral("folder_KFLabels"));
        Select(folder);
        Expand(folder);
    }
    const float chartStart = m_mSprite->start();
    for (int c = 1; c <= m_gTotValues; ++c) {
        const QString label = GetElementRow(0, c);
        if (label.isEmpty())
            continue;
        GVSprite* text = Make(AddChartTextObj(label, QStringLiteral("Times Italic"), 100.0f));
        if (!text)
            continue;
        text->SetSpriteName(ChartName(label));
        // Labels after the first appear 30 frames before their value is reached, during the
        // transition. The first has no transition before it and starts with the chart.
        const float early = c == 1 ? 0.0f : 30.0f;
        // The 200 is one hold plus one transition and has to match gDurataValore and
        // gDurataTransitionTraValori. For a chart starting at 0, the second label starts at 200 -
        // 30 = 170 and lasts 130 frames, up to 300, where its value's hold ends.
        const float start = chartStart + static_cast<float>(c - 1) * 200.0f - early;
        const float duration = 100.0f + early;
        text->SetTiming(kTagStart, start);
        text->SetTiming(kTagDuration, duration);
        text->SetTimeParameter(kPosX, -600.0f);
        text->SetTimeParameter(kPosY, -370.0f);
        text->SetTimeParameter(kPosZ, 0.0f);
        text->SetTimeParameter(kAnchorX, 0.0f);
        text->SetTimeParameter(kAnchorY, 0.0f);
        text->SetDepth(false);
        if (ANSpriteAnimation* params = text->mParams()) {
            const int s = static_cast<int>(start), d = static_cast<int>(duration);
            // The fade rises in two steps and drops to 0 over the last 50 frames. The second label
            // of a chart starting at 0 has keys at 170, 220, 250 and 300 with the values 0, 100,
            // 255 and 0.
            params->AddKeyFrameToAxis(kFade, s, 0.0f, false);
            params->AddKeyFrameToAxis(kFade, s + 50, 100.0f, false);
            params->AddKeyFrameToAxis(kFade, s + d - 50, 255.0f, false);
            params->AddKeyFrameToAxis(kFade, s + d, 0.0f, false);
            params->MakeParametersCodeForAxis(kFade);
        }
        LinkParameterToSprite(text, kLabelPrefix + QString::number(c - 1));
    }
    Collapse(folder);
}

GVTreeNode* GVGLChart::AddChartTextObj(const QString& text, const QString& fontName, float size)
{
    if (text.isEmpty() || !m_mDocObj)
        return nullptr;
    // A font that does not exist: the system label font of that size.
    QFont font(platform::text::familyOrSystemFont(fontName));
    // Qt accepts only point sizes above zero, hence the floor of 1.
    font.setPointSizeF(std::max(1.0f, size));
    const QFontMetricsF metrics(font);
    const QSizeF extent = metrics.size(0, text);
    // The box is a fifth wider than the measured text: a width of 200 gives 240.
    const QRectF rect(0.0, 0.0, extent.width() * 1.2, extent.height());
    // The text keeps the family, and the foundry the name gives, as the
    // font menu's choice is kept; the system font by the family it draws.
    const QString installed = platform::text::installedFontFamily(fontName);
    const QString family = installed.isEmpty() ? QFontInfo(font).family() : installed;
    return m_mDocObj->CreateNewTextWithData(chartTextRtf(text, family, size), text, rect);
}

// ---- the sprite table ------------------------------------------------------------------

void GVGLChart::LinkParameterToSprite(GVSprite* sprite, const QString& key)
{
    if (key.isEmpty())
        return;
    if (GVSprite* old = SpriteForKey(key); old && m_mSprite)
        old->RemoveOwner(m_mSprite);
    if (sprite) {
        m_gObjectsDict[key] = sprite;
        if (m_mSprite)
            sprite->AddOwner(m_mSprite);
        return;
    }
    if (key.startsWith(kBarPrefix)) {
        bool ok = false;
        const int n = key.mid(kBarPrefix.size()).toInt(&ok);
        // The row is the bar number plus one. Requiring at least 1 protects the heading row, and
        // the upper test covers a chart whose table is empty.
        if (ok && n + 1 >= 1 && n + 1 < static_cast<int>(gChartStringArray.size()))
            gChartStringArray.erase(gChartStringArray.begin() + (n + 1));
    }
    m_gObjectsDict.erase(key);
}

void GVGLChart::RemoveAllLinksToMe(GVSprite* sprite)
{
    GVGLGroup::RemoveAllLinksToMe(sprite);
    if (!sprite)
        return;
    // The keys are gathered before any is removed, because LinkParameterToSprite erases from the
    // map this loop walks over. A sprite recorded under several keys loses them all.
    std::vector<QString> keys;
    for (const auto& [key, s] : m_gObjectsDict)
        if (s == sprite)
            keys.push_back(key);
    for (const QString& key : keys)
        LinkParameterToSprite(nullptr, key);
    if (gCameraObjectsSprite == sprite)
        gCameraObjectsSprite = nullptr;
    if (gCameraLabelSprite == sprite)
        gCameraLabelSprite = nullptr;
}

// Clears the map directly instead of unlinking key by key, since unlinking a bar would also erase
// its data row.
void GVGLChart::RemoveAllLinkedSprites()
{
    if (m_mSprite)
        for (const auto& [key, s] : m_gObjectsDict)
            if (s)
                s->RemoveOwner(m_mSprite);
    m_gObjectsDict.clear();
    gCameraObjectsSprite = gCameraLabelSprite = nullptr;
}

// ---- inspector -------------------------------------------------------------------------

void GVGLChart::SetBarLabelsOn(bool on)
{
    ShowLabelFolder(gBarLabelsOn, on, QStringLiteral("folder_barLabels"), "Set Bar Labels %1");
}

void GVGLChart::SetKFLabelsOn(bool on)
{
    ShowLabelFolder(gKFLabelsOn, on, QStringLiteral("folder_KFLabels"), "Set Key Frame Labels %1");
}

void GVGLChart::ShowLabelFolder(bool& flag, bool on, const QString& folderKey, const char* actionName)
{
    if (on == flag)
        return;
    // The flag changes even when there is no folder or no timeline to show it on.
    flag = on;
    ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
    if (GVSprite* folder = SpriteForKey(folderKey); folder && timeline)
        timeline->SetSprite(folder, on);
    // Only names the undo step; this method registers no undo action itself.
    if (platform::UndoManager* undo = ANUndo::sharedUndoManager())
        undo->setActionName(platform::localized(actionName)
                                .arg(on ? platform::localized("On") : platform::localized("Off")));
}

void GVGLChart::SetChartObjectKind(int kind)
{
    if (kind == m_gObjectsKind)
        return;
    m_gObjectsKind = kind;
    // The kind must already be set, as AddBars reads it. The new bars take their heights from the
    // table, not from the key frames of the old ones.
    DeleteAllBars();
    AddBars();
    Select(m_mSprite);
}

void GVGLChart::DeleteKey(const QString& key)
{
    GVSprite* sprite = SpriteForKey(key);
    ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
    // Without a timeline or a tree item nothing is deleted and the key stays linked.
    if (!sprite || !timeline || !sprite->mItem())
        return;
    timeline->DeleteItem(sprite->mItem());
    // The timeline told the chart through RemoveAllLinksToMe; a timeline
    // that kept the sprite leaves the key, which must not point at it.
    if (SpriteForKey(key) == sprite)
        LinkParameterToSprite(nullptr, key);
}

void GVGLChart::DeleteAllBars()
{
    std::vector<QString> keys;
    for (const auto& [key, s] : m_gObjectsDict)
        if (key.startsWith(kBarPrefix))
            keys.push_back(key);
    // Last key first.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        return a.mid(kBarPrefix.size()).toInt() > b.mid(kBarPrefix.size()).toInt();
    });
    // Deleting bars must not drop their data rows: the table stays.
    const std::vector<QStringList> data = gChartStringArray;
    for (const QString& key : keys)
        DeleteKey(key);
    gChartStringArray = data;
}

void GVGLChart::DeleteBar(int n)
{
    // Unlinking the bar also removes its data row. The label's key does not start with "bar_", so
    // deleting it takes no further row.
    DeleteKey(kBarPrefix + QString::number(n));
    DeleteKey(kBarLabelPrefix + QString::number(n));
    Select(m_mSprite);
}

// ---- edits -----------------------------------------------------------------------------

void GVGLChart::ModifyBar(int bar, int keyFrame, float value)
{
    GVSprite* sprite = SpriteForKey(kBarPrefix + QString::number(bar));
    ANSpriteAnimation* params = sprite ? sprite->mParams() : nullptr;
    if (!params || keyFrame < 0)
        return;
    const int axis = AnimatedAxis();
    const int t = params->GetGlobalTimeFromKeyFrameIndex(keyFrame, axis);
    if (t < 0)
        return;
    params->SetAnimatedParameter(axis, t, value);
}

void GVGLChart::ModifyTitleString(const QString& string)
{
    ModifyLabel(-2, string);
}

// The index is the column less one, or -2 for the title. An index with no sprite does nothing. The
// sprite's name and text change, but not the table.
void GVGLChart::ModifyLabel(int index, const QString& string)
{
    GVSprite* sprite = index == -2 ? SpriteForKey(QStringLiteral("main_title"))
                                   : SpriteForKey(kLabelPrefix + QString::number(index));
    if (!sprite)
        return;
    sprite->SetSpriteName(string);
    // The whole text is replaced; the new characters keep the look of the
    // first old one.
    if (auto* text = dynamic_cast<GVGLText*>(sprite->mCastOfSprite())) {
        platform::ANAttributedString replaced = text->GetString();
        replaced.replaceCharactersInRange(replaced.fullRange(), string);
        text->SetString(replaced);
    }
}

// Goes from the sprite back to its key and from there to its cell: "barLabel_2" writes row 3,
// column 0, and "label_1" writes row 0, column 2. It stops at the first key found for the sprite.
void GVGLChart::UpdateDataChartSprite(GVSprite* sprite, const QString& toString)
{
    if (!sprite)
        return;
    for (const auto& [key, s] : m_gObjectsDict) {
        if (s != sprite)
            continue;
        bool ok = false;
        if (key.startsWith(kBarLabelPrefix)) {
            const int n = key.mid(kBarLabelPrefix.size()).toInt(&ok);
            if (ok)
                SetElement(n + 1, 0, toString);
        } else if (key.startsWith(kLabelPrefix)) {
            const int n = key.mid(kLabelPrefix.size()).toInt(&ok);
            if (ok)
                SetElement(0, n + 1, toString);
        }
        return;
    }
}
