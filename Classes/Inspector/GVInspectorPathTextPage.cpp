/*
 * Builds the path page and the text buttons, and carries out what their controls ask for. The
 * controls start disabled; EnablePathTextOutlets then switches the buttons and the colour well to
 * suit the current sprite, while the node sliders are set one by one through their ids. The
 * choosers that edit nodes or text first memorise the old values, then change the casts, then
 * register the step, with an empty name when nothing changed. The GVInspector methods at the end
 * pass their calls on to this page.
 */
#include "Classes/Inspector/GVInspectorPathTextPage.h"

#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Inspector/GVInspectorGeometryPage.h"
#include "Classes/Objects/GVCastParameterCodes.h"

#include "Classes/Controls/ANColorWell.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGL2DCounter.h"
#include "Classes/Objects/GVGLText.h"
#include "Classes/Paths/ANImportFromSVG.h"
#include "Classes/Paths/GVGL3DText.h"
#include "Classes/Paths/GVGLPath.h"
#include "Classes/Paths/GVGLPathExtrude.h"
#include "Platform/Localization.h"
#include "Platform/Text/ANAttributedString.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/UI/UiServices.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

// The sprite kinds this page serves: the node controls go with 23, the text controls with both 12
// and 19.
constexpr int kPathTextPathKind = 23;
constexpr int kPathTextTextKind = 12;
constexpr int kPathTextCounterKind = 19;

// A button that keeps the modifiers of the click that pressed it (Option
// changes what the handle buttons do).
class GVModifierButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // The clicked signal carries no modifiers, so its handler reads the ones stored here by the
    // latest press, release or key press.
    Qt::KeyboardModifiers clickModifiers() const { return mModifiers; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Stored before the base class handles the event, since the base may emit clicked from
        // inside its handler.
        mModifiers = event->modifiers();
        QToolButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release comes last in a mouse click, so the modifiers held at that moment are the
        // ones the handler sees.
        mModifiers = event->modifiers();
        QToolButton::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // A click made from the keyboard has no mouse event; without this the handler would get
        // the modifiers of an earlier click.
        mModifiers = event->modifiers();
        QToolButton::keyPressEvent(event);
    }

private:
    Qt::KeyboardModifiers mModifiers;
};

// Null for a null sprite, for another kind and for a cast that is no GVGLPath, so callers can use
// the result as their only guard.
GVGLPath* pathTextPathOf(GVSprite* s)
{
    return s && s->mSpriteKind() == kPathTextPathKind ? dynamic_cast<GVGLPath*>(s->mCastOfSprite()) : nullptr;
}

// The same key list must go to the memorise call, the register call and the before and after
// comparisons; otherwise a change could be judged by data the undo step does not hold.
const QStringList& pathTextNodeKeys()
{
    static const QStringList keys{QStringLiteral("mPathsArray")};
    return keys;
}

void alertNoSVGOutline(const QString& path)
{
    // Only the file name goes into the message, not its folder.
    platform::runAlert(platform::localized("No shapes to import in \"%1\"").arg(QFileInfo(path).fileName()),
                       platform::localized("The file holds no outline that can be read."),
                       {platform::localized("OK")});
}

} // namespace

// ---- building --------------------------------------------------------------------------------

