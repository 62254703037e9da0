// Imports of audio files, sprite files and OBJ and 3DS models.
#include "Classes/Factory/GVObjectFactory.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Factory/ANNewItemSink.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Objects/GVGLObj.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Localization.h"
#include "Platform/OutsideText.h"
#include "Platform/UI/UiServices.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>

#include <string_view>

using platform::Dict;

namespace {

// Sprite files, models and texts larger than this are not read into memory.
constexpr qint64 kMaxImportBytes = qint64(1) << 30;

// A pipe, a socket, a device or a folder chosen in a panel is refused as
// what it is; false when the path was refused.
bool refuseWhatIsNoFile(const QString& path)
{
    platform::FileError failure;
    if (platform::checkRegularFile(path, &failure) || failure.kind != platform::FileError::Kind::NotRegular)
        return false;
    if (ANDocumentHost* host = ANDocumentHost::shared())
        host->AlertUser(platform::localized("The file cannot be added:"), failure.describe(path));
    return true;
}

} // namespace

std::optional<QByteArray> GVObjectFactory::ReadOutsideFile(const QString& path)
{
    platform::FileError failure;
    std::optional<QByteArray> bytes = platform::readRegularFile(path, kMaxImportBytes, &failure);
    if (!bytes)
        qWarning().noquote() << failure.describe(path);
    return bytes;
}

QStringList GVObjectFactory::runImportPanel(const QString& title, const QStringList& extensions, QWidget* accessory)
{
    platform::OpenPanelRequest request;
    request.title = title;
    request.allowedExtensions = extensions;
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    request.accessory = accessory;
    QStringList chosen = platform::UiServices::instance().runOpenPanel(request);
    // Links are followed to the file they name.
    for (QString& path : chosen) {
        const QString target = QFileInfo(path).canonicalFilePath();
        if (!target.isEmpty())
            path = target;
    }
    return chosen;
}

GVTreeNode* GVObjectFactory::AskImportAudioFile()
{
    ANUtilities* util = utilities();
    const QStringList chosen = runImportPanel(platform::localized("Import Audio File"),
                                              util ? util->mAudioExtensionsArray() : QStringList(), nullptr);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return nullptr;
    const QString final = finalPathName(chosen.first());
    if (final.isEmpty())
        return nullptr;
    return NewSong(final);
}

GVTreeNode* GVObjectFactory::PasteSpriteFile(const QByteArray& bytes)
{
    return mTimeline ? mTimeline->PasteSprite(bytes) : nullptr;
}

GVTreeNode* GVObjectFactory::AskImportSpriteFile()
{
    const QStringList chosen = runImportPanel(platform::localized("Import Sprite"),
                                              {QStringLiteral("anmobj"), QStringLiteral("ANMOBJ")}, nullptr);
    if (chosen.isEmpty())
        return nullptr;
    const QString& path = chosen.first();
    if (QFileInfo(path).suffix().toLower() != QLatin1String("anmobj"))
        return nullptr;
    if (refuseWhatIsNoFile(path))
        return nullptr;
    const std::optional<QByteArray> bytes = ReadOutsideFile(path);
    if (!bytes)
        return nullptr;
    return PasteSpriteFile(*bytes);
}

GVTreeNode* GVObjectFactory::AskImportOBJFile()
{
    // The radius field is shown as the revolve import shows it; a model
    // does not use it.
    revolveRadius()->setValue(0.0);
    const QStringList chosen = runImportPanel(platform::localized("Import OBJ model file"),
                                              {QStringLiteral("obj"), QStringLiteral("OBJ")}, revolveAccessoryView());
    if (chosen.isEmpty())
        return nullptr;
    return ImportObjFile(chosen.first());
}

GVTreeNode* GVObjectFactory::AskImport3DSFile()
{
    revolveRadius()->setValue(0.0);
    const QStringList chosen = runImportPanel(platform::localized("Import 3DS model file"),
                                              {QStringLiteral("3ds"), QStringLiteral("3DS")}, revolveAccessoryView());
    if (chosen.isEmpty())
        return nullptr;
    return Import3DSFile(chosen.first());
}

