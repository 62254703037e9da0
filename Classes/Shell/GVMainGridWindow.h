// The grid window of the Stage menu (Edit Grid...): for each axis X, Y and
// Z whether its grid is shown, its number of cells on each side and the
// cell size, and whether it extends on the positive and on the negative
// side. It shows and takes back the preferences' "gridDict"; the
// application controller runs it and hands its buttons' presses back
// (ApplyGrid).
#pragma once

#include "Platform/Value.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class GVMainGridWindow : public QDialog {
    Q_OBJECT
public:
    explicit GVMainGridWindow(QWidget* parent = nullptr);

    // The fifteen controls.
    QCheckBox* gridXOn() const { return mAxes[0].on; }
    QLineEdit* gridXSteps() const { return mAxes[0].steps; }
    QLineEdit* gridXSize() const { return mAxes[0].size; }
    QCheckBox* gridXPositive() const { return mAxes[0].positive; }
    QCheckBox* gridXNegative() const { return mAxes[0].negative; }
    QCheckBox* gridYOn() const { return mAxes[1].on; }
    QLineEdit* gridYSteps() const { return mAxes[1].steps; }
    QLineEdit* gridYSize() const { return mAxes[1].size; }
    QCheckBox* gridYPositive() const { return mAxes[1].positive; }
    QCheckBox* gridYNegative() const { return mAxes[1].negative; }
    QCheckBox* gridZOn() const { return mAxes[2].on; }
    QLineEdit* gridZSteps() const { return mAxes[2].steps; }
    QLineEdit* gridZSize() const { return mAxes[2].size; }
    QCheckBox* gridZPositive() const { return mAxes[2].positive; }
    QCheckBox* gridZNegative() const { return mAxes[2].negative; }
    // The buttons: OK carries tag 1, Cancel tag 0.
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

    // The controls show a grid dictionary (check boxes from its flags,
    // fields from its numbers; a missing key reads as off or 0).
    void FillFromGridDict(const platform::Dict& grid);
    // The grid dictionary with the controls' values written over it.
    platform::Dict GridDictWithControls(const platform::Dict& grid) const;

    // Who hears a button's press (the button is the sender).
    void setButtonAction(std::function<void(QObject* sender)> action) { mButtonAction = std::move(action); }

private:
    struct Axis {
        QCheckBox* on = nullptr;
        QLineEdit* steps = nullptr;
        QLineEdit* size = nullptr;
        QCheckBox* positive = nullptr;
        QCheckBox* negative = nullptr;
    };
    Axis mAxes[3];
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
    std::function<void(QObject*)> mButtonAction;
};
