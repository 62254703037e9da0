/*
 * Keeps the program's preferences in one dictionary, m_mPrefDict, and brings media files into the
 * document's folder. InitVariables takes its helpers from the main object, then loads the
 * dictionary from the player's settings or from the preferences file, the latter completed with
 * defaults. The window's values are read from and applied to that dictionary, while the selection
 * colour and wireframe width also live in two globals that can run ahead of it until applied.
 * SavePreferences puts the dictionary back into the file under kTopKey. GetFinalPathName reaches
 * the document through hooks, which fall back on the main object's current document.
 */
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVDownload.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANNotificationNames.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/FileOperations.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVUtilities.h"
#include "Platform/Archive.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/InputCodes.h"
#include "Platform/Localization.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"
#include "Platform/Resources.h"
#include "Platform/Tags.h"
#include "Platform/NumericConversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <pwd.h>
#include <unistd.h>

using platform::Dict;
using platform::Value;

float gSelectionColor[4] = {1.0f, 0.5f, 0.0f, 1.0f};
float gWireframeLineWidth = 0.5f;

// The whole of m_mPrefDict sits under this one key of the file, so other top-level entries can
// share the file with it.
const QString GVPreferences::kTopKey = QStringLiteral("AnimoraPreferences");

namespace {

// What a stored value must be for its readers to use it.
enum class Kind { Number, String, Data, Date, Dictionary };

bool isOfKind(const Value& v, Kind kind)
{
    switch (kind) {
    case Kind::Number:
        return v.isNumber();
    case Kind::String:
        return v.isString();
    case Kind::Data:
        return v.isData();
    case Kind::Date:
        return v.isDate();
    case Kind::Dictionary:
        return v.isDict();
    }
    // The switch has no default label, so a compiler can warn when a Kind is added without a case;
    // this return only serves a value outside the enum.
    return false;
}

// Stores the default when the key is missing, and also when the stored
// value is of a type its readers cannot use. Answers whether it wrote.
bool fill(Dict& dict, const QString& key, Kind kind, const Value& def)
{
    const auto it = dict.find(key);
    if (it != dict.end() && isOfKind(it->second, kind))
        return false;
    // A missing key is normal and stays silent; only an entry of the wrong type is worth a
    // warning, because the user's value is about to be replaced.
    if (it != dict.end())
        qWarning("Preferences: \"%s\" has an unusable value, using its default", qPrintable(key));
    dict[key] = def;
    return true;
}

QString colorString(GVUtilities& util, float r, float g, float b, float a)
{
    const float c[4] = {r, g, b, a};
    return util.GetColorStringFromFloat(c);
}

// The default motion-blur weight curve: a symmetric bell from 25 up to 200
// at the middle sub-frame and back, over the editor's 0-400 range.
QByteArray defaultMotionBlurArchive()
{
    // curveToPoint takes the end point first, then the two control points. The second half mirrors
    // the first about x = 200: control x 125 becomes 275 and 175 becomes 225, so a change to one
    // half needs its mirror in the other. Each control point shares the y of its end of the
    // segment, which makes the curve flat at 25 and at 200.
    platform::BezierPath curve;
    curve.moveToPoint(QPointF(0, 25));
    curve.curveToPoint(QPointF(200, 200), QPointF(175, 25), QPointF(125, 200));
    curve.curveToPoint(QPointF(400, 25), QPointF(275, 200), QPointF(225, 25));
    curve.setLineWidth(1.0);
    curve.setFlatness(1.0);
    return platform::archive::archivedDataWithRootObject(platform::archive::encodeBezierPath(curve));
}

} // namespace

GVPreferences::GVPreferences() : GVPreferences(nullptr) {}

GVPreferences::GVPreferences(ANDocumentHost* mainObj)
    : m_mMainObj(mainObj), mUpdateListAddress(QStringLiteral(ANIMORA_UPDATE_LIST_URL))
{
}

GVPreferences::~GVPreferences() = default;

// The query takes precedence over the host's own flags. It has to be set before the preferences
// are read to have a say in the Option test of ReadPreferencesAnimora.
void GVPreferences::setModifierFlagsQuery(std::function<unsigned()> query)
{
    mModifierFlags = std::move(query);
}