QWidget* GVInspectorPathTextPage::BuildPathPage()
{
    // The path page: channels 69-74 and the selected node's controls (the
    // link offset, 75, goes with the position link every kind shares).
    auto* path = new QWidget;
    path->setObjectName(QString::number(kPathTextPathKind));
    auto* pgrid = new QGridLayout(path);
    pgrid->setVerticalSpacing(1);
    // Counts the next free grid row: the six channels are given rows 0 to 5, the node label takes
    // 6 and the twelve sliders 7 to 18.
    int row = 0;
    for (int c = 69; c <= 74; ++c)
        mInspector->channelRows()->AddChannelRow(path, pgrid, row++, c);
    mPathSelectedNode = new QLabel(path);
    pgrid->addWidget(mPathSelectedNode, row++, 0, 1, 4);
    const char* nodeCaptions[] = {"Point X",    "Point Y",    "Point Z",    "Out X",       "Out Y",      "Out Z",
                                  "In X",       "In Y",       "In Z",       "Out Distance", "In Distance", "Value"};
    // The ids run on from kPathNodeX in the order of the captions: i = 0 is Point X, i = 3 is Out
    // X and i = 11 is Value. A caption moved in the list would label the wrong control. These rows
    // get no key-frame button.
    for (int i = 0; i < 12; ++i)
        mPathControls[castparam::kPathNodeX + i] =
            AddSliderRow(path, pgrid, row++, castparam::kPathNodeX + i, platform::localized(nodeCaptions[i]), false);
    mInspector->geometryPage()->BuildPathChooserControls(path, pgrid, row);
    BuildPathNodeButtons(path, pgrid, row);
    // The empty row after the last control takes the spare height, which keeps the rows together
    // at the top.
    pgrid->setRowStretch(row, 1);
    return path;
}

ANSlider* GVInspectorPathTextPage::PathControl(int id) const
{
    // Looks up with find because operator[] would insert a null entry for an unknown id, and
    // EnablePathTextOutlets calls every slider in the map without a null test.
    const auto it = mPathControls.find(id);
    return it == mPathControls.end() ? nullptr : it->second;
}

void GVInspectorPathTextPage::SetEnablePathSlider(int id, bool to)
{
    // An id that has no slider is ignored, as it also is before the page is built.
    if (ANSlider* s = PathControl(id))
        s->setEnabled(to);
}

void GVInspectorPathTextPage::SetPointSlider(int id, float to)
{
    if (ANSlider* s = PathControl(id))
        s->setFloatValue(to);
}

void GVInspectorPathTextPage::SetSelectedNodeNumber(const QString& label)
{
    // The label is null until BuildPathPage has run.
    if (mPathSelectedNode)
        mPathSelectedNode->setText(label);
}

// Adds three rows (node steps, handles, import) and leaves row at the next free one, which
// BuildPathPage then stretches.
void GVInspectorPathTextPage::BuildPathNodeButtons(QWidget* page, QGridLayout* grid, int& row)
{
    auto* nodes = new QHBoxLayout;
    const struct {
        int step;
        const char* title;
    } steps[] = {{-1, "< Node"}, {1, "Node >"}};
    for (const auto& st : steps) {
        auto* b = new QToolButton(page);
        b->setText(platform::localized(st.title));
        b->setToolTip(platform::localized(st.step < 0 ? "Select the previous node" : "Select the next node"));
        b->setEnabled(false);
        // The lambda outlives the local table, so it captures a copy of the number.
        const int step = st.step;
        connect(b, &QToolButton::clicked, this, [this, step] { ChooseSelectNextPrevNode(step); });
        // Step -1 goes to slot 0 and step 1 to slot 1; PathNodeStepButton reads them back by the
        // same rule.
        mPathNodeStepButtons[st.step < 0 ? 0 : 1] = b;
        nodes->addWidget(b);
    }
    // Left-aligned rows: the page may be wider than the palette.
    nodes->addStretch(1);
    grid->addLayout(nodes, row++, 0, 1, 5);

    auto* handles = new QHBoxLayout;
    const struct {
        int which;
        const char* title;
    } zero[] = {{1, "Out Handle"}, {2, "In Handle"}};
    for (const auto& z : zero) {
        auto* b = new GVModifierButton(page);
        b->setText(platform::localized(z.title));
        b->setToolTip(platform::localized(z.which == 1 ? "Collapse the outgoing handle onto the node; with Option both"
                                                        : "Collapse the incoming handle onto the node; with Option both"));
        b->setEnabled(false);
        const int which = z.which;
        // The modifiers are read when the click arrives, not when the connection is made. The
        // button is the sender, so the captured pointer is valid whenever the lambda runs.
        connect(b, &QToolButton::clicked, this,
                [this, b, which] { ChooseZeroOutControlPointPath(which, b->clickModifiers()); });
        // Handle 1 is stored in slot 0 and handle 2 in slot 1.
        mPathZeroOutButtons[size_t(z.which - 1)] = b;
        handles->addWidget(b);
    }
    handles->addStretch(1);
    grid->addLayout(handles, row++, 0, 1, 5);

    auto* importRow = new QHBoxLayout;
    auto* import = new QPushButton(platform::localized("Import SVG Path..."), page);
    import->setEnabled(false);
    connect(import, &QPushButton::clicked, this, [this] { ChooseImportSVGPath(); });
    mPathImportSVGBtn = import;
    importRow->addWidget(import);
    importRow->addStretch(1);
    grid->addLayout(importRow, row++, 0, 1, 5);
}

