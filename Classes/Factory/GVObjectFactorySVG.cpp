// The import of SVG outlines as extruded and revolved solids.
#include "Classes/Factory/GVObjectFactory.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/ANNewItemSink.h"
#include "Classes/Paths/ANImportFromSVG.h"
#include "Classes/Paths/GVGLPathExtrude.h"
#include "Classes/Paths/GVGLPathRevolve.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Platform/Archive.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Localization.h"
#include "Platform/UI/UiServices.h"

#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QtGlobal>

#include <cmath>

using platform::Array;
using platform::BezierPath;
using platform::Dict;
using platform::Value;

namespace {

// Compared with a lower-cased suffix, so "Logo.SVG" and "logo.svg" both pass.
const QString kSVGExtensionLower = QStringLiteral("svg");
// The flattening of revolve profiles, in outline units.
constexpr double kProfileFlatness = 0.5;

// Only the last extension is dropped, so "logo.v2.svg" gives "logo.v2" as the name of the new item
// or folder.
QString fileName(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

// Gives nullopt when the parser returns nothing. A result that is present may still be empty, so
// callers test for both. The coordinate reversal has to be set before parsing, since the outlines
// come straight out of that call.
std::optional<Array> readOutlines(const QString& path)
{
    ANImportFromSVG reader;
    reader.setReverseCoords(true);
    return reader.parseSVGFile(path);
}

// The sprite's key state at the play head is looked at again and its
// chosen key marker dropped, before its position changes.
void refreshKeyState(GVSprite* sprite)
{
    // The sprite hands back a pointer to its own marker, or null when there is nothing to reset.
    // Writing -1 through it changes the sprite itself.
    if (int* marker = sprite->SeeIfPlayBackTimeIsKeyFrame())
        *marker = -1;
}

// A file that gives nothing to build is said so, never passed over in
// silence.
void alertNoShapes(const QString& path)
{
    // A pipe or a device is named as what it is.
    platform::FileError failure;
    // The failure record is read only when the check returned false, because && stops at a passed
    // check. Other failures, such as a missing file, keep the general message about outlines.
    const bool notAFile =
        !platform::checkRegularFile(path, &failure) && failure.kind == platform::FileError::Kind::NotRegular;
    platform::runAlert(platform::localized("No shapes to import in \"%1\"").arg(QFileInfo(path).fileName()),
                       notAFile ? failure.describe(path)
                                : platform::localized("The file holds no outline that can be read."),
                       {platform::localized("OK")});
}

// Lets the user choose one existing file. Callers take an empty list to mean that nothing was
// chosen and otherwise use only the first entry. The accessory may be null, in which case the
// panel has no extra controls.
QStringList openSVGPanel(const QString& title, QWidget* accessory)
{
    platform::OpenPanelRequest request;
    request.title = title;
    request.allowedExtensions = {QStringLiteral("svg"), QStringLiteral("SVG")};
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    request.accessory = accessory;
    return platform::UiServices::instance().runOpenPanel(request);
}

} // namespace

bool GVObjectFactory::Path(const Dict& path, const Dict& isEqualToPath)
{
    return GVGLPathExtrude::Path(path, isEqualToPath);
}

Array GVObjectFactory::FilterPaths(Array& outlines)
{
    return GVGLPathExtrude::FilterPaths(outlines);
}

// A null result means that nothing was chosen or that the import itself failed; the import reports
// its own failures, so nothing is added here.
GVTreeNode* GVObjectFactory::AskImportSVGExtrudeFile()
{
    const QStringList chosen = openSVGPanel(platform::localized("Import SVG path to extrude"), nullptr);
    if (chosen.isEmpty())
        return nullptr;
    return ImportSVGExtrudeFile(chosen.first());
}

GVTreeNode* GVObjectFactory::AskImportSVGRevolveFile()
{
    // The spin box is shared between calls, so it is reset before the panel shows it. Its value is
    // read only after the panel has closed, when the user has finished with it.
    revolveRadius()->setValue(0.0);
    const QStringList chosen = openSVGPanel(platform::localized("Import SVG path to revolve"), revolveAccessoryView());
    if (chosen.isEmpty())
        return nullptr;
    return ImportSVGRevolveFile(chosen.first(), static_cast<float>(revolveRadius()->value()));
}

// Makes the group that holds the items of a drawing with several outlines. The result may be null;
// the importers then add the items without a parent and keep the file's name for each of them.
GVTreeNode* GVObjectFactory::MakeImportFolder(const QString& name)
{
    GVTreeNode* folder = NewGroup();
    if (mTimeline)
        mTimeline->collapseItem(folder);
    if (folder)
        folder->SetName(name);
    return folder;
}

// Builds one extruded sprite for each outline, in two passes. The first adds the sprites, shifts
// each by its own offset and gathers the limits of the whole drawing; the second moves them all
// back by the common centre. The centre is known only after the last outline, so the passes can't
// be merged.
GVTreeNode* GVObjectFactory::ImportSVGExtrudeFile(const QString& path)
{
    QString name = fileName(path);
    if (QFileInfo(path).suffix().toLower() != kSVGExtensionLower) {
        platform::beep();
        qWarning("Import SVG path to extrude Failed! allPaths is %d, count %d", 0, 0);
        return nullptr;
    }
    std::optional<Array> read = readOutlines(path);
    if (!read || read->empty()) {
        platform::beep();
        // The two numbers tell the cases apart: 0 and 0 for a file that could not be parsed, 1 and
        // 0 for one that parsed but held no outlines.
        qWarning("Import SVG path to extrude Failed! allPaths is %d, count %d", read ? 1 : 0,
                 read ? static_cast<int>(read->size()) : 0);
        alertNoShapes(path);
        return nullptr;
    }
    // Filtering can leave nothing of a file that did have outlines, hence the second test for
    // empty.
    const Array outlines = FilterPaths(*read);
    if (outlines.empty()) {
        alertNoShapes(path);
        return nullptr;
    }

    GVTreeNode* folder = nullptr;
    // A single outline gets no folder and keeps the file's name. With three outlines in "logo.svg"
    // the folder is "logo" and the items are "1", "2" and "3".
    const bool several = outlines.size() > 1;
    if (several)
        folder = MakeImportFolder(name);

    std::vector<GVSprite*> sprites;
    GVTreeNode* lastItem = nullptr;
    // The limits start inside out, so the first solid replaces all four of them.
    float minX = 1e7f, minY = 1e7f, maxX = -1e7f, maxY = -1e7f;
    for (size_t i = 0; i < outlines.size(); ++i) {
        if (several && folder)
            name = QString::number(i + 1);
        // The outline goes in an array of its own, because the cast takes a list of paths and here
        // each sprite is to have just one.
        GVTreeNode* item = AddSingleSVGExtrude(Array{outlines[i]}, name, folder);
        GVSprite* sprite = item ? item->mSpriteOfItem() : nullptr;
        // A skipped outline still uses up its number: if the second of three fails, the items are
        // named "1" and "3".
        if (!sprite)
            continue;
        lastItem = item;
        // The cast may be of another class or null. The offsets are then 0 and the limits are left
        // alone, but the sprite still takes part in the centring.
        const auto* solid = dynamic_cast<const GVGLPathExtrude*>(sprite->mCastOfSprite());
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        const float cx = solid ? solid->GetDeltaX(&x0, &x1) : 0.0f;
        const float cy = solid ? solid->GetDeltaY(&y0, &y1) : 0.0f;
        refreshKeyState(sprite);
        sprite->SetTimeParameter(0, sprite->GetTimeParameter(0) + cx);
        sprite->SetTimeParameter(1, sprite->GetTimeParameter(1) + cy);
        if (solid) {
            minX = std::min(minX, x0);
            maxX = std::max(maxX, x1);
            minY = std::min(minY, y0);
            maxY = std::max(maxY, y1);
        }
        sprites.push_back(sprite);
    }
    if (!sprites.empty()) {
        // The whole drawing is centred on the origin.
        const float centreX = (maxX + minX) / 2.0f;
        // For solids reaching from x 0 to 10 and from 30 to 50, minX is 0 and maxX is 50, so every
        // sprite moves by -25 and their spacing is kept. If no sprite had a solid, the starting
        // limits 1e7 and -1e7 add up to 0 and nothing moves.
        const float centreY = (maxY + minY) / 2.0f;
        for (GVSprite* sprite : sprites) {
            refreshKeyState(sprite);
            sprite->SetTimeParameter(0, sprite->GetTimeParameter(0) - centreX);
            sprite->SetTimeParameter(1, sprite->GetTimeParameter(1) - centreY);
        }
    }
    if (!lastItem && !folder)
        alertNoShapes(path);
    // The folder stands for the whole import when there is one; otherwise the one item does.
    return folder ? folder : lastItem;
}

// Turns each outline into a vertex profile first and then adds one revolved sprite per profile.
// The count that decides on a folder is that of the profiles, not of the outlines, since outlines
// without a usable line are dropped on the way. The same radius goes to all of them.
GVTreeNode* GVObjectFactory::ImportSVGRevolveFile(const QString& path, float radius)
{
    QString name = fileName(path);
    std::optional<Array> read = readOutlines(path);
    if (!read || read->empty()) {
        platform::beep();
        qWarning("Import SVG path to revolve Failed!");
        alertNoShapes(path);
        return nullptr;
    }
    Array outlines = FilterPaths(*read);
    QRectF frame;
    const Array profiles = GetVertexArraysFromPaths(outlines, &frame);
    if (profiles.empty()) {
        alertNoShapes(path);
        return nullptr;
    }
    GVTreeNode* folder = nullptr;
    const bool several = profiles.size() > 1;
    if (several)
        folder = MakeImportFolder(name);
    GVTreeNode* lastItem = nullptr;
    for (size_t i = 0; i < profiles.size(); ++i) {
        if (several && folder)
            name = QString::number(i + 1);
        if (GVTreeNode* item = AddSingleSVGRevolve(profiles[i].toDict(), name, frame, folder, radius))
            lastItem = item;
    }
    return folder ? folder : lastItem;
}

GVTreeNode* GVObjectFactory::AddSingleSVGExtrude(const Array& outlines, const QString& name, GVTreeNode* toParent)
{
    // Without a timeline there is nowhere to put the item. The importers take the null as an
    // outline that gave no sprite.
    if (!mTimeline)
        return nullptr;
    Dict cast;
    cast[QStringLiteral("mShowInternalFaces")] = false;
    cast[ANKeys::gPaths] = outlines;
    // The number 16 and the class name go together as the item's kind and cast; the revolve below
    // pairs 17 with its own class.
    const Dict item = MakeItemDict(16, QStringLiteral("GVGLPathExtrude"), name, CommonChannelBlock(100, 100, 100), cast);
    return mTimeline->AddNewItemWithDict(item, toParent, -1);
}

GVTreeNode* GVObjectFactory::AddSingleSVGRevolve(const Dict& profile, const QString& name, const QRectF& frame,
                                                 GVTreeNode* toParent, float radius)
{
    Q_UNUSED(frame);
    if (!mTimeline)
        return nullptr;
    Dict time = CommonChannelBlock(100, 100, 100);
    // Added on top of the common channels, so a new solid starts with a revolve angle of 360.
    time[QStringLiteral("kTimeParRevolveAngle")] = 360.0f;
    Dict cast;
    cast[QStringLiteral("mShowInternalFaces")] = true;
    cast[QStringLiteral("gPath")] = profile;
    cast[QStringLiteral("mRadius")] = radius;
    const Dict item = MakeItemDict(17, QStringLiteral("GVGLPathRevolve"), name, time, cast);
    return mTimeline->AddNewItemWithDict(item, toParent, -1);
}

// Converts outlines to dictionaries with a list of x and y vertices and a colour string. An
// outline whose path can't be decoded or has too little to draw is left out, so the result can be
// shorter than the input and its indexes need not match.
Array GVObjectFactory::GetVertexArraysFromPaths(const Array& outlines, QRectF* frame)
{
    Array profiles;
    double minX = 1e7, minY = 1e7, maxX = -1e7, maxY = -1e7;
    for (const Value& outline : outlines) {
        // The stroke colour wins over the fill. The fill is tried when the stroke is absent or
        // can't be decoded, and white is used when neither gives a colour.
        std::optional<QColor> color;
        for (const char* key : {"strokeColor", "fillColor"}) {
            if (!color && !outline[key].isNull())
                color = platform::archive::decodeColor(outline[key]);
        }
        const QString colorString = AnimoraAdditions::RGBAString(color ? *color : QColor::fromRgbF(1, 1, 1, 1));
        const std::optional<BezierPath> path = platform::archive::decodeBezierPath(outline[ANKeys::path]);
        if (!path)
            continue;
        // Lines and curves as they are; a move only when a line or curve
        // follows it; no closes: a closed outline becomes an open profile
        // and several subpaths one polyline.
        BezierPath copy;
        const std::vector<BezierPath::Element>& elements = path->elements();
        // Move, line, line, close, move, close comes out as move, line, line: the closes are
        // dropped, and so is the second move, because a close follows it.
        for (size_t i = 0; i < elements.size(); ++i) {
            const BezierPath::Element& e = elements[i];
            if (e.type == BezierPath::LineTo || e.type == BezierPath::CurveTo) {
                std::vector<BezierPath::Element> all = copy.elements();
                all.push_back(e);
                copy.setElements(std::move(all));
            } else if (e.type == BezierPath::MoveTo && i + 1 < elements.size()
                       && elements[i + 1].type != BezierPath::MoveTo && elements[i + 1].type != BezierPath::ClosePath) {
                copy.moveToPoint(e.points[0]);
            }
        }
        // A usable profile needs at least a move and one line or curve. An outline of moves alone
        // ends up with no elements.
        if (copy.elementCount() < 2)
            continue;
        // The vertex loop reads only the first point of each element, which is enough for moves
        // and lines but not for curves, so flattening must come first.
        const BezierPath flat = copy.bezierPathByFlatteningPath(kProfileFlatness);
        if (flat.isEmpty())
            continue;
        Array vertices;
        vertices.reserve(static_cast<size_t>(flat.elementCount()));
        for (const BezierPath::Element& e : flat.elements()) {
            // The value passes through float on purpose of precision: 0.1 is stored as about
            // 0.100000001, and the limits are taken from the same rounded numbers as the vertices.
            const double x = static_cast<float>(e.points[0].x());
            const double y = static_cast<float>(e.points[0].y());
            vertices.emplace_back(Dict{{QStringLiteral("x"), Value(x)}, {QStringLiteral("y"), Value(y)}});
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        profiles.emplace_back(Dict{{QStringLiteral("vertexOfPath"), std::move(vertices)},
                                   {ANKeys::strokeColorString, colorString}});
    }
    // The caller may pass null if it has no use for the frame. With no profiles the frame is
    // empty, so the starting limits never reach the caller.
    if (frame)
        *frame = profiles.empty() ? QRectF() : QRectF(minX, minY, 2.0 * maxX, maxY - minY);
    return profiles;
}
