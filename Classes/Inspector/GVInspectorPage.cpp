/*
 * Gives the inspector's pages their common base. Small forwarders fetch the selection, the undo
 * registrar and the document host from the inspector at each call, so a page holds no copy that
 * could go stale. RunChooser turns a change to the selected sprites into one undo step, and
 * AddSliderRow lays out a slider with its helpers.
 */
#include "Classes/Inspector/GVInspectorPage.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/InspectorFit.h"
#include "Platform/Localization.h"
#include "Platform/UndoManager.h"

#include <QGridLayout>
#include <QLabel>

// With no QObject parent, Qt does not delete the page; its owner must. The forwarders use the
// inspector pointer without a null test.
GVInspectorPage::GVInspectorPage(GVInspector* inspector)
    : QObject(nullptr)
    , mInspector(inspector)
{
}

GVInspectorPage::~GVInspectorPage()
{
    // A page's undo steps call back into it.
    if (platform::UndoManager* um = ANUndo::sharedUndoManager())
        um->removeAllActionsWithTarget(this);
}

GVSprite* GVInspectorPage::currentSprite() const
{
    return mInspector->currentSprite();
}

std::vector<GVSprite*> GVInspectorPage::selectedSprites() const
{
    return mInspector->selectedSprites();
}

ANUndo* GVInspectorPage::undo() const
{
    return mInspector->undo();
}

ANDocumentHost* GVInspectorPage::mainObj() const
{
    return mInspector->mMainObj();
}

int GVInspectorPage::CurrentSpriteKind() const
{
    return mInspector->CurrentSpriteKind();
}

void GVInspectorPage::EnableOutlets()
{
    mInspector->EnableOutlets();
}

namespace {

// Zero gives the empty name that stands for no step, 1 gives the singular, 3 the plural.
QString chooserName(int count, const char* one, const char* several)
{
    if (count < 1)
        return QString();
    return platform::localized(count == 1 ? one : several);
}

} // namespace

int GVInspectorPage::RunChooser(int tag, const QStringList& keys, const std::function<bool(GVSprite*)>& change,
                                const char* one, const char* several, const std::function<void()>& beforeRegister)
{
    ANUndo* registrar = undo();
    if (!registrar || !currentSprite())
        return 0;
    // One copy of the selection serves both the snapshot and the change, so both cover the same
    // sprites.
    const std::vector<GVSprite*> sprites = selectedSprites();
    if (keys.isEmpty())
        registrar->MemorizeValuesForUndoWithSpritesOrCasts(sprites, tag);
    else
        registrar->MemorizeValuesForUndoWithCasts(sprites, keys);
    int count = 0;
    // The count is of sprites for which the callback returned true; null entries are passed over.
    for (GVSprite* s : sprites)
        if (s && change(s))
            ++count;
    // Runs even when the count is 0.
    if (beforeRegister)
        beforeRegister();
    const QString name = chooserName(count, one, several);
    if (keys.isEmpty())
        registrar->RegisterUndoSpritesOrCastsWithActionName(name, tag);
    else
        registrar->RegisterUndoCastsWithActionName(name, keys);
    return count;
}

// Columns 0 to 4 hold the parts in order; without a key-frame button column 4 stays empty.
ANSlider* GVInspectorPage::AddSliderRow(QWidget* page, QGridLayout* grid, int row, int tag, const QString& caption,
                                        bool keyFrame)
{
    auto* label = new QLabel(caption, page);
    inspectorfit::compactCaption(label);
    auto* slider = new ANSlider(mInspector, tag, page);
    slider->setText(caption);
    slider->setMinimumWidth(inspectorfit::kSliderMinimumWidth);
    auto* field = new GVInspectorField(page);
    field->setFixedWidth(field->widthForText(inspectorfit::kFieldSample));
    auto* arrow = new ANStepper(mInspector, page);
    slider->setField(field);
    slider->setArrow(arrow);
    grid->addWidget(label, row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(field, row, 2);
    grid->addWidget(arrow, row, 3);
    if (keyFrame) {
        auto* kf = new ANKeyFrameButton(mInspector, tag, page);
        slider->setKf(kf);
        grid->addWidget(kf, row, 4);
    }
    // Rows start disabled until a refresh enables them.
    slider->setEnabled(false);
    return slider;
}