// Uses four grid rows (alignment caption, alignment buttons, colour, edit) and leaves row just
// past them for the caller.
void GVInspectorPathTextPage::BuildTextButtons(QWidget* page, QGridLayout* grid, int& row, ANColorPanel* colorPanel)
{
    auto* align = new QHBoxLayout;
    const struct {
        int tag;
        const char* title;
    } alignments[] = {{0, "Left"}, {2, "Center"}, {1, "Right"}, {3, "Justify"}};
    // The table is in display order, but the tag is what counts: Center is shown second, has tag
    // 2, sits in slot 2 and finds its undo name at index 2 in ChooseAlignText.
    for (const auto& a : alignments) {
        auto* b = new QToolButton(page);
        b->setText(platform::localized(a.title));
        b->setProperty("tag", a.tag);
        b->setEnabled(false);
        const int tag = a.tag;
        connect(b, &QToolButton::clicked, this, [this, tag] { ChooseAlignText(tag); });
        mTextAlignButtons[size_t(a.tag)] = b;
        align->addWidget(b);
    }
    align->addStretch(1);
    grid->addWidget(new QLabel(platform::localized("Alignment"), page), row++, 0);
    grid->addLayout(align, row++, 0, 1, 5);

    mTextForeColorWell = new ANColorWell(colorPanel, page);
    mTextForeColorWell->setEnabled(false);
    connect(mTextForeColorWell, &ANColorWell::colorChosen, this,
            [this](ANColorWell* well) { ChooseTextForeColor(well->color()); });
    grid->addWidget(new QLabel(platform::localized("Color"), page), row, 0);
    grid->addWidget(mTextForeColorWell, row++, 1, 1, 2);

    auto* editRow = new QHBoxLayout;
    auto* edit = new QPushButton(platform::localized("Edit Text..."), page);
    edit->setEnabled(false);
    connect(edit, &QPushButton::clicked, this, [this] { ChooseEdit2DText(); });
    mTextEditBtn = edit;
    editRow->addWidget(edit);
    editRow->addStretch(1);
    grid->addLayout(editRow, row++, 0, 1, 5);
}

QAbstractButton* GVInspectorPathTextPage::PathZeroOutButton(int which) const
{
    // Handles other than 1 and 2 give null, so the subtraction cannot index outside the array.
    return which == 1 || which == 2 ? mPathZeroOutButtons[size_t(which - 1)] : nullptr;
}

QAbstractButton* GVInspectorPathTextPage::PathNodeStepButton(int step) const
{
    // Only -1 and 1 have a button; a step of 0 or 2 gives null.
    return step == -1 ? mPathNodeStepButtons[0] : step == 1 ? mPathNodeStepButtons[1] : nullptr;
}

QAbstractButton* GVInspectorPathTextPage::TextAlignButton(int tag) const
{
    return tag >= 0 && tag < 4 ? mTextAlignButtons[size_t(tag)] : nullptr;
}

