/*
 * Builds the accessory view of the export save panel for a movie or for pictures, fills it from
 * the preferences, checks what was typed and turns it into the ExportSettings of one export. The
 * export kind is fixed at construction and decides which set of widgets exists, so shared helpers
 * either take the widgets as arguments or pick them by kind. Preferences are read first, the save
 * panel then runs the checks, and GetOutlets collects the result and writes it back to the
 * preferences. Movies take their rate from the compression settings, pictures from a pop-up. A
 * rate of exactly 60 exports without motion blur, whatever the blur pop-up holds.
 */
#include "Classes/ExportMovie/ANExportSettingsPanel.h"

#include "Classes/ExportMovie/ANExportEditMotionBlur.h"
#include "Classes/ExportMovie/GVExportMovieField.h"
#include "Classes/ExportMovie/GVSavePanel.h"
#include "Platform/Localization.h"
#include "Platform/NumericConversion.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Paths.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <iterator>

using platform::Dict;
using platform::Value;

namespace {

// The timeline's own rate: frame numbers in the fields count at this rate, so dividing by it gives
// seconds, and an export at exactly this rate gets no blur sub-frames.
constexpr double kAnimationFPS = 60.0;

// The texts must be spelled as QString::number writes the value, because
// ExportPictureReadPreferences finds the stored rate by text: 29.97 gives "29.97", and an entry
// written "30.0" would never match. 60 must stay last, since a stored rate not in the list selects
// the last entry.
const char* const kPictureRates[] = {"1", "5", "8", "10", "12", "15", "23.98", "24", "25", "29.97", "30", "50", "59.94", "60"};

// The picture formats of the Format pop-up, in its order: its tag, title
// (also what the preferences keep), the files' extension and the type the
// picture writer knows the format by (ANExportExporterToPict).
struct PictureFormat {
    // Kept as the pop-up's item data and handed to GetExtension, so it need not equal the row's
    // position.
    int tag;
    const char* title;
    const char* extension;
    uint32_t type;
};
// The order matters as well as the tags: ExportPictureReadPreferences falls back to index 2, the
// JPG row. The row with kFallbackPictureTag must stay, because GetExtension dereferences it
// without testing for a miss.
const PictureFormat kPictureFormats[] = {
    {0, "BMP", ".bmp", platform::fourCharCode("BMPf")}, {1, "GIF", ".gif", platform::fourCharCode("GIFf")},
    {2, "JPG", ".jpg", platform::fourCharCode("JPEG")}, {3, "PNG", ".png", platform::fourCharCode("PNGf")},
    {4, "TIFF", ".tif", platform::fourCharCode("TIFF")},
};
// A tag no row has is TIFF's.
constexpr int kFallbackPictureTag = 4;

// Reads a stored number and gives the fallback when there is no dictionary, the key is missing, or
// the value is not a number, is infinite or is NaN. Callers therefore always clamp a finite
// double, provided their fallback is finite.
double number(const Dict* d, const QString& key, double fallback, bool* found = nullptr)
{
    const Value& v = d ? platform::dictGet(*d, key) : Value::null();
    if (found)
        *found = v.isNumber();
    // The finite test comes on top of the type test because an infinite or NaN value still counts
    // as a number, and no range check further on is written for it.
    return v.isNumber() && std::isfinite(v.doubleValue()) ? v.doubleValue() : fallback;
}

// The tag becomes the button's id in the group. The same ids are stored under "WhichFrames" and
// tested everywhere here: 0 is the current frame (pictures only), 1 all frames, 2 the range in the
// fields. Renumbering them would change the meaning of stored preferences.
QRadioButton* addRadio(QButtonGroup* group, QWidget* parent, const QString& title, int tag)
{
    auto* b = new QRadioButton(title, parent);
    b->setObjectName(QStringLiteral("radio%1").arg(tag));
    group->addButton(b, tag);
    return b;
}

// Looks the item up by its data, not its text. A tag that no item has leaves the selection as it
// was.
void selectByTag(QComboBox* popUp, int tag)
{
    const int i = popUp->findData(tag);
    if (i >= 0)
        popUp->setCurrentIndex(i);
}

} // namespace

// Any kind other than 1 is taken as 0, a movie, so the rest of the class can test for 0 and treat
// everything else as pictures.
ANExportSettingsPanel::ANExportSettingsPanel(int exportKind, ANExportPanelContext context)
    : m_mExportKind(exportKind == 1 ? 1 : 0), mContext(std::move(context))
{
    // Only the view of this kind is built. Code that touches the widgets of one kind must run for
    // that kind only, or test the view first as setCompression does.
    if (m_mExportKind == 0)
        BuildMovieView();
    else
        BuildPictureView();
    // Gives the panel a usable curve, with weights to match, before any preferences are read.
    setMMotionBlurBezier(MBBezier::DefaultMBBezier());
}

ANExportSettingsPanel::~ANExportSettingsPanel() = default;

QWidget* ANExportSettingsPanel::accessoryView() const
{
    return m_mExportKind == 0 ? exportMovieAccessoryView : exportPictureAccessoryView;
}

// The prefix of this kind's preference keys: "exportMovie" and "Width" make "exportMovieWidth".
// Pictures use "exportFrame", although their widgets are named "exportPicture".
QString ANExportSettingsPanel::stem() const
{
    return m_mExportKind == 0 ? QStringLiteral("exportMovie") : QStringLiteral("exportFrame");
}

// Text and item data are the same number, so callers select and read by data. The range 1 to 256
// is the one the blur count is clamped to elsewhere in this class; a wider clamp would allow
// counts that selectByTag cannot find.
void ANExportSettingsPanel::PopulateMotionBlurPopUp(QComboBox* popUp)
{
    popUp->clear();
    for (int i = 1; i <= 256; ++i)
        popUp->addItem(QString::number(i), i);
}

// ---------------------------------------------------------------------------
// The views