// Asks the query first, then the main object, then the shared host. With none of them the answer
// is 0, no key held, and the preferences file is read as usual.
unsigned GVPreferences::currentModifierFlags() const
{
    if (mModifierFlags)
        return mModifierFlags();
    const ANDocumentHost* host = m_mMainObj ? m_mMainObj : ANDocumentHost::shared();
    return host ? host->currentModifierFlags() : 0u;
}

// Without a host to show the message it goes to the log, so a failure still leaves a trace.
void GVPreferences::alert(const QString& title, const QString& message) const
{
    ANDocumentHost* host = m_mMainObj ? m_mMainObj : ANDocumentHost::shared();
    if (host)
        host->AlertUser(title, message);
    else
        qWarning().noquote() << title << message;
}

// The main object's utilities win once InitVariables has fetched them. Until then, or with no main
// object, an own instance is made on first need and kept, so a reference obtained before
// InitVariables may name a different object from one obtained after it.
GVUtilities& GVPreferences::utilities()
{
    if (m_mGVUtilObj)
        return *m_mGVUtilObj;
    if (!mOwnUtilities)
        mOwnUtilities = std::make_unique<GVUtilities>();
    return *mOwnUtilities;
}

void GVPreferences::InitVariables()
{
    // The helpers are fetched before ReadPreferences because FillDefaults formats colours through
    // utilities(), which would otherwise make an instance of its own.
    if (m_mMainObj) {
        m_mInspectorObj = m_mMainObj->mInspectorObj();
        m_mGVUtilObj = m_mMainObj->mGVUtilObj();
        m_mBeziersObj = platform::isPlayer() ? nullptr : m_mMainObj->mBeziersObj();
    }
    m_mLatestVersionStringToDownload.clear();
    ReadPreferences();
    VerifyIsTimeToCheckForUpdates();
}


// ---------------------------------------------------------------------------
// Reading

void GVPreferences::ReadPreferences()
{
    // mHasPrefDict tells whether a reader supplied a dictionary. The player's reader leaves it
    // false on each of its failures, which sends control on to the preferences file. A dictionary
    // from the player's settings is used as it stands, without a pass through FillDefaults.
    m_mPrefDict.clear();
    mHasPrefDict = false;
    if (!platform::playerSettingsPath().isEmpty())
        ReadPreferencesPlayer();
    if (!mHasPrefDict)
        ReadPreferencesAnimora();
}

void GVPreferences::ReadPreferencesPlayer()
{
    if (!platform::isPlayer())
        return;
    const QString path = platform::playerSettingsPath();
    if (path.isEmpty())
        return;
    QString error;
    const std::optional<Value> file = platform::plist::readFile(path, &error);
    // An unreadable file and one whose top value is not a dictionary end alike, with mHasPrefDict
    // still false; only a reported error is logged.
    if (!file || !file->isDict()) {
        if (!error.isEmpty())
            qWarning("ReadPreferencesPlayer: %s", qPrintable(error));
        return;
    }
    const Value& prefDict = (*file)[ANKeys::prefDict];
    // Anything but a dictionary there is as good as no entry.
    if (!prefDict.isDict())
        return;
    m_mPrefDict = prefDict.toDict();
    mHasPrefDict = true;
}

void GVPreferences::ReadPreferencesAnimora()
{
    m_mPrefDict.clear();
    mHasPrefDict = false;

    // Option held at launch: every preference takes its default (the file
    // stays untouched until the next save).
    const bool optionHeld = (currentModifierFlags() & platform::input::AlternateKeyMask) != 0;
    if (!optionHeld) {
        QString error;
        const std::optional<Value> file = platform::plist::readFile(platform::paths::preferencesFile(), &error);
        if (file && file->isDict()) {
            const Value& stored = (*file)[kTopKey];
            // A dictionary of another version is dropped whole, not converted: m_mPrefDict stays
            // empty and FillDefaults then supplies the entries.
            if (stored.isDict() && stored[QStringLiteral("preferencesVersion")].intValue() == kPreferencesVersion)
                m_mPrefDict = stored.toDict();
        }
    }
    // Set even when nothing was read, since the defaults alone make a usable dictionary.
    mHasPrefDict = true;
    FillDefaults();
}