void GVInspectorPathTextPage::EnablePathTextOutlets(GVSprite* s, GVGLObject* cast)
{
    // Path node controls: the path object enables them for a selected node.
    if (CurrentSpriteKind() != kPathTextPathKind)
        for (auto& [id, slider] : mPathControls)
            slider->setEnabled(false);
    // With no sprite, or a locked one, every button and the colour well end up disabled.
    const bool editable = s && !s->GetLocked();
    // The dynamic_cast here is what makes the static_cast below valid: p is non-null whenever path
    // is true.
    const bool path = editable && CurrentSpriteKind() == kPathTextPathKind && dynamic_cast<GVGLPath*>(cast);
    auto* p = path ? static_cast<GVGLPath*>(cast) : nullptr;
    // Import needs only a path object, even one with no paths yet, while the step and handle
    // buttons also need a count above zero.
    if (mPathImportSVGBtn)
        mPathImportSVGBtn->setEnabled(path);
    // The test of path comes first, so p is not read when it is null.
    for (QAbstractButton* b : mPathNodeStepButtons)
        if (b)
            b->setEnabled(path && p->mTotPaths() > 0);
    for (QAbstractButton* b : mPathZeroOutButtons)
        if (b)
            b->setEnabled(path && p->mTotPaths() > 0);

    const bool text = editable && (CurrentSpriteKind() == kPathTextTextKind || CurrentSpriteKind() == kPathTextCounterKind);
    for (QAbstractButton* b : mTextAlignButtons)
        if (b)
            b->setEnabled(text);
    if (mTextEditBtn)
        mTextEditBtn->setEnabled(text);
    if (mTextForeColorWell) {
        mTextForeColorWell->setEnabled(text);
        // The well shows the colour the text starts with.
        const std::optional<platform::ANAttributedString> string = text && cast ? cast->GetCastString() : std::nullopt;
        // An empty string has no index 0 to take attributes from. Text in several colours is shown
        // by its first one.
        if (string && !string->isEmpty()) {
            const platform::TextAttributes& a = string->attributesAtIndex(0);
            if (a.foregroundColor && a.foregroundColor->isValid())
                mTextForeColorWell->setColor(*a.foregroundColor);
        }
    }
}

// ---- path -------------------------------------------------------------------------------------

void GVInspectorPathTextPage::ChooseImportSVGPath()
{
    // The panel is opened only when the current sprite is a path.
    GVSprite* current = currentSprite();
    if (!pathTextPathOf(current))
        return;
    platform::OpenPanelRequest request;
    request.title = platform::localized("Import SVG path");
    // Both spellings are listed so that a filter that minds case still shows either.
    request.allowedExtensions = {QStringLiteral("svg"), QStringLiteral("SVG")};
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    request.parent = mInspector->inspectorWindow();
    const QStringList chosen = platform::UiServices::instance().runOpenPanel(request);
    // An empty list means there is nothing to import, so this ends without a message.
    if (chosen.isEmpty())
        return;
    ImportSVGPathFile(chosen.first());
}

