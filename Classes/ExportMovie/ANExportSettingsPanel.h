// The settings half of the export controller: the two accessory views of
// the export save panel (movie, pictures) with the outlets and tags their
// code relies on, what they do while the user edits them, the checks before
// the panel may close, and the preferences that remember every setting.
// It ends by handing an ExportSettings to the running export
// (ANExportAnimation), which keeps no widgets.
#pragma once

#include "Classes/ExportMovie/ANCompressionSettings.h"
#include "Classes/ExportMovie/ExportSettings.h"
#include "Classes/ExportMovie/MBBezier.h"
#include "Platform/UI/UiServices.h"
#include "Platform/Value.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ANMotionBlurFrames;
class GVExportMovieField;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// What the panel reads of the document and where it keeps its settings.
struct ANExportPanelContext {
    platform::Dict* prefs = nullptr;  // the preferences dictionary (changed in place)
    std::function<void()> savePreferences;
    // The name the document is shown under ("Untitled" for one never
    // saved); empty without a document.
    QString documentName;
    int endTime = 0;                  // the document's end time, frames
    int playHead = 0;                 // the play head, frames
    QSizeF stageSize;                 // the document's stage size
    // Where the compression settings are kept (the preferences file unless set).
    QString compressionPreferencesPath;
    // The frames the motion-blur editor previews; without them its button is off.
    ANMotionBlurFrames* motionBlurFrames = nullptr;
};

class ANExportSettingsPanel {
public:
    // exportKind: 0 movie, 1 pictures. Builds the accessory view of that kind.
    ANExportSettingsPanel(int exportKind, ANExportPanelContext context);
    ~ANExportSettingsPanel();
    ANExportSettingsPanel(const ANExportSettingsPanel&) = delete;
    ANExportSettingsPanel& operator=(const ANExportSettingsPanel&) = delete;

    int mExportKind() const { return m_mExportKind; }

    // Reads the last settings into the accessory view (and, for movies, the
    // compression settings).
    void ExportMovieReadPreferences();
    void ExportPictureReadPreferences();
    void ExportMovieSetOutlets();

    // The save panel's request: directory, file name, title, the accessory
    // view, the check and the panel class.
    platform::SavePanelRequest MakeSavePanelRequest();
    // Runs the panel through the UI services; the chosen path or empty.
    QString ExportMovieDisplayDialog();
    QString ExportPictureDisplayDialog();

    // The checks before the panel closes: an alert for the first value the
    // export would refuse, and false.
    bool ExportMovieCheckUserInput();
    bool ExportPictureCheckUserInput();

    // After the panel was accepted with `path`: the settings of the export
    // read from the accessory view of the panel's kind, written back to the
    // preferences (the movie's saved at once).
    ExportSettings ExportMovieGetOutlets(const QString& path);
    ExportSettings ExportPictureGetOutlets(const QString& path);
    // The range chosen: all frames (0 to the end time), the frame under the
    // play head (pictures), or the from and to fields.
    void ExportMovieGetFromFrameToFrame();
    void ExportPictureGetFromFrameToFrame();
    int mFromFrame() const { return m_mFromFrame; }
    int mToFrame() const { return m_mToFrame; }
    // The compression settings of the movie panel: the ones stored (each
    // value checked) or the defaults at the panel's rate, whose rate then
    // becomes the panel's; stored back at once.
    bool InitDefaultComponent();

    // Edits while the panel is up.
    void ExportMovieChooseRadio(int tag);
    void ExportPictureChooseRadio(int tag);
    void ExportPictureChooseFramesPerSecondPopUp();
    void ExportMovieSetDurationLabel();
    void ExportPictureSetTotFramesField();
    void ExportMovieSetFrameSizeValueFromField(GVExportMovieField* field);
    void ExportPictureSetFrameSizeValueFromField(GVExportMovieField* field);
    static void PopulateMotionBlurPopUp(QComboBox* popUp);
    // The compression dialog (the movie view's settings button).
    void EditQTSettings();
    // How EditQTSettings runs its dialog: through UiServices::runModal
    // unless set.
    void setCompressionDialogRunner(std::function<int(ANCompressionDialog*)> run) { mRunCompressionDialog = std::move(run); }

    // The motion-blur editor (either view's edit button), run modally
    // through the UI services; Apply takes its count and curve.
    void EditMotionBlur();
    QSize mEditMotionBlurOutSize() const { return m_mEditMotionBlurOutSize; }