// Works entry by entry: fill leaves a usable value alone, so one bad entry costs the user that
// entry and not the rest.
void GVPreferences::FillDefaults()
{
    Dict& d = m_mPrefDict;
    const bool player = platform::isPlayer();
    GVUtilities& util = utilities();
    auto key = [](const char* k) { return QString::fromLatin1(k); };

    // Assigned without a test, because ReadPreferencesAnimora passes on either an empty dictionary
    // or one that already has this version.
    d[key("preferencesVersion")] = kPreferencesVersion;
    fill(d, key("preferencesSelectedTabViewIndex"), Kind::Number, 0);
    fill(d, key("genScrollSpriteDuringPlayback"), Kind::Number, false);
    // fill answers true when it wrote the default, and the global then gets the same four numbers
    // so that both agree.
    if (fill(d, key("genSelectionColorStr"), Kind::String, colorString(util, 1.0f, 0.5f, 0.0f, 1.0f))) {
        gSelectionColor[0] = 1.0f;
        gSelectionColor[1] = 0.5f;
        gSelectionColor[2] = 0.0f;
        gSelectionColor[3] = 1.0f;
    }
    // The default is the global's present value, 0.5 at the start. The next line reads back
    // whatever the dictionary ended up with: a stored 2.0 makes the global 2, a missing key leaves
    // it at 0.5.
    fill(d, key("genWireframeLineWidth"), Kind::Number, static_cast<double>(gWireframeLineWidth));
    gWireframeLineWidth = d[key("genWireframeLineWidth")].floatValue();
    fill(d, key("genUseRemoteControl"), Kind::Number, 0);
    fill(d, key("importFileMode"), Kind::Number, 0);
    fill(d, key("expSave2DTextAsImage"), Kind::Number, false);
    fill(d, key("expSaveQuickLookPreview"), Kind::Number, true);
    fill(d, key("stageWindowOneWindow"), Kind::Number, true);
    fill(d, key("gShowCameraIcon"), Kind::Number, false);
    fill(d, key("spritesSplitViewHeight"), Kind::Number, 240.0);
    fill(d, key("inspectorSplitViewWidth"), Kind::Number, 252.0);
    fill(d, key("stageWindow4Views"), Kind::Number, false);

    const QString stageSize = AnimoraAdditions::StringFromSize(QSizeF(1024, 640));
    // A false answer means a string was already stored, and only then does its content need
    // checking. A size such as 0 by 640, with a side that comes out as zero, is replaced by 1024
    // by 640.
    if (!fill(d, key("gCurrDocStageSize"), Kind::String, stageSize)) {
        const QSizeF size = AnimoraAdditions::SizeFromString(d[key("gCurrDocStageSize")].toString());
        if (platform::clampToInt(size.width()) == 0 || platform::clampToInt(size.height()) == 0)
            d[key("gCurrDocStageSize")] = stageSize;
    }
    fill(d, key("mStageTVOn"), Kind::Number, false);
    fill(d, key("gStageTVSafeAreaSize"), Kind::String, AnimoraAdditions::StringFromSize(QSizeF(514, 386)));
    fill(d, key("inspectorWindowOpen"), Kind::Number, true);
    fill(d, key("inspectorSelectedTabViewTag"), Kind::Number, 1);
    fill(d, key("antialiasOn"), Kind::Number, true);
    fill(d, key("antialiasSamples"), Kind::Number, 2);
    fill(d, key("masterVolume"), Kind::Number, 255.0);
    fill(d, key("animateMediaOn"), Kind::Number, true);
    fill(d, key("browserScanFolder"), Kind::String, platform::paths::homeFolder());
    for (const char* k : {"LockSizeX", "LockSizeY", "LockSizeZ", "LockSizeCamera", "LockPathControlPoints"})
        fill(d, key(k), Kind::Number, true);
    fill(d, key("showAnchorPoint"), Kind::Number, false);
    fill(d, key("showCenterPoint"), Kind::Number, false);
    fill(d, key("showPathLinkPoint"), Kind::Number, true);
    fill(d, key("spritesWindowOpen"), Kind::Number, true);
    fill(d, key("spritesLeftSplitViewWidth"), Kind::Number, 180.0);
    fill(d, key("genSpritesRulerUnits"), Kind::Number, 0);
    fill(d, key("beziersLeftSplitViewWidth"), Kind::Number, 220.0);
    fill(d, key("beziersBackgroundColor"), Kind::String, colorString(util, 0.2f, 0.2f, 0.2f, 1.0f));
    fill(d, key("beziersSmallGridColor"), Kind::String, colorString(util, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f));
    fill(d, key("beziersBigGridColor"), Kind::String, colorString(util, 0.5f, 0.5f, 0.5f, 1.0f));

    for (const char* k : {"exportMovieWidth", "exportFrameWidth"})
        fill(d, key(k), Kind::Number, 512);
    for (const char* k : {"exportMovieHeight", "exportFrameHeight"})
        fill(d, key(k), Kind::Number, 320);
    for (const char* k : {"exportMovieWhichFrames", "exportFrameWhichFrames"})
        fill(d, key(k), Kind::Number, 1);
    for (const char* k : {"exportMovieFromFrame", "exportFrameFromFrame"})
        fill(d, key(k), Kind::Number, 0);
    for (const char* k : {"exportMovieToFrame", "exportFrameToFrame"})
        fill(d, key(k), Kind::Number, 800);
    for (const char* k : {"exportMovieFPS", "exportFrameFPS"})
        fill(d, key(k), Kind::Number, 60.0);
    // The player exports nothing and has no motion-blur settings.
    if (!player) {
        for (const char* k : {"exportMovieMotionBlurFrames", "exportFrameMotionBlurFrames"})
            fill(d, key(k), Kind::Number, 8);
        // The curve is built and archived only if at least one of the two entries needs it. fill
        // then tests each key again, so a usable movie curve survives when only the frame curve is
        // missing.
        const bool movieMissing = !isOfKind(platform::dictGet(d, key("exportMovieMotionBlurBezier")), Kind::Data);
        const bool frameMissing = !isOfKind(platform::dictGet(d, key("exportFrameMotionBlurBezier")), Kind::Data);
        if (movieMissing || frameMissing) {
            const QByteArray archive = defaultMotionBlurArchive();
            fill(d, key("exportMovieMotionBlurBezier"), Kind::Data, archive);
            fill(d, key("exportFrameMotionBlurBezier"), Kind::Data, archive);
        }
    }
    fill(d, key("exportFrameFormat"), Kind::String, "JPG");
    // Stored values under these four keys are dropped, so they do not travel on from the file into
    // the dictionary.
    for (const char* k :
         {"exportMovieCompressionCodec", "exportMovieSpatialQuality", "exportMovieKeyFrameRate", "exportMovieDataRate"})
        d.erase(key(k));

    // This must come before the block below, which dereferences mutableDict() without a test: fill
    // makes sure that a dictionary is there. The block edits it in place, so the grid defaults
    // land in m_mPrefDict itself and not in a copy.
    fill(d, key("gridDict"), Kind::Dictionary, Dict());
    {
        Dict& grid = *d[key("gridDict")].mutableDict();
        fill(grid, key("gridXOn"), Kind::Number, true);
        fill(grid, key("gridYOn"), Kind::Number, false);
        fill(grid, key("gridZOn"), Kind::Number, false);
        for (const char* k : {"gridXSteps", "gridYSteps", "gridZSteps"})
            fill(grid, key(k), Kind::Number, 25);
        for (const char* k : {"gridXSize", "gridYSize", "gridZSize"})
            fill(grid, key(k), Kind::Number, 50);
        for (const char* k :
             {"gridXPositive", "gridYPositive", "gridZPositive", "gridXNegative", "gridYNegative", "gridZNegative"})
            fill(grid, key(k), Kind::Number, true);
    }

    fill(d, key("m2DTextEditorWindowTransparency"), Kind::Number, 0.05);
    // The fallback is the program's own modification date. If that cannot be found either, the key
    // is erased rather than left with an unusable value, and UpdatesLastCheckDateString then
    // answers an empty string.
    if (!isOfKind(platform::dictGet(d, key("updatesLastCheckDate")), Kind::Date)) {
        const QDateTime date = applicationModificationDate();
        if (date.isValid())
            fill(d, key("updatesLastCheckDate"), Kind::Date, date);
        else
            d.erase(key("updatesLastCheckDate"));
    }
    fill(d, key("updatesFrequency"), Kind::Number, 0);
    fill(d, key("metadataOn"), Kind::Number, false);
    // Only the type is tested here: a stored dictionary that lacks some of the default keys is
    // kept as it is.
    fill(d, key("metadata"), Kind::Dictionary, GetDefaultMetadata());
}