// Reads and filters the file before touching the undo registrar, so an unreadable file leaves no
// snapshot behind. Then every unlocked path in the selection gets the same outlines, as one step.
// Returns true only when at least one path changed; a failure after the file was read shows the
// alert.
bool GVInspectorPathTextPage::ImportSVGPathFile(const QString& file)
{
    GVSprite* current = currentSprite();
    ANUndo* registrar = undo();
    if (!pathTextPathOf(current) || !registrar)
        return false;
    ANImportFromSVG reader;
    // Set before parsing, since the reader applies its settings while it reads.
    reader.setReverseCoords(true);
    std::optional<platform::Array> outlines = reader.parseSVGFile(file);
    if (!outlines || outlines->empty()) {
        qWarning("Import SVG path Failed! (1)");
        alertNoSVGOutline(file);
        return false;
    }
    // Filtering can leave nothing even when the parser found outlines, hence the second test.
    const platform::Array filtered = GVGLPathExtrude::FilterPaths(*outlines);
    if (filtered.empty()) {
        qWarning("Import SVG path Failed! (2)");
        alertNoSVGOutline(file);
        return false;
    }
    const std::vector<GVSprite*> sprites = selectedSprites();
    registrar->MemorizeValuesForUndoWithCasts(sprites, pathTextNodeKeys());
    int changed = 0;
    for (GVSprite* s : sprites) {
        // The selection may mix kinds: locked sprites and those that are no path are skipped, not
        // treated as a failure.
        GVGLPath* path = s->GetLocked() ? nullptr : pathTextPathOf(s);
        if (!path)
            continue;
        // Success is judged by comparing the node data before and after the import, so a path that
        // ends up with equal data is not counted.
        const platform::Dict before = path->GetUndoCastDictWithKeys(pathTextNodeKeys());
        path->ImportPaths(filtered);
        if (path->GetUndoCastDictWithKeys(pathTextNodeKeys()) != before)
            ++changed;
    }
    // The snapshot is already taken, so the bracket is still closed with an empty name before the
    // alert appears.
    if (changed == 0) {
        // Outlines of single points make no path: nothing was replaced.
        registrar->RegisterUndoCastsWithActionName(QString(), pathTextNodeKeys());
        qWarning("Import SVG path Failed! (2)");
        alertNoSVGOutline(file);
        return false;
    }
    // The name goes in after translation, so a translated text can place it anywhere. The file
    // "logo.v2.svg" gives "logo.v2", as only the last suffix is dropped.
    registrar->RegisterUndoCastsWithActionName(
        platform::localized("Import Path %@").replace(QStringLiteral("%@"), QFileInfo(file).completeBaseName()),
        pathTextNodeKeys());
    if (mainObj())
        mainObj()->setMSelector(0);
    // The path count may have changed, and the node and handle buttons depend on it.
    EnableOutlets();
    return true;
}

void GVInspectorPathTextPage::ChooseZeroOutControlPointPath(int which, Qt::KeyboardModifiers modifiers)
{
    GVSprite* current = currentSprite();
    GVGLPath* path = pathTextPathOf(current);
    ANUndo* registrar = undo();
    // Everything is checked before the snapshot: a path, unlocked, a registrar, and handle 1 (out)
    // or 2 (in). Unlike the import, this acts on the current sprite alone.
    if (!path || current->GetLocked() || !registrar || (which != 1 && which != 2))
        return;
    // Option overrides the button pressed: handle 2 with Option collapses 1 and then 2.
    const bool both = platform::input::isOptionDown(modifiers);
    // The handles are the document's: the change is one undo step.
    const platform::Dict before = path->GetUndoCastDictWithKeys(pathTextNodeKeys());
    registrar->MemorizeValuesForUndoWithCasts({current}, pathTextNodeKeys());
    if (both) {
        path->ZeroOutControlPointPath(1);
        path->ZeroOutControlPointPath(2);
    } else {
        path->ZeroOutControlPointPath(which);
    }
    // Handles that were already collapsed leave the data equal, so the name stays empty and no
    // step is made.
    const bool changed = path->GetUndoCastDictWithKeys(pathTextNodeKeys()) != before;
    registrar->RegisterUndoCastsWithActionName(
        changed ? platform::localized(both ? "Collapse Handles" : "Collapse Handle") : QString(), pathTextNodeKeys());
}

void GVInspectorPathTextPage::ChooseSelectNextPrevNode(int step)
{
    // Only the sign counts: -3 becomes -1, while 0 and 5 become 1. Selecting a node is not
    // bracketed for undo.
    if (GVGLPath* path = pathTextPathOf(currentSprite()))
        path->SelectNextPrevNode(step < 0 ? -1 : 1);
}

// ---- text -------------------------------------------------------------------------------------