void ANExportSettingsPanel::BuildMovieView()
{
    // The panel owns the root widget through mOwnedView, while Qt's parent links own everything
    // created inside it. The raw outlet pointers are valid only as long as that root lives.
    mOwnedView = std::make_unique<QWidget>();
    QWidget* v = exportMovieAccessoryView = mOwnedView.get();
    v->setObjectName(QStringLiteral("exportMovieAccessoryView"));
    auto* grid = new QGridLayout(v);
    int row = 0;

    exportMovieCompressionCodecField = new QLabel(v);
    exportMovieCompressionCodecField->setObjectName(QStringLiteral("exportMovieCompressionCodecField"));
    exportMovieCompressionQualityField = new QLabel(v);
    exportMovieCompressionQualityField->setObjectName(QStringLiteral("exportMovieCompressionQualityField"));
    exportMovieCompressionSettingsBtn = new QPushButton(platform::localized("Settings..."), v);
    exportMovieCompressionSettingsBtn->setObjectName(QStringLiteral("exportMovieCompressionSettingsBtn"));
    // The view is the connection's context object, so the lambda, which captures the panel, is
    // disconnected when the view is destroyed. The other connections in both views are made the
    // same way.
    QObject::connect(exportMovieCompressionSettingsBtn, &QPushButton::clicked, v, [this] { EditQTSettings(); });
    grid->addWidget(new QLabel(platform::localized("Compression:"), v), row, 0);
    grid->addWidget(exportMovieCompressionCodecField, row, 1);
    grid->addWidget(new QLabel(platform::localized("Quality:"), v), row, 2);
    grid->addWidget(exportMovieCompressionQualityField, row, 3);
    // The last widget of a grid row advances the row counter. A widget added to a row later has to
    // come before this one, or take over the increment.
    grid->addWidget(exportMovieCompressionSettingsBtn, row++, 4);

    exportMovieAllOrFromRadio = new QButtonGroup(v);
    grid->addWidget(addRadio(exportMovieAllOrFromRadio, v, platform::localized("All frames"), 1), row++, 0, 1, 2);
    grid->addWidget(addRadio(exportMovieAllOrFromRadio, v, platform::localized("From:"), 2), row, 0);
    // The first argument tells the fields apart: 0 width, 1 height, 2 from and 3 to here, and the
    // same numbers plus 100 in the picture view.
    exportMovieFromField = new GVExportMovieField(2, this, v);
    exportMovieFromField->setObjectName(QStringLiteral("exportMovieFromField"));
    exportMovieToField = new GVExportMovieField(3, this, v);
    exportMovieToField->setObjectName(QStringLiteral("exportMovieToField"));
    grid->addWidget(exportMovieFromField, row, 1);
    grid->addWidget(new QLabel(platform::localized("to:"), v), row, 2);
    grid->addWidget(exportMovieToField, row++, 3);
    // idClicked comes only from a click, not from setChecked. Code that checks a button itself
    // must therefore call ExportMovieChooseRadio afterwards, as ExportMovieSetOutlets does.
    QObject::connect(exportMovieAllOrFromRadio, &QButtonGroup::idClicked, v, [this](int id) { ExportMovieChooseRadio(id); });
    exportMovieDurationLabel = new QLabel(v);
    exportMovieDurationLabel->setObjectName(QStringLiteral("exportMovieDurationLabel"));
    grid->addWidget(exportMovieDurationLabel, row++, 0, 1, 4);

    exportMovieFramesPerSecondField = new QLineEdit(v);
    exportMovieFramesPerSecondField->setObjectName(QStringLiteral("exportMovieFramesPerSecondField"));
    // The rate is chosen in the compression settings.
    exportMovieFramesPerSecondField->setReadOnly(true);
    grid->addWidget(new QLabel(platform::localized("Frames per second:"), v), row, 0);
    grid->addWidget(exportMovieFramesPerSecondField, row++, 1);

    exportMovieMotionBlurFramesPopUp = new QComboBox(v);
    exportMovieMotionBlurFramesPopUp->setObjectName(QStringLiteral("exportMovieMotionBlurFramesPopUp"));
    PopulateMotionBlurPopUp(exportMovieMotionBlurFramesPopUp);
    exportMovieMotionBlurEditBtn = new QPushButton(platform::localized("Edit..."), v);
    exportMovieMotionBlurEditBtn->setObjectName(QStringLiteral("exportMovieMotionBlurEditBtn"));
    grid->addWidget(new QLabel(platform::localized("Motion blur frames:"), v), row, 0);
    grid->addWidget(exportMovieMotionBlurFramesPopUp, row, 1);
    grid->addWidget(exportMovieMotionBlurEditBtn, row++, 2);
    QObject::connect(exportMovieMotionBlurEditBtn, &QPushButton::clicked, v, [this] { EditMotionBlur(); });

    exportMovieWidthField = new GVExportMovieField(0, this, v);
    exportMovieWidthField->setObjectName(QStringLiteral("exportMovieWidthField"));
    exportMovieHeightField = new GVExportMovieField(1, this, v);
    exportMovieHeightField->setObjectName(QStringLiteral("exportMovieHeightField"));
    exportMovieKeepProportionsCheckBox = new QCheckBox(platform::localized("Keep proportions"), v);
    exportMovieKeepProportionsCheckBox->setObjectName(QStringLiteral("exportMovieKeepProportionsCheckBox"));
    // Passing the width field makes the width the side that stays, and the height follows it. When
    // the box is switched off the same call runs, but ApplyProportions returns without a change.
    QObject::connect(exportMovieKeepProportionsCheckBox, &QCheckBox::toggled, v,
                     [this] { ExportMovieSetFrameSizeValueFromField(exportMovieWidthField); });
    grid->addWidget(new QLabel(platform::localized("Width:"), v), row, 0);
    grid->addWidget(exportMovieWidthField, row, 1);
    grid->addWidget(new QLabel(platform::localized("Height:"), v), row, 2);
    grid->addWidget(exportMovieHeightField, row, 3);
    grid->addWidget(exportMovieKeepProportionsCheckBox, row++, 4);
}