QDateTime GVPreferences::applicationModificationDate()
{
    // The application folder when the program runs from one, else the
    // executable itself.
    QString path = platform::applicationFolderPath();
    // applicationFilePath needs an application object. Without one the path stays empty and the
    // answer is an invalid date, which FillDefaults checks for.
    if (path.isEmpty() && QCoreApplication::instance())
        path = QCoreApplication::applicationFilePath();
    if (path.isEmpty())
        return QDateTime();
    const QFileInfo info(path);
    if (!info.exists())
        return QDateTime();
    // Whole seconds, as the preferences file keeps dates.
    return QDateTime::fromSecsSinceEpoch(info.lastModified().toSecsSinceEpoch());
}

Dict GVPreferences::GetDefaultMetadata()
{
    QString authors;
    // getpwuid gives null for a user without an account entry, and authors then stays empty. Its
    // result lives in storage that a later call may overwrite, so the text is copied into a
    // QString at once. A field of "Full Name,Room 5" yields "Full Name".
    if (const passwd* pw = getpwuid(getuid())) {
        // The full name is the first comma-separated field of the GECOS
        // entry; the login name stands in when it is empty.
        if (pw->pw_gecos)
            authors = QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
        if (authors.isEmpty() && pw->pw_name)
            authors = QString::fromLocal8Bit(pw->pw_name);
    }
    Dict metadata;
    metadata[ANKeys::authors] = authors;
    for (const char* k : {"company", "city", "state", "country", "contacts", "phone", "email", "title",
                          "description", "comment", "keywords", "copyright", "rights"})
        metadata[QString::fromLatin1(k)] = QString(QLatin1String(""));
    return metadata;
}

