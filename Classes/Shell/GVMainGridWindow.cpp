/*
 * Builds one row of controls per axis and translates between those controls and a dictionary with
 * flat keys. The constructor, FillFromGridDict and GridDictWithControls walk the axes in the same
 * X, Y, Z order, so mAxes[0] is X in all three, and gridKey ties them together by building the
 * names they use. Values enter through FillFromGridDict and leave through GridDictWithControls,
 * which changes neither the window nor the dictionary passed in. A press of either button goes to
 * the callback in mButtonAction; the press itself neither closes the window nor applies anything.
 */
#include "Classes/Shell/GVMainGridWindow.h"

#include "Classes/Stage/GVGridSettings.h"
#include "Platform/Localization.h"
#include "Platform/Tags.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The largest cell size the field takes: far beyond any stage, small
// enough that a grid's extent stays a sane float.
constexpr int kMaxCellSize = 100000;

// Axis 'X' with "Steps" gives "gridXSteps". The same string is a control's object name and its
// dictionary key, so a suffix has to change in the constructor and in both dictionary methods
// together.
QString gridKey(char axis, const char* what)
{
    return QStringLiteral("grid") + QLatin1Char(axis) + QLatin1String(what);
}
} // namespace

GVMainGridWindow::GVMainGridWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("gridWindow"));
    setWindowTitle(platform::localized("Grid"));
    const auto L = [](const char* s) { return platform::localized(s); };
    auto* layout = new QVBoxLayout(this);
    auto* table = new QGridLayout;
    const char* headers[] = {"Show", "Steps", "Size", "Positive", "Negative"};
    // Column 0 belongs to the axis letters, so header c sits in column c + 1: "Steps" (c = 1)
    // heads column 2, the number given to field below.
    for (int c = 0; c < 5; ++c)
        table->addWidget(new QLabel(L(headers[c]), this), 0, c + 1, Qt::AlignCenter);
    const char axes[] = {'X', 'Y', 'Z'};
    for (int row = 0; row < 3; ++row) {
        Axis& a = mAxes[row];
        const char axis = axes[row];
        table->addWidget(new QLabel(QString(QLatin1Char(axis)) + QLatin1Char(':'), this), row + 1, 0);
        const auto check = [&](const char* what, int column) {
            auto* box = new QCheckBox(this);
            box->setObjectName(gridKey(axis, what));
            table->addWidget(box, row + 1, column, Qt::AlignCenter);
            return box;
        };
        const auto field = [&](const char* what, int column, int top) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(gridKey(axis, what));
            // The validator restrains typing only. Text put in with setText is not checked, so
            // FillFromGridDict can show a stored number outside this range.
            edit->setValidator(new QIntValidator(0, top, edit));
            edit->setMaximumWidth(80);
            table->addWidget(edit, row + 1, column);
            return edit;
        };
        a.on = check("On", 1);
        a.steps = field("Steps", 2, GVGridSettings::kMaxSteps);
        a.size = field("Size", 3, kMaxCellSize);
        a.positive = check("Positive", 4);
        a.negative = check("Negative", 5);
    }
    layout->addLayout(table);
    auto* buttons = new QHBoxLayout;
    mCancel = new QPushButton(L("Cancel"), this);
    mCancel->setObjectName(QStringLiteral("gridCancel"));
    platform::setTag(mCancel, 0);
    mOk = new QPushButton(L("OK"), this);
    mOk->setObjectName(QStringLiteral("gridOK"));
    platform::setTag(mOk, 1);
    mOk->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(mCancel);
    buttons->addWidget(mOk);
    layout->addLayout(buttons);
    // mButtonAction is read at the press, so it may be set or replaced after construction; while
    // it is empty a press does nothing.
    for (QPushButton* button : {mCancel, mOk})
        connect(button, &QPushButton::clicked, this, [this, button] {
            if (mButtonAction)
                mButtonAction(button);
        });
}

void GVMainGridWindow::FillFromGridDict(const platform::Dict& grid)
{
    const char axes[] = {'X', 'Y', 'Z'};
    for (int i = 0; i < 3; ++i) {
        const Axis& a = mAxes[i];
        const auto get = [&](const char* what) -> const platform::Value& {
            return platform::dictGet(grid, gridKey(axes[i], what));
        };
        a.on->setChecked(get("On").boolValue());
        a.steps->setText(QString::number(get("Steps").intValue()));
        a.size->setText(QString::number(get("Size").intValue()));
        a.positive->setChecked(get("Positive").boolValue());
        a.negative->setChecked(get("Negative").boolValue());
    }
}

platform::Dict GVMainGridWindow::GridDictWithControls(const platform::Dict& grid) const
{
    // Starting from a copy keeps any other keys of the caller's dictionary.
    platform::Dict out = grid;
    const char axes[] = {'X', 'Y', 'Z'};
    for (int i = 0; i < 3; ++i) {
        const Axis& a = mAxes[i];
        out[gridKey(axes[i], "On")] = a.on->isChecked();
        // Text that is no number, an empty field included, becomes 0. The upper limit is not
        // applied again here.
        out[gridKey(axes[i], "Steps")] = a.steps->text().trimmed().toInt();
        out[gridKey(axes[i], "Size")] = a.size->text().trimmed().toInt();
        out[gridKey(axes[i], "Positive")] = a.positive->isChecked();
        out[gridKey(axes[i], "Negative")] = a.negative->isChecked();
    }
    return out;
}