void GVInspectorPathTextPage::ChooseAlignText(int tag)
{
    ANUndo* registrar = undo();
    // A tag that is no text alignment is refused before any snapshot is taken.
    if (!currentSprite() || !registrar || !platform::isValidTextAlignment(tag))
        return;
    // Descendants are included, so aligning a parent also reaches the text below it. The snapshot
    // must cover this same list.
    const std::vector<GVSprite*> sprites = mInspector->selectedSpritesWithDescendants();
    registrar->MemorizeValuesForUndoWithCasts(sprites, GVSprite::TextUndoKeys());
    int changed = 0;
    // Adds 1 for each sprite that is unlocked and whose setter reports a change; the setter is not
    // called on locked sprites.
    for (GVSprite* s : sprites)
        changed += !s->GetLocked() && s->SetTextAlignment(tag) ? 1 : 0;
    static const char* const kAlignNames[] = {"Align Text to Left", "Align Text to Right", "Align Text to Center",
                                              "Justify Text"};
    // A tag that passes the check but lies outside the four names gets the general one, which
    // keeps the index inside the table.
    const QString name = tag >= 0 && tag < 4 ? platform::localized(kAlignNames[tag]) : platform::localized("Align Text");
    registrar->RegisterUndoCastsWithActionName(changed ? name : QString(), GVSprite::TextUndoKeys());
}

void GVInspectorPathTextPage::ChooseTextForeColor(const QColor& color)
{
    ANUndo* registrar = undo();
    // An invalid colour is refused here, before the snapshot.
    if (!currentSprite() || !registrar || !color.isValid())
        return;
    // Works like ChooseAlignText: the same sprites, the same undo keys and one step for them all.
    const std::vector<GVSprite*> sprites = mInspector->selectedSpritesWithDescendants();
    registrar->MemorizeValuesForUndoWithCasts(sprites, GVSprite::TextUndoKeys());
    int changed = 0;
    for (GVSprite* s : sprites)
        changed += !s->GetLocked() && s->SetTextForeColor(color) ? 1 : 0;
    registrar->RegisterUndoCastsWithActionName(changed ? platform::localized("Change Font Color") : QString(),
                                               GVSprite::TextUndoKeys());
}

void GVInspectorPathTextPage::ChooseEdit2DText()
{
    // Opens an editor for the current sprite only, whatever else is selected. A counter goes to
    // the host and a text to the document manager, if there is one; other casts do nothing. No
    // undo step is made here.
    GVSprite* current = currentSprite();
    GVGLObject* cast = current ? current->mCastOfSprite() : nullptr;
    if (!cast || !mainObj())
        return;
    // The same editors a double click on the stage opens.
    if (dynamic_cast<GVGL2DCounter*>(cast)) {
        mainObj()->Edit2DCounter(cast);
    } else if (dynamic_cast<GVGLText*>(cast)) {
        if (GVGLManager* doc = mainObj()->mDocObj())
            doc->Edit2DText(cast);
    }
}

// ---- the inspector's entry points on this page ---------------------------------------------

void GVInspector::SetEnablePathSlider(int id, bool to)
{
    // The forwarders from here on use mPathTextPage without a null test, so the page must exist
    // before they are called.
    mPathTextPage->SetEnablePathSlider(id, to);
}

void GVInspector::SetPointSlider(int id, float to)
{
    mPathTextPage->SetPointSlider(id, to);
}

void GVInspector::SetSelectedNodeNumber(const QString& label)
{
    mPathTextPage->SetSelectedNodeNumber(label);
}

void GVInspector::ChooseImportSVGPath()
{
    mPathTextPage->ChooseImportSVGPath();
}

void GVInspector::ChooseZeroOutControlPointPath(int which, Qt::KeyboardModifiers modifiers)
{
    // The caller supplies the modifiers here, whereas the page's own buttons supply those of their
    // click.
    mPathTextPage->ChooseZeroOutControlPointPath(which, modifiers);
}

void GVInspector::ChooseSelectNextPrevNode(int step)
{
    mPathTextPage->ChooseSelectNextPrevNode(step);
}

void GVInspector::ChooseAlignText(int tag)
{
    mPathTextPage->ChooseAlignText(tag);
}

void GVInspector::ChooseTextForeColor(const QColor& color)
{
    // The page does the checks on selection and colour, so none are repeated here.
    mPathTextPage->ChooseTextForeColor(color);
}

void GVInspector::ChooseEdit2DText()
{
    mPathTextPage->ChooseEdit2DText();
}