// ---------------------------------------------------------------------------
// Saving

bool GVPreferences::SavePreferences()
{
    // The player does not write preferences, so for it the answer is false, as it is for a failed
    // write.
    if (platform::isPlayer())
        return false;

    // ReadPreferencesAnimora accepts the entry only with this number, so it has to be in place
    // before the dictionary is written.
    m_mPrefDict[QStringLiteral("preferencesVersion")] = kPreferencesVersion;
    m_mPrefDict[QStringLiteral("lastVersionRun")] = kPreferencesVersion;

    // The gatherers add their state before the comparison with the file, so a change in that state
    // alone is enough to cause a write.
    for (const StateGatherer& gather : mStateGatherers) {
        if (gather)
            gather(m_mPrefDict);
    }

    const QString path = platform::paths::preferencesFile();
    // The present file is the starting point, so that top-level entries beside kTopKey survive the
    // save.
    Dict top;
    {
        QString error;
        const std::optional<Value> file = platform::plist::readFile(path, &error);
        if (file && file->isDict())
            top = file->toDict();
    }
    // A file that does not hold our key is not ours to keep entries of,
    // except the export's compression settings, which may be written first.
    if (top.find(kTopKey) == top.end()) {
        // From a file without kTopKey that holds the compression settings and one other entry,
        // only the compression settings are carried over.
        const auto compression = top.find(QStringLiteral("CompressionDialogSettings"));
        Dict kept;
        if (compression != top.end())
            kept.insert(*compression);
        top = std::move(kept);
    }
    // Saved on many commands, mostly unchanged: a file already holding
    // them is left alone (a write waits for the disk to take it, long
    // while the system writes much else).
    Value prefs(m_mPrefDict);
    if (platform::dictGet(top, kTopKey) == prefs)
        return true;
    // Moved only now, because the comparison above still needed the value.
    top[kTopKey] = std::move(prefs);

    // mkpath also succeeds when the folder is already there, so the first save and later ones take
    // the same route.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!platform::plist::writeFile(path, Value(std::move(top)), &error)) {
        qWarning("SavePreferences: cannot write %s: %s", qPrintable(path), qPrintable(error));
        return false;
    }
    // File managers watch the folder themselves; nothing to announce.
    return true;
}

// ---------------------------------------------------------------------------
// Menu