void ANExportSettingsPanel::BuildPictureView()
{
    mOwnedView = std::make_unique<QWidget>();
    QWidget* v = exportPictureAccessoryView = mOwnedView.get();
    v->setObjectName(QStringLiteral("exportPictureAccessoryView"));
    auto* grid = new QGridLayout(v);
    int row = 0;

    // Unlike the movie's group, this one has an id 0, the frame under the play head.
    exportPictureAllOrFromRadio = new QButtonGroup(v);
    grid->addWidget(addRadio(exportPictureAllOrFromRadio, v, platform::localized("Current frame"), 0), row++, 0, 1, 2);
    grid->addWidget(addRadio(exportPictureAllOrFromRadio, v, platform::localized("All frames"), 1), row++, 0, 1, 2);
    grid->addWidget(addRadio(exportPictureAllOrFromRadio, v, platform::localized("From:"), 2), row, 0);
    exportPictureFromField = new GVExportMovieField(102, this, v);
    exportPictureFromField->setObjectName(QStringLiteral("exportPictureFromField"));
    exportPictureToField = new GVExportMovieField(103, this, v);
    exportPictureToField->setObjectName(QStringLiteral("exportPictureToField"));
    grid->addWidget(exportPictureFromField, row, 1);
    grid->addWidget(new QLabel(platform::localized("to:"), v), row, 2);
    grid->addWidget(exportPictureToField, row++, 3);
    QObject::connect(exportPictureAllOrFromRadio, &QButtonGroup::idClicked, v, [this](int id) { ExportPictureChooseRadio(id); });
    exportPictureTotFramesField = new QLabel(v);
    exportPictureTotFramesField->setObjectName(QStringLiteral("exportPictureTotFramesField"));
    grid->addWidget(exportPictureTotFramesField, row++, 0, 1, 4);

    exportPictureFramesPerSecondPopUp = new QComboBox(v);
    exportPictureFramesPerSecondPopUp->setObjectName(QStringLiteral("exportPictureFramesPerSecondPopUp"));
    for (const char* rate : kPictureRates)
        exportPictureFramesPerSecondPopUp->addItem(QLatin1String(rate));
    // activated reports only the user's choice, not setCurrentIndex, so
    // ExportPictureReadPreferences calls the handler itself after it has selected the stored rate.
    QObject::connect(exportPictureFramesPerSecondPopUp, &QComboBox::activated, v,
                     [this] { ExportPictureChooseFramesPerSecondPopUp(); });
    grid->addWidget(new QLabel(platform::localized("Frames per second:"), v), row, 0);
    grid->addWidget(exportPictureFramesPerSecondPopUp, row++, 1);

    exportPictureMotionBlurFramesPopUp = new QComboBox(v);
    exportPictureMotionBlurFramesPopUp->setObjectName(QStringLiteral("exportPictureMotionBlurFramesPopUp"));
    PopulateMotionBlurPopUp(exportPictureMotionBlurFramesPopUp);
    exportPictureMotionBlurEditBtn = new QPushButton(platform::localized("Edit..."), v);
    exportPictureMotionBlurEditBtn->setObjectName(QStringLiteral("exportPictureMotionBlurEditBtn"));
    grid->addWidget(new QLabel(platform::localized("Motion blur frames:"), v), row, 0);
    grid->addWidget(exportPictureMotionBlurFramesPopUp, row, 1);
    grid->addWidget(exportPictureMotionBlurEditBtn, row++, 2);
    QObject::connect(exportPictureMotionBlurEditBtn, &QPushButton::clicked, v, [this] { EditMotionBlur(); });

    exportPictureWidthField = new GVExportMovieField(100, this, v);
    exportPictureWidthField->setObjectName(QStringLiteral("exportPictureWidthField"));
    exportPictureHeightField = new GVExportMovieField(101, this, v);
    exportPictureHeightField->setObjectName(QStringLiteral("exportPictureHeightField"));
    exportPictureKeepProportionsCheckBox = new QCheckBox(platform::localized("Keep proportions"), v);
    exportPictureKeepProportionsCheckBox->setObjectName(QStringLiteral("exportPictureKeepProportionsCheckBox"));
    QObject::connect(exportPictureKeepProportionsCheckBox, &QCheckBox::toggled, v,
                     [this] { ExportPictureSetFrameSizeValueFromField(exportPictureWidthField); });
    grid->addWidget(new QLabel(platform::localized("Width:"), v), row, 0);
    grid->addWidget(exportPictureWidthField, row, 1);
    grid->addWidget(new QLabel(platform::localized("Height:"), v), row, 2);
    grid->addWidget(exportPictureHeightField, row, 3);
    grid->addWidget(exportPictureKeepProportionsCheckBox, row++, 4);

    exportPictureFileNameTypePopUp = new QComboBox(v);
    exportPictureFileNameTypePopUp->setObjectName(QStringLiteral("exportPictureFileNameTypePopUp"));
    // The data 8 is not a digit count but a marker: GetOutlets replaces it by the number of digits
    // in the last frame's number. A fixed count of 8 could not be added without changing the
    // marker.
    exportPictureFileNameTypePopUp->addItem(platform::localized("Name 0, 1, ... (as many digits as the last frame)"), 8);
    // The items show the padding itself: 3 digits appear as "Name000", with 3 as the item's data.
    for (int digits = 1; digits <= 6; ++digits)
        exportPictureFileNameTypePopUp->addItem(QStringLiteral("Name%1").arg(QString(digits, u'0')), digits);
    exportPicturePopUpFormat = new QComboBox(v);
    exportPicturePopUpFormat->setObjectName(QStringLiteral("exportPicturePopUpFormat"));
    for (const PictureFormat& f : kPictureFormats)
        exportPicturePopUpFormat->addItem(QLatin1String(f.title), f.tag);
    grid->addWidget(new QLabel(platform::localized("File names:"), v), row, 0);
    grid->addWidget(exportPictureFileNameTypePopUp, row, 1);
    grid->addWidget(new QLabel(platform::localized("Format:"), v), row, 2);
    grid->addWidget(exportPicturePopUpFormat, row++, 3);
}

// ---------------------------------------------------------------------------
// Preferences