std::optional<Dict> GVObjectFactory::MakeObjItemDict(const QString& path, Refusal* refusal) const
{
    const auto refuse = [refusal](const QString& title, const QString& message) {
        qWarning().noquote() << QStringLiteral("Import OBJ:") << message;
        if (refusal)
            *refusal = {title, message};
        return std::nullopt;
    };
    platform::FileError failure;
    std::optional<QByteArray> bytes = platform::readRegularFile(path, kMaxImportBytes, &failure);
    if (!bytes)
        return refuse(platform::localized("The file cannot be added:"), failure.describe(path));
    const auto cannotRead = [&](const QString& why) {
        return refuse(platform::localized("Cannot read the model"),
                      QStringLiteral("cannot read the model \"%1\": %2").arg(QFileInfo(path).fileName(), why));
    };
    // A text saved as UTF-16 or UTF-32 is read as the UTF-8 it holds (the
    // parse reads bytes); a UTF-8 byte-order mark would hide the first line.
    if (platform::byteOrderMarkEncoding(*bytes))
        bytes = platform::decodeOutsideText(*bytes).toUtf8();
    if (bytes->isEmpty())
        return cannotRead(QStringLiteral("the file is empty"));
    // Comments and names, which the import does not read, may be in any
    // encoding; the lines whose numbers it reads must be ASCII.
    const std::string_view text(bytes->constData(), static_cast<size_t>(bytes->size()));
    if (const size_t line = GVGLObj::LineNotAscii(text))
        return cannotRead(QStringLiteral("line %1 holds characters that are not ASCII").arg(line));
    // A text that gives no mesh would make an object that shows nothing.
    GVGLObj::Mesh mesh;
    switch (GVGLObj::ParseObjText(text, mesh)) {
    case GVGLObj::ParseStatus::Built:
        break;
    case GVGLObj::ParseStatus::Malformed:
        return cannotRead(QStringLiteral("line %1 is not a point, normal, texture coordinate, face or group "
                                         "as a model text writes one")
                              .arg(mesh.malformedLine));
    case GVGLObj::ParseStatus::TooLarge:
        return cannotRead(QStringLiteral("it has more points or faces than a model here may have"));
    case GVGLObj::ParseStatus::NotAscii: // found above with its line
        return cannotRead(QStringLiteral("it holds characters that are not ASCII among its numbers"));
    case GVGLObj::ParseStatus::TooFewPoints:
        if (bytes->contains('\0'))
            return cannotRead(QStringLiteral("it is not a text (it holds NUL bytes)"));
        if (mesh.filePoints == 0 && mesh.filePolygons == 0)
            return cannotRead(QStringLiteral("it holds no points and no faces"));
        if (mesh.filePolygons == 0)
            return cannotRead(QStringLiteral("it holds %1 points but no faces").arg(mesh.filePoints));
        return cannotRead(QStringLiteral("it holds fewer than three points"));
    }
    // The text is kept byte for byte (one character a byte); the object
    // reads the bytes.
    const Dict cast{{QStringLiteral("mShowInternalFaces"), false},
                    {QStringLiteral("g3DString"), QString::fromLatin1(*bytes)},
                    {QStringLiteral("objData"), *bytes}};
    return MakeItemDict(24, QStringLiteral("GVGLObj"), QFileInfo(path).completeBaseName(),
                        CommonChannelBlock(100, 100, 100), cast);
}

Dict GVObjectFactory::Make3DSItemDict(const QString& path) const
{
    const Dict cast{{QStringLiteral("mShowInternalFaces"), true}, {QStringLiteral("the3DSFilePath"), path}};
    return MakeItemDict(25, QStringLiteral("GVGL3DS"), QFileInfo(path).completeBaseName(),
                        CommonChannelBlock(100, 100, 100), cast);
}

GVTreeNode* GVObjectFactory::ImportObjFile(const QString& path)
{
    if (!mTimeline)
        return nullptr;
    if (refuseWhatIsNoFile(path))
        return nullptr;
    Refusal refusal;
    const std::optional<Dict> item = MakeObjItemDict(path, &refusal);
    if (!item) {
        if (ANDocumentHost* host = ANDocumentHost::shared())
            host->AlertUser(refusal.title, refusal.message);
        return nullptr;
    }
    return mTimeline->AddNewDataToSelection(*item);
}

GVTreeNode* GVObjectFactory::Import3DSFile(const QString& path)
{
    if (!mTimeline || path.isEmpty())
        return nullptr;
    GVTreeNode* item = mTimeline->AddNewDataToSelection(Make3DSItemDict(path));
    // A model that cannot be read gives an item without a mesh that keeps
    // the file's name, as in a document; the user is told why.
    GVSprite* sprite = item ? item->mSpriteOfItem() : nullptr;
    if (const auto* model = sprite ? dynamic_cast<const GVGL3DS*>(sprite->mCastOfSprite()) : nullptr;
        model && !model->LoadError().isEmpty()) {
        if (ANDocumentHost* host = ANDocumentHost::shared())
            host->AlertUser(platform::localized("Cannot read the model"), model->LoadError());
    }
    return item;
}
