// The stage background's options window: the fill mode, and for the tile
// modes the grid's origin, repeats, angle, scale, gap and border gap; for a
// movie map its start, duration, volume, loop, restart, the link of the end
// time to the movie, and the high-resolution substitute. Every control
// applies its value to the background at once; the background drives the
// window through ANBackgroundOptionsView.
#pragma once

#include "Classes/Objects/ANBackgroundOptionsView.h"

#include <QWidget>

#include <map>

class ANBackground;
class ANFieldBackgroundOptions;
class ANSliderBackgroundOptions;
class ANStepperTexturesOptions;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ANWindowBackgroundOptions : public QWidget, public ANBackgroundOptionsView {
    Q_OBJECT
public:
    explicit ANWindowBackgroundOptions(ANBackground* background, QWidget* parent = nullptr);
    ~ANWindowBackgroundOptions() override;

    ANBackground* delegateObj() const { return mBackground; }

    // ---- the controls
    QLabel* textureSourceKind = nullptr;
    QLabel* textureFileName = nullptr;
    QComboBox* fillPopUp = nullptr;
    ANSliderBackgroundOptions* areaOriginX = nullptr;
    ANSliderBackgroundOptions* areaOriginY = nullptr;
    ANSliderBackgroundOptions* areaSizeX = nullptr;
    ANSliderBackgroundOptions* areaSizeY = nullptr;
    ANSliderBackgroundOptions* areaAngle = nullptr;
    ANSliderBackgroundOptions* areaScaleX = nullptr;
    ANSliderBackgroundOptions* areaScaleY = nullptr;
    ANSliderBackgroundOptions* areaTileGap = nullptr;
    QCheckBox* gapExternal = nullptr;
    QPushButton* repetitionsLock = nullptr;
    QPushButton* scaleLock = nullptr;
    ANSliderBackgroundOptions* movieStartAt = nullptr;
    ANSliderBackgroundOptions* movieDuration = nullptr;
    ANSliderBackgroundOptions* movieVolume = nullptr;
    QCheckBox* movieLoop = nullptr;
    QCheckBox* movieRestart = nullptr;
    QCheckBox* movieLinkDuration = nullptr;
    QLineEdit* movieHRPath = nullptr;

    // The slider of a tag, null for none.
    ANSliderBackgroundOptions* sliderForTag(int tag) const;
    // The lock image a lock button shows: "icn_chain_0" locked,
    // "icn_chain_1" open.
    QString lockImageName(int id) const;

    // ---- ANBackgroundOptionsView
    void SelectFillMode(int mode) override;
    void SetAreaControls(const AreaValues* values) override;
    void SetMovieControls(const MovieValues* values) override;
    void SetLockState(int id, bool locked) override;
    void SetSourceKind(const QString& kind, const QString& fileName) override;
    void ShowSliderValue(int tag, float value) override;
    float SliderValue(int tag) const override;
    QString MovieHRPathText() const override;
    bool IsVisible() const override;
    void ShowWindow() override;
    void CloseWindow() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ANSliderBackgroundOptions* makeSlider(int tag, const QString& caption);
    QCheckBox* makeCheckBox(int tag, const QString& caption);
    QPushButton* makeLock(int id);

    ANBackground* mBackground = nullptr;
    std::map<int, ANSliderBackgroundOptions*> mSliders;
    std::map<int, QString> mLockImages;
};