void ANExportSettingsPanel::ReadCommonPreferences(const QString& s, GVExportMovieField* width,
                                                  GVExportMovieField* height, QButtonGroup* radio, QComboBox* blurPopUp)
{
    // Fills the widgets and values both kinds share, with keys made from the prefix `s`. The From
    // and To fields are not written here: the range goes into mTempFromFrame and mTempToFrame, and
    // the ChooseRadio method of the kind puts it into the fields.
    const Dict* prefs = mContext.prefs;
    // Stored numbers are clamped as doubles: a cast of one past the int
    // range would be undefined.
    mInputRenderSize = QSize(platform::clampToInt(mContext.stageSize.width()),
                             platform::clampToInt(mContext.stageSize.height()));
    width->setIntValue(platform::clampToInt(number(prefs, s + QStringLiteral("Width"), 512)));
    height->setIntValue(platform::clampToInt(number(prefs, s + QStringLiteral("Height"), 320)));
    // An id the group does not have, such as 0 for a movie, falls back to all frames. setChecked
    // emits no idClicked, so the fields are still to be brought in line by the caller.
    if (QAbstractButton* b = radio->button(platform::clampToInt(number(prefs, s + QStringLiteral("WhichFrames"), 1))))
        b->setChecked(true);
    else
        radio->button(1)->setChecked(true);

    const int endTime = std::max(0, mContext.endTime);
    bool fromFound = false, toFound = false;
    // With nothing stored, the range runs from the play head to the end of the timeline.
    const double fromRead = number(prefs, s + QStringLiteral("FromFrame"), mContext.playHead, &fromFound);
    const double toRead = number(prefs, s + QStringLiteral("ToFrame"), endTime, &toFound);
    // Only the clamped value is kept; the test for a negative start further down needs fromRead,
    // because the sign is gone here.
    mTempFromFrame = std::max(0, platform::clampToInt(fromRead));
    mTempToFrame = platform::clampToInt(toRead);
    // A range stored for a longer document is cut at this one's end: with an end of 600, a stored
    // 100 to 900 becomes 100 to 600.
    if (mTempToFrame < 0 || mTempToFrame > endTime)
        mTempToFrame = endTime;
    // A range that still makes no sense is replaced as a whole instead of being repaired at one
    // end. With an end of 600, a stored 700 to 900 first becomes 700 to 600 and then 0 to 600; a
    // stored -5 to 200 also becomes 0 to 600.
    if (fromRead < 0 || toRead < 0 || mTempFromFrame > mTempToFrame || mTempFromFrame > endTime) {
        mTempFromFrame = 0;
        mTempToFrame = endTime;
    }

    const int blur = platform::clampToInt(number(prefs, s + QStringLiteral("MotionBlurFrames"), 8), 1, 256);
    selectByTag(blurPopUp, blur);
    // Must be set before the curve at the end of this method, because setMMotionBlurBezier works
    // out one set of weights for the count it finds here.
    m_mMotionBlurFrames = blur;

    const QString curveKey = s + QStringLiteral("MotionBlurBezier");
    const Value& stored = prefs ? platform::dictGet(*prefs, curveKey) : Value::null();
    // Stored data that cannot be read as a curve is treated like a missing entry: both give the
    // default curve and a warning in the log.
    std::optional<MBBezier> curve = stored.isData() ? MBBezier::fromArchive(stored.toData()) : std::nullopt;
    if (!curve) {
        qWarning("%s", qPrintable(QStringLiteral("Can't find the %1 preferences object.").arg(curveKey)));
        curve = MBBezier::DefaultMBBezier();
    }
    setMMotionBlurBezier(*curve);
}

// Loads the values but leaves the codec, quality, rate and range widgets alone;
// ExportMovieSetOutlets shows them afterwards. The rate has to be read before
// InitDefaultComponent, which passes it on and may replace it.
void ANExportSettingsPanel::ExportMovieReadPreferences()
{
    ReadCommonPreferences(QStringLiteral("exportMovie"), exportMovieWidthField, exportMovieHeightField,
                          exportMovieAllOrFromRadio, exportMovieMotionBlurFramesPopUp);
    // Rates beyond any codec's table are refused by the panel's check.
    m_mExportFPS = float(std::clamp(number(mContext.prefs, QStringLiteral("exportMovieFPS"), 60.0), -1e6, 1e6));
    InitDefaultComponent();
}

bool ANExportSettingsPanel::InitDefaultComponent()
{
    // The compression settings have the last word on the rate.
    const std::optional<ANCompressionSettings> stored =
        ANCompressionSettings::ReadFromPreferences(m_mExportFPS, mContext.compressionPreferencesPath);
    // Without stored compression settings the defaults are made for the rate just read from the
    // preferences, so that rate survives; with stored ones their own rate wins.
    mCompression = stored ? *stored : ANCompressionSettings::defaults(m_mExportFPS);
    // The panel works with a single quality: the temporal one always follows the spatial one, and
    // the quality field shows it. setCompression keeps the same rule.
    mCompression.temporalQuality = mCompression.spatialQuality;
    m_mExportFPS = float(mCompression.framesPerSecond());
    // Written back at once, so the stored settings agree with what the panel now uses, including
    // defaults made here and the matched quality.
    mCompression.SaveToPreferences(mContext.compressionPreferencesPath);
    return true;
}

// Reads the shared values first, then selects rate and format, and only then runs the handlers
// that a user's choice would have triggered. The file count needs the rate, the radio choice and
// the frame fields, so it is final only after ExportPictureChooseRadio.
void ANExportSettingsPanel::ExportPictureReadPreferences()
{
    ReadCommonPreferences(QStringLiteral("exportFrame"), exportPictureWidthField, exportPictureHeightField,
                          exportPictureAllOrFromRadio, exportPictureMotionBlurFramesPopUp);
    const double rate = number(mContext.prefs, QStringLiteral("exportFrameFPS"), 60.0);
    // The stored rate is found by its text: 23.98 becomes "23.98" and matches, while 20 is not in
    // the list and selects the last entry, 60.
    const int rateIndex = exportPictureFramesPerSecondPopUp->findText(QString::number(rate));
    exportPictureFramesPerSecondPopUp->setCurrentIndex(rateIndex >= 0 ? rateIndex
                                                                      : exportPictureFramesPerSecondPopUp->count() - 1);
    const Value& format = mContext.prefs ? platform::dictGet(*mContext.prefs, QStringLiteral("exportFrameFormat"))
                                         : Value::null();
    const int formatIndex = exportPicturePopUpFormat->findText(format.toString());
    // An unknown or missing format selects JPG, the third row of kPictureFormats.
    exportPicturePopUpFormat->setCurrentIndex(formatIndex >= 0 ? formatIndex : 2);
    ExportPictureChooseFramesPerSecondPopUp();
    ExportPictureChooseRadio(exportPictureAllOrFromRadio->checkedId());
    if (exportPictureKeepProportionsCheckBox->isChecked())
        ExportPictureSetFrameSizeValueFromField(exportPictureWidthField);
}