bool GVPreferences::ValidateMenuItemTag(int tag) const
{
    // These two items are disabled while an export runs; other tags are enabled at any time.
    if (tag == kMenuItemPreferences || tag == kMenuItemQuit)
        return !ExportRunning();
    return true;
}

bool GVPreferences::validateMenuItem(const QObject* item) const
{
    // A null item counts as disabled and its tag is not asked for.
    return item && ValidateMenuItemTag(platform::tag(item));
}

// ---------------------------------------------------------------------------
// Preferences window

int GVPreferences::SelectedTabIndex(int tabCount) const
{
    // Brings the stored index into range: with 3 tabs, 5 becomes 2 and -1 becomes 0. With no tabs
    // the answer is also 0, so a caller must not use it as an index without checking the count.
    if (tabCount <= 0)
        return 0;
    const int index = platform::dictGet(m_mPrefDict, ANKeys::preferencesSelectedTabViewIndex).intValue();
    if (index >= tabCount)
        return tabCount - 1;
    return index < 0 ? 0 : index;
}

GVPreferences::WindowValues GVPreferences::GetWindowValues() const
{
    // The spelled-out return type passes on the reference from dictGet; without it the lambda
    // would return a copy of each Value.
    const auto get = [this](const char* k) -> const Value& {
        return platform::dictGet(m_mPrefDict, QString::fromLatin1(k));
    };
    WindowValues v;
    v.scrollSpriteDuringPlayback = get("genScrollSpriteDuringPlayback").boolValue();
    v.spritesRulerUnits = get("genSpritesRulerUnits").intValue();
    // The colour and the width come from the dictionary and not from the globals, which may hold a
    // choice that has not been applied yet.
    v.selectionColor = AnimoraAdditions::RGBAColorFromString(get("genSelectionColorStr").toString());
    v.wireframeLineWidth = get("genWireframeLineWidth").doubleValue();
    v.expSave2DTextAsImage = get("expSave2DTextAsImage").boolValue();
    v.expSaveQuickLookPreview = get("expSaveQuickLookPreview").boolValue();
    v.metadataOn = get("metadataOn").boolValue();
    v.updatesFrequency = get("updatesFrequency").intValue();
    return v;
}

QString GVPreferences::UpdatesLastCheckDateString() const
{
    // No usable date gives an empty string. Otherwise the date is shown in local time with a
    // two-digit year: 9 March 2024 becomes 03/09/24.
    const Value& date = platform::dictGet(m_mPrefDict, ANKeys::updatesLastCheckDate);
    if (!date.isDate() || !date.toDate().isValid())
        return QString();
    return date.toDate().toLocalTime().toString(QStringLiteral("MM/dd/yy"));
}

void GVPreferences::ChooseSelectionColor(const QColor& color)
{
    // Only the global changes, so the choice is provisional: PreferencesApply stores it with tag 1
    // and restores the old colour with another tag. toRgb comes first because a QColor may be held
    // in another model, such as HSV.
    AnimoraAdditions::SetFloat4(color.toRgb(), gSelectionColor);
}

void GVPreferences::ChooseWireframeLineWidth(double value)
{
    // Provisional in the same way as the colour, until PreferencesApply keeps or undoes it.
    gWireframeLineWidth = static_cast<float>(value);
}