    // The weight curve and the weights the export takes.
    void setMMotionBlurBezier(const MBBezier& curve);
    const MBBezier& mMotionBlurBezier() const { return m_mMotionBlurBezier; }
    int mMotionBlurFrames() const { return m_mMotionBlurFrames; }
    void setMMotionBlurFrames(int frames);
    const std::vector<double>& mWeights() const { return m_mWeights; }
    float mExportFPS() const { return m_mExportFPS; }
    const ANCompressionSettings& compression() const { return mCompression; }
    void setCompression(const ANCompressionSettings& settings);

    // The accessory views and their outlets.
    QWidget* exportMovieAccessoryView = nullptr;
    QLabel* exportMovieCompressionCodecField = nullptr;
    QLabel* exportMovieCompressionQualityField = nullptr;
    QPushButton* exportMovieCompressionSettingsBtn = nullptr;
    QButtonGroup* exportMovieAllOrFromRadio = nullptr; // 1 all frames, 2 from/to
    GVExportMovieField* exportMovieFromField = nullptr;  // tag 2
    GVExportMovieField* exportMovieToField = nullptr;    // tag 3
    QLabel* exportMovieDurationLabel = nullptr;
    QLineEdit* exportMovieFramesPerSecondField = nullptr;
    QComboBox* exportMovieMotionBlurFramesPopUp = nullptr;
    QPushButton* exportMovieMotionBlurEditBtn = nullptr;
    GVExportMovieField* exportMovieWidthField = nullptr;  // tag 0
    GVExportMovieField* exportMovieHeightField = nullptr; // tag 1
    QCheckBox* exportMovieKeepProportionsCheckBox = nullptr;

    QWidget* exportPictureAccessoryView = nullptr;
    QButtonGroup* exportPictureAllOrFromRadio = nullptr; // 0 play head, 1 all, 2 from/to
    GVExportMovieField* exportPictureFromField = nullptr;   // tag 102
    GVExportMovieField* exportPictureToField = nullptr;     // tag 103
    QLabel* exportPictureTotFramesField = nullptr;
    GVExportMovieField* exportPictureWidthField = nullptr;  // tag 100
    GVExportMovieField* exportPictureHeightField = nullptr; // tag 101
    QCheckBox* exportPictureKeepProportionsCheckBox = nullptr;
    QComboBox* exportPictureFileNameTypePopUp = nullptr;  // tag 8: as many digits as the last frame
    QComboBox* exportPicturePopUpFormat = nullptr;        // 0 BMP, 1 GIF, 2 JPEG, 3 PNG, other TIFF
    QComboBox* exportPictureFramesPerSecondPopUp = nullptr;
    QComboBox* exportPictureMotionBlurFramesPopUp = nullptr;
    QPushButton* exportPictureMotionBlurEditBtn = nullptr;

    QWidget* accessoryView() const;
    // The extension and the file type of a format tag.
    static void GetExtension(int formatTag, QString* extension, uint32_t* type);
    // Largest output side: sizes travel as 16-bit values in movies.
    static constexpr int kMaxOutputSide = 32767;

private:
    void BuildMovieView();
    void BuildPictureView();
    void ReadCommonPreferences(const QString& stem, GVExportMovieField* width, GVExportMovieField* height,
                               QButtonGroup* radio, QComboBox* blurPopUp);
    bool CheckCommon(GVExportMovieField* width, GVExportMovieField* height, GVExportMovieField* from,
                     GVExportMovieField* to, bool rangeFromFields, double rate);
    void ApplyProportions(GVExportMovieField* changed, GVExportMovieField* width, GVExportMovieField* height,
                          bool fromWidth);
    double PictureRate() const;
    ExportSettings GetOutlets(const QString& path);
    void UpdateBlurControls(double rate);
    void Alert(const QString& title, const QString& message);
    QString stem() const;

    int m_mExportKind = 0;
    ANExportPanelContext mContext;
    std::unique_ptr<QWidget> mOwnedView;
    int m_mFromFrame = 0;
    int m_mToFrame = 0;
    int mTempFromFrame = 0;
    int mTempToFrame = 0;
    QSize mInputRenderSize;
    float m_mExportFPS = 60.0f;
    QSize m_mEditMotionBlurOutSize;
    int m_mMotionBlurFrames = 1;
    MBBezier m_mMotionBlurBezier;
    std::vector<double> m_mWeights;
    ANCompressionSettings mCompression;
    std::function<int(ANCompressionDialog*)> mRunCompressionDialog;
};