// Brings the movie widgets in line with the values read before, so it belongs after
// ExportMovieReadPreferences. The call for the radio choice also fills the range fields and the
// duration, which setChecked alone does not do.
void ANExportSettingsPanel::ExportMovieSetOutlets()
{
    exportMovieCompressionCodecField->setText(ANCompressionSettings::GetCodecNameFromTag(mCompression.codecType));
    exportMovieCompressionQualityField->setText(ANCompressionSettings::GetQualityName(mCompression.temporalQuality));
    ExportMovieChooseRadio(exportMovieAllOrFromRadio->checkedId());
    // Six significant digits hide the float's rounding: 29.97 held as a float is about 29.9699993
    // and still shows as "29.97".
    exportMovieFramesPerSecondField->setText(QString::number(double(m_mExportFPS), 'g', 6));
    UpdateBlurControls(m_mExportFPS);
    selectByTag(exportMovieMotionBlurFramesPopUp, m_mMotionBlurFrames);
    if (exportMovieKeepProportionsCheckBox->isChecked())
        ExportMovieSetFrameSizeValueFromField(exportMovieWidthField);
}

// Takes over new compression settings and the rate they carry, and refreshes the movie widgets
// that depend on them. It does not store them; EditQTSettings does that after a confirmed dialog.
void ANExportSettingsPanel::setCompression(const ANCompressionSettings& settings)
{
    mCompression = settings;
    mCompression.temporalQuality = mCompression.spatialQuality;
    m_mExportFPS = float(mCompression.framesPerSecond());
    // A picture panel has no movie widgets, so there only the values change.
    if (exportMovieAccessoryView) {
        exportMovieCompressionCodecField->setText(ANCompressionSettings::GetCodecNameFromTag(mCompression.codecType));
        exportMovieCompressionQualityField->setText(ANCompressionSettings::GetQualityName(mCompression.temporalQuality));
        exportMovieFramesPerSecondField->setText(QString::number(double(m_mExportFPS), 'g', 6));
        UpdateBlurControls(m_mExportFPS);
    }
}

void ANExportSettingsPanel::EditQTSettings()
{
    ANCompressionDialog dialog(mCompression, exportMovieAccessoryView);
    // A runner set in mRunCompressionDialog takes the place of the modal dialog and must return a
    // QDialog result code.
    const int result = mRunCompressionDialog ? mRunCompressionDialog(&dialog)
                                             : platform::UiServices::instance().runModal(&dialog);
    if (result != QDialog::Accepted)
        return;
    // The settings go through setCompression before they are saved, so the stored copy has the
    // matched quality.
    setCompression(dialog.settings());
    mCompression.SaveToPreferences(mContext.compressionPreferencesPath);
}

// ---------------------------------------------------------------------------
// Edits

void ANExportSettingsPanel::UpdateBlurControls(double rate)
{
    // An exact comparison is meant: 59.94 is a different rate and keeps its blur, while 60 exports
    // every timeline frame as it is. GetOutlets makes the same test when it sets the count to 1.
    const bool on = rate != kAnimationFPS;
    QComboBox* popUp = m_mExportKind == 0 ? exportMovieMotionBlurFramesPopUp : exportPictureMotionBlurFramesPopUp;
    QPushButton* edit = m_mExportKind == 0 ? exportMovieMotionBlurEditBtn : exportPictureMotionBlurEditBtn;
    popUp->setEnabled(on);
    // The editor needs the context's motionBlurFrames object to show anything from the timeline,
    // so without one the button stays off even at rates that allow blur.
    edit->setEnabled(on && mContext.motionBlurFrames);
}

// The fields always show the range that will be exported, also when they are disabled. All frames
// overwrites them with 0 and the end time, which is why the user's own range is kept apart in
// mTempFromFrame and mTempToFrame and comes back with the From choice.
void ANExportSettingsPanel::ExportMovieChooseRadio(int tag)
{
    const bool range = tag == 2;
    exportMovieFromField->setEnabled(range);
    exportMovieToField->setEnabled(range);
    if (range) {
        exportMovieFromField->setIntValue(mTempFromFrame);
        exportMovieToField->setIntValue(mTempToFrame);
        exportMovieFromField->selectAll();
    } else {
        exportMovieFromField->setIntValue(0);
        exportMovieToField->setIntValue(mContext.endTime);
    }
    // Comes last because the label is worked out from the two fields set above.
    ExportMovieSetDurationLabel();
}

void ANExportSettingsPanel::ExportPictureChooseRadio(int tag)
{
    if (tag == 2) {
        exportPictureFromField->setIntValue(mTempFromFrame);
        exportPictureToField->setIntValue(mTempToFrame);
        exportPictureFromField->selectAll();
    } else if (tag == 1) {
        exportPictureFromField->setIntValue(0);
        exportPictureToField->setIntValue(mContext.endTime);
    } else {
        // The current frame is a range of one: both fields show the play head.
        exportPictureFromField->setIntValue(mContext.playHead);
        exportPictureToField->setIntValue(mContext.playHead);
    }
    // The count reads the two fields and the group's checked id, not `tag`, so the button must
    // already be checked and the fields filled.
    ExportPictureSetTotFramesField();
    exportPictureFromField->setEnabled(tag == 2);
    exportPictureToField->setEnabled(tag == 2);
    exportPictureFramesPerSecondPopUp->setEnabled(true);
}

double ANExportSettingsPanel::PictureRate() const
{
    return exportPictureFramesPerSecondPopUp->currentText().toDouble();
}

void ANExportSettingsPanel::ExportPictureChooseFramesPerSecondPopUp()
{
    UpdateBlurControls(PictureRate());
    ExportPictureSetTotFramesField();
}

