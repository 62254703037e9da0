// The Preferences window: three tabs of controls over the preferences
// dictionary. Opening loads the controls from the dictionary; the colour
// well and the line-width stepper preview their values on the stage at
// once; OK stores the controls, Cancel (also Escape or closing the window)
// puts the previewed values back. The dictionary logic itself lives in
// GVPreferences; this class only shows and reads the controls.
#pragma once

#include "Classes/Document/GVPreferences.h"

#include <QColor>
#include <QColorDialog>
#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

class GVPreferencesWindow : public QDialog {
    Q_OBJECT
public:
    // Ruler-unit tags, also the values of "genSpritesRulerUnits".
    enum { kRulerTicks = 0, kRulerSeconds = 1 };
    // Button tags: OK stores, Cancel restores.
    enum { kCancelTag = 0, kOKTag = 1 };
    // Range and increment of the line-width stepper.
    static constexpr double kLineWidthMin = 0.1;
    static constexpr double kLineWidthMax = 10.0;
    static constexpr double kLineWidthIncrement = 0.1;

    explicit GVPreferencesWindow(GVPreferences* prefObj, QWidget* parent = nullptr);
    ~GVPreferencesWindow() override;

    GVPreferences* oPrefObj() const { return mPrefObj; }

    // Outlets.
    QTabWidget* oPreferencesTabView = nullptr;
    QCheckBox* genScrollSpriteDuringPlaybackCheckBox = nullptr;
    QButtonGroup* genSpritesRulerUnits = nullptr; // button ids are the tags
    QPushButton* genSelectionColorWell = nullptr;
    QLineEdit* genWireframeLineWidth = nullptr;
    QWidget* genWireframeLineWidthStepper = nullptr; // holds "stepUp" and "stepDown"
    QCheckBox* oExpSave2DTextAsImageCheckBox = nullptr;
    QCheckBox* oExpSaveQuickLookPreview = nullptr;
    QCheckBox* oExpSaveMetadata = nullptr;
    QComboBox* updatesFrequencyCheckPopUp = nullptr; // item data are the tags 0-6
    QLineEdit* updatesLastCheckDateField = nullptr;
    QPushButton* oOKButton = nullptr;
    QPushButton* oCancelButton = nullptr;
    // The update download's window; its Cancel stops the download.
    QDialog* updatesDownloadWindow = nullptr;
    QProgressBar* updatesDownloadProgressBar = nullptr;
    QLabel* updatesDownloadField = nullptr;
    QPushButton* updatesDownloadCancelButton = nullptr;

    // The colour the well shows.
    QColor selectionColorWellColor() const { return mWellColor; }
    // The stepper's current value.
    double wireframeLineWidthStepperValue() const { return mStepperValue; }
    // The colour panel opened by the well (null until first opened).
    QColorDialog* colorPanel() const { return mColorPanel; }
    // The controls as the dictionary logic wants them.
    GVPreferences::WindowValues CurrentWindowValues() const;

    // Titles of the update-frequency items, by tag.
    static QStringList UpdatesFrequencyTitles();

public slots:
    // Loads the controls from the dictionary and shows the window in
    // front. Nothing in the player.
    void OpenPreferencesWindow(QObject* sender = nullptr);
    // OK when the sender's tag is 1, Cancel otherwise; then the window
    // closes.
    void PreferencesApply(QObject* sender = nullptr);
    // The well opens the colour panel; the panel's colour is previewed.
    void OpenSelectionColorPanel();
    void ChooseSelectionColor(const QColor& color);
    // The stepper moved: the value goes to the field and is previewed.
    void ChooseWireframeLineWidth(double value);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildWindow();
    void BuildDownloadWindow();
    // The bar holds ints: totals past its range count in kilobytes.
    void SetDownloadBar(qint64 totalBytes, qint64 receivedBytes);
    void ApplyTag(int tag);
    void SetWellColor(const QColor& color);
    void StepWireframeLineWidth(int steps);
    double FieldLineWidth(bool* ok) const;

    GVPreferences* mPrefObj = nullptr;
    QPointer<QColorDialog> mColorPanel;
    QColor mWellColor;
    double mStepperValue = 0.5;
    bool mOpenedOnce = false;
    bool mSettingControls = false;
    qint64 mDownloadBarUnit = 1;
};