// Tag 1 commits the values and any other tag goes back to the stored colour and width. The
// dictionary changes in memory only; this method does not write the file itself.
void GVPreferences::PreferencesApply(int tag, const WindowValues& values)
{
    if (platform::isPlayer())
        return;
    Dict& d = m_mPrefDict;
    if (tag == 1) {
        d[ANKeys::genScrollSpriteDuringPlayback] = values.scrollSpriteDuringPlayback;
        d[ANKeys::genSpritesRulerUnits] = values.spritesRulerUnits;
        if (mSetSpriteRulerUnits)
            mSetSpriteRulerUnits(values.spritesRulerUnits);
        // The colour is taken from the global and not from values.selectionColor, so
        // ChooseSelectionColor has to be called before a commit.
        d[QStringLiteral("genSelectionColorStr")] = utilities().GetColorStringFromFloat(gSelectionColor);
        // The width passes through float first, so the dictionary holds just what the global
        // holds: 0.1 is stored as about 0.1000000015.
        gWireframeLineWidth = static_cast<float>(values.wireframeLineWidth);
        d[QStringLiteral("genWireframeLineWidth")] = static_cast<double>(gWireframeLineWidth);
        // 0 is the mode in which GetFinalPathName copies files into the document's folder; with
        // another number it returns the path unchanged.
        d[QStringLiteral("importFileMode")] = 0;
        d[QStringLiteral("expSave2DTextAsImage")] = values.expSave2DTextAsImage;
        d[ANKeys::expSaveQuickLookPreview] = values.expSaveQuickLookPreview;
        d[ANKeys::metadataOn] = values.metadataOn;
        d[QStringLiteral("updatesFrequency")] = values.updatesFrequency;
    } else {
        // The type tests leave a global as it is when the dictionary has no usable entry for it.
        const Value& color = platform::dictGet(d, QStringLiteral("genSelectionColorStr"));
        if (color.isString())
            AnimoraAdditions::SetFloat4(color.toString(), gSelectionColor);
        const Value& width = platform::dictGet(d, QStringLiteral("genWireframeLineWidth"));
        if (width.isNumber())
            gWireframeLineWidth = width.floatValue();
    }
    // Posted on both routes, since going back changes the globals as well.
    platform::NotificationCenter::defaultCenter().postNotificationName(ANNotificationNames::PreferencesChanged);
}

void GVPreferences::OpenPreferencesWindow(QObject* sender)
{
    if (mWindowHandlers.open)
        mWindowHandlers.open(sender);
}

void GVPreferences::PreferencesApply(QObject* sender)
{
    if (mWindowHandlers.apply) {
        mWindowHandlers.apply(sender);
        return;
    }
    // With no window handler the values come from the dictionary, except for the width, which
    // comes from the global so that a width chosen through ChooseWireframeLineWidth is what gets
    // committed.
    WindowValues values = GetWindowValues();
    values.wireframeLineWidth = static_cast<double>(gWireframeLineWidth);
    PreferencesApply(platform::tag(sender) == 1 ? 1 : 0, values);
}

// ---------------------------------------------------------------------------
// Bringing media into the document folder

GVPreferences::DocumentHooks GVPreferences::EffectiveDocumentHooks() const
{
    // The fallbacks are filled into a copy, so mDocumentHooks keeps only what was set explicitly.
    // With no main object hooks may stay empty, which is why GetFinalPathName tests each one
    // before calling it.
    DocumentHooks hooks = mDocumentHooks;
    ANDocumentHost* main = m_mMainObj;
    if (!main)
        return hooks;
    // What no one set is asked of the main object and its document at the
    // time of the call: the document may change between imports.
    if (!hooks.documentFolder)
        hooks.documentFolder = [main]() { return main->DocumentFolder(); };
    // Takes the accessor of one of the document's name lists and returns a function that appends a
    // name unless the list has it already. main and list are captured by value because the
    // returned function outlives this call; with no document open it does nothing.
    auto addTo = [main](QStringList& (GVGLManager::*list)()) {
        return [main, list](const QString& name) {
            if (GVGLManager* doc = main->mDocObj()) {
                QStringList& names = (doc->*list)();
                if (!names.contains(name))
                    names.append(name);
            }
        };
    };
    if (!hooks.addMediaFileImportedByAnimora)
        hooks.addMediaFileImportedByAnimora = addTo(&GVGLManager::mAllMediaFilesImportedByAnimora);
    if (!hooks.addMediaFileImportedManuallyByAnimora)
        hooks.addMediaFileImportedManuallyByAnimora = addTo(&GVGLManager::mAllMediaFilesImportedManuallyByAnimora);
    // Images may be registered under their full path or under the name
    // the document refers to them by; either counts.
    if (!hooks.isImageFileInUse) {
        hooks.isImageFileInUse = [main](const QString& path) {
            GVGLManager* doc = main->mDocObj();
            return doc && (doc->IsImageFileInUse(path) || doc->IsImageFileInUse(QFileInfo(path).fileName()));
        };
    }
    if (!hooks.reloadTexture) {
        hooks.reloadTexture = [main](const QString& path) {
            GVGLManager* doc = main->mDocObj();
            if (!doc)
                return;
            // Reloads under the key the image is registered by: the full path if that is in use,
            // else the bare file name.
            if (doc->IsImageFileInUse(path))
                doc->ReloadTexture(path);
            else
                doc->ReloadTexture(QFileInfo(path).fileName());
        };
    }
    return hooks;
}