void ANExportSettingsPanel::ExportMovieSetDurationLabel()
{
    // The length is the plain difference of the two frame numbers: 0 to 60 is exactly one second.
    const double d = double(exportMovieToField->intValue() - exportMovieFromField->intValue()) / kAnimationFPS;
    const double whole = std::trunc(d);
    // Each part is cut to a whole number first, because the format would round it: 0 to 3750 is
    // 62.5 seconds, giving 1 minute, 2 seconds and 50 hundredths, "01:02.50". Unrounded, 62.5 / 60
    // is harmless, but 119 seconds would show 2 minutes instead of 1.
    const QString text = QString::asprintf("%02.0f:%02.0f.%02.0f", std::trunc(d / 60.0), std::fmod(whole, 60.0),
                                           std::trunc((d - whole) * 100.0));
    exportMovieDurationLabel->setText(platform::localized("Duration: %1 mm:ss").arg(text));
}

void ANExportSettingsPanel::ExportPictureSetTotFramesField()
{
    int files = 0;
    if (exportPictureAllOrFromRadio->checkedId() == 0) {
        // The frame under the play head is one picture whatever the rate.
        files = 1;
    } else {
        // The range's seconds times the rate.
        files = ExportFilesToExportCount(exportPictureFromField->intValue(), exportPictureToField->intValue(),
                                       PictureRate());
    }
    exportPictureTotFramesField->setText(platform::localized("Files to export: %1").arg(files));
}

void ANExportSettingsPanel::ApplyProportions(GVExportMovieField* changed, GVExportMovieField* width,
                                             GVExportMovieField* height, bool on)
{
    if (!on)
        return;
    const double w = mInputRenderSize.width();
    const double h = mInputRenderSize.height();
    // A stage with a side of 0 has no proportions to keep.
    if (!(w > 0) || !(h > 0))
        return;
    // The side just edited is kept and the other follows the stage's proportions. With a stage of
    // 1024 by 512, a height of 300 gives a width of 600, and a width of 600 gives a height of 300.
    // Anything but the height field counts as a change of width.
    if (changed == height)
        width->setIntValue(platform::clampToInt(w / h * height->intValue()));
    else
        height->setIntValue(platform::clampToInt(h / w * width->intValue()));
}

void ANExportSettingsPanel::ExportMovieSetFrameSizeValueFromField(GVExportMovieField* field)
{
    ApplyProportions(field, exportMovieWidthField, exportMovieHeightField,
                     exportMovieKeepProportionsCheckBox->isChecked());
}

void ANExportSettingsPanel::ExportPictureSetFrameSizeValueFromField(GVExportMovieField* field)
{
    ApplyProportions(field, exportPictureWidthField, exportPictureHeightField,
                     exportPictureKeepProportionsCheckBox->isChecked());
}

// ---------------------------------------------------------------------------
// Checks

void ANExportSettingsPanel::Alert(const QString& title, const QString& message)
{
    platform::beep();
    platform::runAlert(title, message, {platform::localized("OK")});
}

// Stops at the first problem, shows one alert for it and returns false; true means sizes, range
// and rate are all usable. The only field it ever changes is the end of the range.
bool ANExportSettingsPanel::CheckCommon(GVExportMovieField* width, GVExportMovieField* height,
                                        GVExportMovieField* from, GVExportMovieField* to, bool rangeFromFields,
                                        double rate)
{
    // Sizes travel as 16-bit values: a side past 32767 would wrap.
    if (width->intValue() <= 0 || width->intValue() > kMaxOutputSide) {
        Alert(platform::localized("Set Width:"), platform::localized("Please insert a width value greater than zero."));
        return false;
    }
    if (height->intValue() <= 0 || height->intValue() > kMaxOutputSide) {
        Alert(platform::localized("Set Height:"), platform::localized("Please insert a hight value greater than zero."));
        return false;
    }
    if (rangeFromFields) {
        if (from->intValue() < 0) {
            Alert(platform::localized("Frame range:"), platform::localized("Please insert a valid frame range."));
            return false;
        }
        if (to->intValue() > mContext.endTime) {
            // The field is corrected before the alert, so the user finds the last valid frame in
            // it. The answer is still false: the changed range has to be confirmed by another
            // attempt.
            to->setIntValue(mContext.endTime);
            Alert(platform::localized("Frame range:"),
                  platform::localized("Frame range exceeds the total time. Please insert a valid frame range."));
            return false;
        }
        if (to->intValue() < from->intValue()) {
            Alert(platform::localized("Frame range:"), platform::localized("Please insert a valid frame range."));
            return false;
        }
    }
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // as well.
    if (!(rate >= 1.0)) {
        Alert(platform::localized("Frames per second:"), platform::localized("Please insert a valid FPS value."));
        return false;
    }
    return true;
}

bool ANExportSettingsPanel::ExportMovieCheckUserInput()
{
    return CheckCommon(exportMovieWidthField, exportMovieHeightField, exportMovieFromField, exportMovieToField,
                       true, m_mExportFPS);
}

// Adds to the shared checks that at least one file would be written. The current frame skips the
// calculation and counts as one file at any rate, just as in the label.
bool ANExportSettingsPanel::ExportPictureCheckUserInput()
{
    if (!CheckCommon(exportPictureWidthField, exportPictureHeightField, exportPictureFromField, exportPictureToField,
                     true, PictureRate()))
        return false;
    ExportPictureSetTotFramesField();
    const bool one = exportPictureAllOrFromRadio->checkedId() == 0;
    const int files = one ? 1
                          : ExportFilesToExportCount(exportPictureFromField->intValue(),
                                                   exportPictureToField->intValue(), PictureRate());
    if (files <= 0) {
        Alert(platform::localized("Files to export:"), platform::localized("Cannot export 0 files."));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The save panel

platform::SavePanelRequest ANExportSettingsPanel::MakeSavePanelRequest()
{
    // The request's callbacks hold a pointer to this panel, and its accessory is the panel's own
    // view, so the request must not be used after the panel is gone.
    platform::SavePanelRequest r;
    const Value& folder = mContext.prefs ? platform::dictGet(*mContext.prefs, stem() + QStringLiteral("LastFolderChosen"))
                                         : Value::null();
    // A remembered folder that has since been removed, or a path that now names a file, is passed
    // over in favour of the desktop.
    r.directory = folder.isString() && QFileInfo(folder.toString()).isDir() ? folder.toString()
                                                                            : platform::paths::desktopFolder();
    const QString base = mContext.documentName;
    if (m_mExportKind == 0) {
        r.title = platform::localized("Export Movie");
        // A document called "Intro" proposes "Intro Movie.mov", one without a name "Untitled
        // Movie.mov", with the words localized. Pictures propose the bare document name, as
        // numbering and extension come from the panel's pop-ups.
        r.fileName = base.isEmpty() ? platform::localized("Untitled Movie") + QStringLiteral(".mov")
                                    : base + QLatin1Char(' ') + platform::localized("Movie") + QStringLiteral(".mov");
        r.requiredExtension = QStringLiteral("mov");
    } else {
        r.title = platform::localized("Export Frame");
        r.fileName = base;
    }
    r.accessory = accessoryView();
    // The check looks at the panel's fields only; the chosen path plays no part in it.
    r.check = [this](const QString&) {
        return m_mExportKind == 0 ? ExportMovieCheckUserInput() : ExportPictureCheckUserInput();
    };
    platform::Dict* prefs = mContext.prefs;
    const bool movie = m_mExportKind == 0;
    r.makePanel = [this, prefs, movie](QWidget* parent) -> platform::SavePanelDialog* {
        auto* panel = new GVSavePanel(this, parent);
        // Only the movie panel remembers its window frame, in the same preferences dictionary.
        if (movie)
            panel->setFrameAutosaveName(prefs, QStringLiteral("exportMovieSavePanel"));
        return panel;
    };
    return r;
}

QString ANExportSettingsPanel::ExportMovieDisplayDialog()
{
    // Serves both kinds: the request built here already differs by kind, so the picture method
    // simply calls this one.
    const platform::SavePanelRequest request = MakeSavePanelRequest();
    const QString path = platform::UiServices::instance().runSavePanel(request);
    // The accessory view was reparented into the panel; it stays ours.
    if (QWidget* v = accessoryView(); v && v->parent())
        v->setParent(nullptr);
    return path;
}

QString ANExportSettingsPanel::ExportPictureDisplayDialog() { return ExportMovieDisplayDialog(); }

// Either result pointer may be null when the caller wants only the other value. A tag such as 9,
// which no row has, gives ".tif" and the TIFF type.
void ANExportSettingsPanel::GetExtension(int formatTag, QString* extension, uint32_t* type)
{
    const auto byTag = [](int tag) {
        return std::find_if(std::begin(kPictureFormats), std::end(kPictureFormats),
                            [tag](const PictureFormat& f) { return f.tag == tag; });
    };
    const PictureFormat* known = byTag(formatTag);
    const PictureFormat& f = known != std::end(kPictureFormats) ? *known : *byTag(kFallbackPictureTag);
    if (extension)
        *extension = QLatin1String(f.extension);
    if (type)
        *type = f.type;
}

// ---------------------------------------------------------------------------
// The motion-blur editor

void ANExportSettingsPanel::EditMotionBlur()
{
    // Opens the blur editor with the values now in the widgets and takes over its count and curve
    // when it ends with 1. The editor works on the document's timeline, so the play head is put
    // back around its release.
    const bool movie = m_mExportKind == 0;
    GVExportMovieField* width = movie ? exportMovieWidthField : exportPictureWidthField;
    GVExportMovieField* height = movie ? exportMovieHeightField : exportPictureHeightField;
    QComboBox* popUp = movie ? exportMovieMotionBlurFramesPopUp : exportPictureMotionBlurFramesPopUp;
    // The editor can be opened before the save panel has checked the fields, so an empty or
    // oversized value is brought into range here: 0 becomes 1.
    m_mEditMotionBlurOutSize = QSize(std::clamp(width->intValue(), 1, kMaxOutputSide),
                                     std::clamp(height->intValue(), 1, kMaxOutputSide));
    m_mMotionBlurFrames = std::clamp(popUp->currentData().toInt(), 1, 256);

    ANMotionBlurEditInput input;
    input.exportFPS = float(movie ? double(m_mExportFPS) : PictureRate());
    input.motionBlurFrames = m_mMotionBlurFrames;
    input.curve = m_mMotionBlurBezier;
    input.outSize = m_mEditMotionBlurOutSize;
    input.oldPlayBackTime = mContext.playHead;
    input.oldEndTime = mContext.endTime;
    auto editor = std::make_unique<ANExportEditMotionBlur>(input, mContext.motionBlurFrames, accessoryView());
    const int result = platform::UiServices::instance().runModal(editor.get());

    if (mContext.motionBlurFrames)
        mContext.motionBlurFrames->SetPlayHead(mContext.playHead);
    if (result == 1) {
        // The count goes in before the curve, since setMMotionBlurBezier makes as many weights as
        // the count says.
        m_mMotionBlurFrames = editor->mMotionBlurFrames();
        selectByTag(popUp, m_mMotionBlurFrames);
        setMMotionBlurBezier(editor->mMotionBlurBezier());
    }
    // Its release resamples the timeline back and ends its stretched times.
    editor.reset();
    // Set a second time because the release has just resampled the timeline, after the play head
    // was first put back.
    if (mContext.motionBlurFrames)
        mContext.motionBlurFrames->SetPlayHead(mContext.playHead);
}

// ---------------------------------------------------------------------------
// Weights

void ANExportSettingsPanel::setMMotionBlurBezier(const MBBezier& curve)
{
    m_mMotionBlurBezier = curve;
    // The weights belong to one pair of curve and count, so whoever changes the count has to come
    // through here again. A single frame is not blended and has an empty list.
    m_mWeights = m_mMotionBlurFrames > 1 ? m_mMotionBlurBezier.CreateBlurWeight(m_mMotionBlurFrames)
                                         : std::vector<double>();
}

// Runs the present curve through setMMotionBlurBezier again, so the weights are rebuilt for the
// new count.
void ANExportSettingsPanel::setMMotionBlurFrames(int frames)
{
    m_mMotionBlurFrames = std::clamp(frames, 1, 256);
    setMMotionBlurBezier(m_mMotionBlurBezier);
}

// ---------------------------------------------------------------------------
// After the panel

void ANExportSettingsPanel::ExportMovieGetFromFrameToFrame()
{
    // All frames takes its end from the context and not from the fields; every other choice uses
    // the fields.
    if (exportMovieAllOrFromRadio->checkedId() == 1) {
        m_mFromFrame = 0;
        m_mToFrame = mContext.endTime;
    } else {
        m_mFromFrame = exportMovieFromField->intValue();
        m_mToFrame = exportMovieToField->intValue();
    }
}

void ANExportSettingsPanel::ExportPictureGetFromFrameToFrame()
{
    // Settles the range from the radio choice: the whole timeline, the play head alone as both
    // ends, or the two fields.
    const int tag = exportPictureAllOrFromRadio->checkedId();
    if (tag == 1) {
        m_mFromFrame = 0;
        m_mToFrame = mContext.endTime;
    } else if (tag == 0) {
        m_mFromFrame = m_mToFrame = mContext.playHead;
    } else {
        m_mFromFrame = exportPictureFromField->intValue();
        m_mToFrame = exportPictureToField->intValue();
    }
}

ExportSettings ANExportSettingsPanel::ExportMovieGetOutlets(const QString& path)
{
    return GetOutlets(path);
}

ExportSettings ANExportSettingsPanel::ExportPictureGetOutlets(const QString& path)
{
    return GetOutlets(path);
}

// Collects the settings of either kind and stores the choices for next time. The range and blur
// helpers write members that are copied into the result right afterwards, so each must run before
// its values are read.
ExportSettings ANExportSettingsPanel::GetOutlets(const QString& path)
{
    const bool movie = m_mExportKind == 0;
    GVExportMovieField* width = movie ? exportMovieWidthField : exportPictureWidthField;
    GVExportMovieField* height = movie ? exportMovieHeightField : exportPictureHeightField;
    GVExportMovieField* from = movie ? exportMovieFromField : exportPictureFromField;
    GVExportMovieField* to = movie ? exportMovieToField : exportPictureToField;
    QButtonGroup* radio = movie ? exportMovieAllOrFromRadio : exportPictureAllOrFromRadio;
    QComboBox* blur = movie ? exportMovieMotionBlurFramesPopUp : exportPictureMotionBlurFramesPopUp;

    ExportSettings s;
    s.mExportToMedia = m_mExportKind;
    // Clamped again so that the result has a valid size even when the fields did not go through
    // CheckCommon.
    s.movieSize = QSize(std::clamp(width->intValue(), 1, kMaxOutputSide), std::clamp(height->intValue(), 1, kMaxOutputSide));
    const int tag = radio->checkedId();
    if (movie)
        ExportMovieGetFromFrameToFrame();
    else
        ExportPictureGetFromFrameToFrame();
    s.exportFromFrameAbs = m_mFromFrame;
    s.exportToFrameAbs = m_mToFrame;
    const double rate = movie ? double(m_mExportFPS) : PictureRate();
    s.exportFPS = float(rate);
    // Sets the count and rebuilds the weights before both are copied. At 60 the export gets a
    // count of 1 and no weights, while the pop-up keeps its number, and that number is what the
    // preferences store below.
    setMMotionBlurFrames(rate != kAnimationFPS ? blur->currentData().toInt() : 1);
    s.motionBlurFrames = m_mMotionBlurFrames;
    s.weights = m_mWeights;
    const ExportTiming timing = SetTimeScaleAndSampleDuration(rate);
    s.timeScale = timing.timeScale;
    s.sampleDuration = timing.sampleDuration;
    s.exactSampleDuration = timing.exactSampleDuration;

    if (movie) {
        s.moviePath = path;
        s.codecType = mCompression.codecType;
        s.depth = mCompression.depth;
        s.spatialQuality = mCompression.spatialQuality;
        s.keyFrameRate = mCompression.keyFrameRate;
        s.dataRate = mCompression.dataRate;
    } else {
        s.baseFileName = path;
        const int formatTag = exportPicturePopUpFormat->currentData().toInt();
        GetExtension(formatTag, &s.extension, &s.osFileType);
        const int digits = exportPictureFileNameTypePopUp->currentData().toInt();
        // The marker 8 becomes the length of the last frame's number: a range ending at 1250 gives
        // 4 digits. Any other choice is the digit count itself.
        s.maxCifreInCounter = digits == 8 ? int(QString::number(s.exportToFrameAbs).size()) : digits;
    }

    // What the widgets hold is stored, so the panel opens the same way again. Without a dictionary
    // the settings are still returned and nothing is remembered.
    if (Dict* prefs = mContext.prefs) {
        const QString k = stem();
        (*prefs)[k + QStringLiteral("Width")] = s.movieSize.width();
        (*prefs)[k + QStringLiteral("Height")] = s.movieSize.height();
        (*prefs)[k + QStringLiteral("WhichFrames")] = tag;
        (*prefs)[k + QStringLiteral("FromFrame")] = from->intValue();
        (*prefs)[k + QStringLiteral("ToFrame")] = to->intValue();
        (*prefs)[k + QStringLiteral("FPS")] = rate;
        (*prefs)[k + QStringLiteral("MotionBlurFrames")] = blur->currentData().toInt();
        (*prefs)[k + QStringLiteral("MotionBlurBezier")] = m_mMotionBlurBezier.toArchive();
        // The next panel opens in the last folder chosen: a name typed
        // into a file or a missing folder ("chart.txt/x.mov") names none,
        // and the one before stays.
        const QString folder = QFileInfo(path).absolutePath();
        if (QFileInfo(folder).isDir())
            (*prefs)[k + QStringLiteral("LastFolderChosen")] = folder;
        if (!movie)
            (*prefs)[QStringLiteral("exportFrameFormat")] = exportPicturePopUpFormat->currentText();
    }
    if (movie && mContext.savePreferences)
        mContext.savePreferences();
    return s;
}