// Answers what the document should call the file: the bare name once it is in the document's
// folder, the unchanged path when nothing is to be copied, or an empty string for an empty path or
// after a failure the user was told about. The steps run from cheap tests to file changes, so an
// early return leaves the folder untouched.
QString GVPreferences::GetFinalPathName(const QString& path)
{
    if (path.isEmpty())
        return QString();
    if (platform::dictGet(m_mPrefDict, QStringLiteral("importFileMode")).intValue() != 0)
        return path;
    const DocumentHooks hooks = EffectiveDocumentHooks();
    const QString folder = hooks.documentFolder ? hooks.documentFolder() : QString();
    // A document without a folder has nowhere to copy to, so it refers to the file where it is.
    if (folder.isEmpty())
        return path;

    const QString name = QFileInfo(path).fileName();
    // fileName() is empty for a path that ends in a slash, and there would be no name to copy to.
    if (name.isEmpty())
        return path;
    const QString destination = QDir(folder).filePath(name);
    // The file is already in place. cleanPath compares text only, folding "." and ".." and doubled
    // slashes, and does not follow links.
    if (QDir::cleanPath(path) == QDir::cleanPath(destination))
        return name;

    auto addImported = [&hooks](const QString& n) {
        if (hooks.addMediaFileImportedByAnimora)
            hooks.addMediaFileImportedByAnimora(n);
    };

    // Only a regular file's bytes are copied in: copying a named pipe
    // blocks until a writer comes, a device's never ends.
    platform::FileError failure;
    // Only the not-regular case stops the import here; other failures are left to the steps below.
    if (!platform::checkRegularFile(path, &failure) && failure.kind == platform::FileError::Kind::NotRegular) {
        alert(platform::localized("The file cannot be added:"), failure.describe(path));
        return QString();
    }
    // The copy reads the file a link names, again only as a regular file.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist, and the given path then stands
    // in. The destination keeps the link's own name: a link b.png to a.png brings in the bytes of
    // a.png as b.png.
    const QString source = resolved.isEmpty() ? path : resolved;

    QString result = name;
    if (!QFileInfo::exists(destination)) {
        if (!fileops::copyItem(source, destination)) {
            alert(platform::localized("Cannot copy the file to:"), destination);
            return QString();
        }
        // A file new to the folder goes on both lists, while one that matches or replaces an
        // existing file goes only on the first.
        addImported(name);
        if (hooks.addMediaFileImportedManuallyByAnimora)
            hooks.addMediaFileImportedManuallyByAnimora(name);
    } else if (AnimoraAdditions::IsEqualToFile(path, destination)) {
        // The same contents are there already, so nothing is copied and no texture needs
        // reloading.
        addImported(name);
        return name;
    } else {
        // Copy beside the old file first, so a failed copy leaves the
        // document's file in place.
        auto replaceFailed = [this, &destination]() {
            alert(platform::localized("Cannot replace the file:"), destination);
            return QString();
        };
        // FindUniqueNameInFolder rewrites this path in place. A result equal to destination is
        // refused, because the copy would then go onto the very file that must survive a failure.
        QString temporary = destination;
        GVUtilities& util = utilities();
        if (!util.FindUniqueNameInFolder(&temporary) || temporary == destination)
            return replaceFailed();
        if (!fileops::copyItem(source, temporary))
            return replaceFailed();
        // The old file goes only once the new bytes are complete beside it. If it cannot be
        // removed, the temporary copy is deleted and the folder is as it was.
        if (!QFile::remove(destination)) {
            QFile::remove(temporary);
            return replaceFailed();
        }
        // The old file is gone by now, so a failed rename does not fail the import: the copy stays
        // under its unique name, and that name is what gets listed and returned.
        if (!util.RenameItem(temporary, name))
            result = QFileInfo(temporary).fileName();
        addImported(result);
    }

    // Reached after a new copy or a replacement. An image in use under this name may still show
    // the earlier contents, so its texture is loaded again.
    if (hooks.isImageFileInUse && hooks.isImageFileInUse(destination)
        && hooks.reloadTexture)
        hooks.reloadTexture(destination);
    return result;
}
