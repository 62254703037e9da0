/*
 * Runs a modal, frameless text window over the stage and turns what was typed into a new text
 * object or an undoable change to an existing one. Open2DTextEditorWindowWithCast drives it: it
 * builds the widgets on first use, loads the text, blocks in runModal and then acts on the code
 * passed to the dialog's done, 1 to apply and 0 to cancel. mKind holds the kind during a call and
 * decides whether OK must first pass the counter's bracket check. A document closing meanwhile
 * ends the run too, with a flag that keeps the edited cast from being touched.
 */
#include "Classes/Inspector/AN2DTextEditor.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANEditorColorWell.h"
#include "Classes/Inspector/ANTextEditorTextView.h"
#include "Classes/Inspector/ANTextRuler.h"
#include "Classes/Objects/GVGL2DCounter.h"
#include "Classes/Objects/GVGLText.h"
#include "Classes/Paths/GVGL3DText.h"
#include "Platform/Localization.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Resources.h"
#include "Platform/UI/UiServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using platform::ANAttributedString;

namespace {

constexpr float kMinTransparency = 0.05f;
constexpr float kMaxTransparency = 1.0f;
// The transparency slider counts hundredths.
constexpr int kSliderScale = 100;

// A NaN is unequal to itself and is caught first, since std::clamp would hand it back unchanged.
// With the limits above, 0 becomes 0.05 and 1.5 becomes 1.
float ClampTransparency(float v, float low, float high)
{
    if (!(v == v))
        return low;
    return std::clamp(v, low, high);
}

// Null marks a kind the editor does not handle; opening the window relies on this as its test. The
// names are also the keys for the translated title.
const char* KindName(int kind)
{
    switch (kind) {
    case AN2DTextEditor::k3DTextKind: return "3D Text";
    case AN2DTextEditor::k2DTextKind: return "2D Text";
    case AN2DTextEditor::kCounterKind: return "2D Counter";
    case AN2DTextEditor::kLetteringKind: return "2D Lettering";
    default: return nullptr;
    }
}

// The text a new object starts with: the resource "Write Your Text Here".
// It is white, as typed text that takes its attributes is: the editor
// lies over the stage, which is dark unless the user changes it.
ANAttributedString StartingText()
{
    const QString path = platform::pathForResource(QStringLiteral("Write Your Text Here"), QStringLiteral("rtf"));
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        // At most 1 << 20 bytes, which is 1048576, are read. An unreadable or undecodable file
        // falls through to the built-in text below.
        if (auto text = ANAttributedString::initWithRTF(file.read(1 << 20)))
            return *text;
    }
    qWarning("The text editor's starting text (Write Your Text Here.rtf) is missing from the resources");
    platform::TextAttributes a;
    a.font = platform::TextFont{platform::TextFont::defaultFamily(), 48.0, false, false};
    a.foregroundColor = QColor(Qt::white);
    return ANAttributedString(platform::localized("Write Your Text Here"), a);
}

// The cast key whose undo restores the text: the 2D text keeps it as RTF,
// the 3D text and the counter as an archived string.
QString TextUndoKey(GVGLObject* cast)
{
    return dynamic_cast<GVGLText*>(cast) ? QStringLiteral("textData") : QStringLiteral("stringData");
}

// Having no value means that the class holds no editable text, which differs from a text that is
// empty. The classes tested here, in SetCastString and in TextUndoKey must stay in step, or a text
// could be loaded but not stored or undone.
std::optional<ANAttributedString> CastString(GVGLObject* cast)
{
    if (auto* t = dynamic_cast<GVGLText*>(cast))
        return t->GetString();
    if (auto* t = dynamic_cast<GVGL3DText*>(cast))
        return t->GetString();
    if (auto* t = dynamic_cast<GVGL2DCounter*>(cast))
        return t->GetString();
    return std::nullopt;
}

void SetCastString(GVGLObject* cast, const ANAttributedString& text)
{
    if (auto* t = dynamic_cast<GVGLText*>(cast))
        t->SetString(text);
    else if (auto* t = dynamic_cast<GVGL3DText*>(cast))
        t->SetString(text);
    else if (auto* t = dynamic_cast<GVGL2DCounter*>(cast))
        t->SetString(text);
}

} // namespace

AN2DTextEditor::AN2DTextEditor(ANDocumentHost* mainObj, QObject* parent) : QObject(parent), m_mMainObj(mainObj)
{
    // A document replaced while the window is open (a path from a second
    // editor, an action object's open) frees the cast being edited.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ANNotificationNames::DocumentWillClose, [this](const platform::Notification&) {
            // Outside a run no cast is held, so a closing document is of no concern.
            if (!mRunning)
                return;
            // The flag is set before done, because done ends the modal run and the code after it
            // looks at the flag first.
            mDocumentClosedDuringRun = true;
            if (m_mTextEditorWindow)
                m_mTextEditorWindow->done(0);
        });
}

AN2DTextEditor::~AN2DTextEditor()
{
    // The observer's lambda captures this object, so it must not outlive it.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Returns an empty string for a valid counter text, otherwise an untranslated message that the
// caller localizes. The tests go from the outside in, so only the first problem is reported.
QString AN2DTextEditor::CounterTextError(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Cannot set an empty string.");
    const qsizetype open = text.indexOf(QLatin1Char('['));
    if (open < 0)
        return QStringLiteral("The [ is missed");
    // The first closing bracket of the whole text is taken, so "a] [5]" is refused although a
    // proper pair follows.
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (close < 0)
        return QStringLiteral("The ] is missed");
    if (close < open)
        return QStringLiteral("The ] must go after the [");
    // Every full stop of the text counts, not only those in the brackets.
    if (close - open - 1 <= text.count(QLatin1Char('.')))
        return QStringLiteral("You must enter a value between the brackets. E.g. [123] or [12.00]");
    // "[12.00]" gets here: five characters between the brackets against one full stop. "[]" with 0
    // against 0 and "[.]" with 1 against 1 do not.
    return QString();
}

// Gives, for example, New 2D Text, or for an edit Edit 2D Text followed by the sprite's name in
// quotes. The same string later names the undo step.
QString AN2DTextEditor::WindowTitle(int spriteKind, const QString& spriteName, bool edit)
{
    const char* kind = KindName(spriteKind);
    QString title = platform::localized(edit ? "Edit" : "New") + QLatin1Char(' ') +
                    (kind ? platform::localized(kind) : QString());
    if (edit)
        title += QStringLiteral(" \"") + spriteName + QStringLiteral(" \"");
    return title;
}

void AN2DTextEditor::BuildWindow()
{
    // The member is set only at the end of the building, so a window that exists has all its
    // widgets. Later calls return here and keep the widgets and their state.
    if (m_mTextEditorWindow)
        return;
    auto window = std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    window->setObjectName(QStringLiteral("mTextEditorWindow"));
    // The window paints no background of its own, so the stage can show through the text view
    // according to its alpha. The ruler and the row of controls fill theirs to stay readable.
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The raw pointers are owned by the dialog through Qt's parent chain, so the members must not
    // delete them.
    m_mTextEditorTextView = new ANTextEditorTextView(window.get());
    mRuler = new ANTextRuler(m_mTextEditorTextView, window.get());
    mRuler->setAutoFillBackground(true);

    auto* controls = new QWidget(window.get());
    controls->setObjectName(QStringLiteral("textEditorControls"));
    controls->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(6, 4, 6, 4);
    auto* rulerButton = new QPushButton(platform::localized("Ruler"), controls);
    rulerButton->setObjectName(QStringLiteral("textEditorRulerButton"));
    rulerButton->setCheckable(true);
    rulerButton->setChecked(true);
    rulerButton->setAutoDefault(false);
    row->addWidget(rulerButton);
    row->addWidget(new QLabel(platform::localized("Outline:"), controls));
    m_oTextEditorStrokeWidthSlider = new QSlider(Qt::Horizontal, controls);
    m_oTextEditorStrokeWidthSlider->setObjectName(QStringLiteral("oTextEditorStrokeWidthSlider"));
    m_oTextEditorStrokeWidthSlider->setRange(0, 20);
    m_oTextEditorStrokeWidthSlider->setMaximumWidth(120);
    row->addWidget(m_oTextEditorStrokeWidthSlider);
    m_oStrokeColorWell = new ANEditorColorWell(controls);
    m_oStrokeColorWell->setObjectName(QStringLiteral("oStrokeColorWell"));
    row->addWidget(m_oStrokeColorWell);
    row->addSpacing(12);
    row->addWidget(new QLabel(platform::localized("Background:"), controls));
    m_o2DTextEditorWindowTransparency = new QSlider(Qt::Horizontal, controls);
    m_o2DTextEditorWindowTransparency->setObjectName(QStringLiteral("o2DTextEditorWindowTransparency"));
    m_o2DTextEditorWindowTransparency->setRange(0, kSliderScale);
    m_o2DTextEditorWindowTransparency->setMaximumWidth(120);
    row->addWidget(m_o2DTextEditorWindowTransparency);
    row->addStretch();
    m_mTextEditorTextCancelBtn = new QPushButton(platform::localized("Cancel"), controls);
    m_mTextEditorTextCancelBtn->setObjectName(QStringLiteral("mTextEditorTextCancelBtn"));
    m_mTextEditorTextCancelBtn->setAutoDefault(false);
    m_mTextEditorTextOkBtn = new QPushButton(platform::localized("OK"), controls);
    m_mTextEditorTextOkBtn->setObjectName(QStringLiteral("mTextEditorTextOkBtn"));
    // Return belongs to the text, not to the OK button.
    m_mTextEditorTextOkBtn->setAutoDefault(false);
    row->addWidget(m_mTextEditorTextCancelBtn);
    row->addWidget(m_mTextEditorTextOkBtn);

    layout->addWidget(mRuler);
    layout->addWidget(m_mTextEditorTextView, 1);
    layout->addWidget(controls);

    // The view is given its colour well and width slider before awakeFromNib, so that they are in
    // place when its setup runs.
    m_mTextEditorTextView->setOStrokeColorWell(m_oStrokeColorWell);
    m_mTextEditorTextView->setOTextEditorStrokeWidthSlider(m_oTextEditorStrokeWidthSlider);
    m_mTextEditorTextView->awakeFromNib();
    mRuler->setColorHandler([this](const QColor& color) { m_mTextEditorTextView->changeColor(color); });

    connect(m_mTextEditorTextOkBtn, &QPushButton::clicked, this, [this] { ApplyButton(1); });
    connect(m_mTextEditorTextCancelBtn, &QPushButton::clicked, this, [this] { ApplyButton(0); });
    // The slider's whole number is turned back into a fraction: 40 gives 0.4.
    connect(m_o2DTextEditorWindowTransparency, &QSlider::valueChanged, this,
            [this](int value) { SetTransparency2DTextEditorWindow(float(value) / kSliderScale); });
    connect(m_oTextEditorStrokeWidthSlider, &QSlider::valueChanged, this, [this] { SetTextStrokeWidth(); });
    connect(m_oStrokeColorWell, &ANEditorColorWell::colorChanged, this,
            [this] { m_mTextEditorTextView->ChooseTextStrokeColor(m_oStrokeColorWell); });
    connect(m_oStrokeColorWell, &QAbstractButton::toggled, this, [this](bool active) {
        if (active)
            mRuler->OpenColorPanel();
    });
    connect(rulerButton, &QAbstractButton::clicked, this, [this] { ChooseToggleTextRuler(); });
    m_mTextEditorWindow = std::move(window);
    // Brings the new slider to the value already held, which may have been set before the window
    // existed.
    setM2DTextEditorWindowTransparency(m_m2DTextEditorWindowTransparency);
}

// This and the accessors below build the window on demand, so their widgets can be reached before
// the editor has first been opened.
QDialog* AN2DTextEditor::mTextEditorWindow()
{
    BuildWindow();
    return m_mTextEditorWindow.get();
}

ANTextEditorTextView* AN2DTextEditor::mTextEditorTextView()
{
    BuildWindow();
    return m_mTextEditorTextView;
}

QPushButton* AN2DTextEditor::mTextEditorTextOkBtn()
{
    BuildWindow();
    return m_mTextEditorTextOkBtn;
}

QPushButton* AN2DTextEditor::mTextEditorTextCancelBtn()
{
    BuildWindow();
    return m_mTextEditorTextCancelBtn;
}

QSlider* AN2DTextEditor::o2DTextEditorWindowTransparency()
{
    BuildWindow();
    return m_o2DTextEditorWindowTransparency;
}

QSlider* AN2DTextEditor::oTextEditorStrokeWidthSlider()
{
    BuildWindow();
    return m_oTextEditorStrokeWidthSlider;
}

ANEditorColorWell* AN2DTextEditor::oStrokeColorWell()
{
    BuildWindow();
    return m_oStrokeColorWell;
}

ANTextRuler* AN2DTextEditor::textRuler()
{
    BuildWindow();
    return mRuler;
}

// The direction from slider to view. The slider itself is not moved: at 3 it asks for 0.03, while
// the view gets the lower limit of 0.05.
void AN2DTextEditor::SetTransparency2DTextEditorWindow(float value)
{
    m_m2DTextEditorWindowTransparency = ClampTransparency(value, kMinTransparency, kMaxTransparency);
    if (m_mTextEditorTextView)
        m_mTextEditorTextView->setBackgroundAlpha(m_m2DTextEditorWindowTransparency);
}

// The direction from value to slider. Signals are blocked because the slider holds only
// hundredths: 0.333 sets it to 33, and its signal would write 0.33 back over the exact value. The
// text view takes up the value when the editor opens.
void AN2DTextEditor::setM2DTextEditorWindowTransparency(float value)
{
    m_m2DTextEditorWindowTransparency = ClampTransparency(value, kMinTransparency, kMaxTransparency);
    if (m_o2DTextEditorWindowTransparency) {
        const QSignalBlocker block(m_o2DTextEditorWindowTransparency);
        m_o2DTextEditorWindowTransparency->setValue(int(std::lround(m_m2DTextEditorWindowTransparency * kSliderScale)));
    }
}

// No width is passed along; the view was given the slider when the window was built.
void AN2DTextEditor::SetTextStrokeWidth(QObject* sender)
{
    Q_UNUSED(sender);
    if (m_mTextEditorTextView)
        m_mTextEditorTextView->changeAttributes(m_mTextEditorTextView);
}

void AN2DTextEditor::ChooseToggleTextRuler(QObject* sender)
{
    Q_UNUSED(sender);
    if (mRuler)
        mRuler->setVisible(!mRuler->isVisible());
}

// Both buttons come here, with 1 for OK and 0 for Cancel. The counter takes a detour through its
// check, and both ways end in ChooseApplyTextEditor.
void AN2DTextEditor::ApplyButton(int tag)
{
    if (mKind == kCounterKind)
        ChooseApplyCounter(tag);
    else
        ChooseApplyTextEditor(tag);
}

void AN2DTextEditor::ChooseApplyTextEditor(int tag)
{
    if (m_mTextEditorWindow)
        m_mTextEditorWindow->done(tag);
}

void AN2DTextEditor::ChooseApplyCounter(int tag)
{
    // Only OK is checked, so Cancel always gets out of a text that is not a valid counter.
    if (tag == 1 && m_mTextEditorTextView) {
        const QString error = CounterTextError(m_mTextEditorTextView->attributedString().string());
        if (!error.isEmpty()) {
            platform::AlertRequest alert;
            alert.title = platform::localized("Counter:");
            alert.message = platform::localized(error);
            alert.buttons = QStringList{platform::localized("OK")};
            // The alert belongs to the editor window. After it the method returns without calling
            // done, so the run goes on and the user can correct the text.
            alert.parent = m_mTextEditorWindow.get();
            platform::UiServices::instance().runAlert(alert);
            return;
        }
    }
    ChooseApplyTextEditor(tag);
}

// Cancels the edit if the given window is the editor or the editor is the active window; a request
// meant for another window leaves it open.
void AN2DTextEditor::CheckIfCloseTextEditorWindow(QWidget* window)
{
    if (!m_mTextEditorWindow)
        return;
    if (window == m_mTextEditorWindow.get() || QApplication::activeWindow() == m_mTextEditorWindow.get())
        ChooseApplyTextEditor(0);
}

void AN2DTextEditor::CloseTextEditorWindow()
{
    if (m_mTextEditorWindow && m_mTextEditorWindow->isVisible())
        m_mTextEditorWindow->done(0);
}

// Returns the new item, or null after an edit, a cancel or a refusal. The caller is blocked until
// the window closes.
GVTreeNode* AN2DTextEditor::Open2DTextEditorWindowWithCast(GVGLObject* cast, int spriteKind)
{
    // 1. Only the text kinds.
    if (!KindName(spriteKind)) {
        platform::UiServices::instance().beep();
        return nullptr;
    }
    // The text is fetched before anything is built or hidden, so a refused cast leaves the editor
    // and the stage as they were.
    std::optional<ANAttributedString> castText;
    if (cast) {
        castText = CastString(cast);
        // A cast of another class has no text to edit.
        if (!castText) {
            platform::UiServices::instance().beep();
            return nullptr;
        }
    }
    BuildWindow();
    QDialog* window = m_mTextEditorWindow.get();
    // Must be set before the run, since the buttons choose their path by it.
    mKind = spriteKind;
    // 2. The title.
    GVSprite* sprite = cast ? cast->mSprite() : nullptr;
    const QString title = WindowTitle(spriteKind, sprite ? sprite->name() : QString(), cast != nullptr);
    window->setWindowTitle(title);
    // 3.
    m_oStrokeColorWell->deactivate();
    // 4. The text; an edited object is hidden meanwhile.
    GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr;
    if (cast) {
        // From here on each way out has to turn drawing on again, except when the document has
        // closed and the cast with it.
        cast->SetCanDraw(false);
        if (m_mMainObj)
            m_mMainObj->RedisplayStageWindows();
    }
    m_mTextEditorTextView->setAttributedString(castText ? *castText : StartingText());
    m_mTextEditorTextView->selectAll();
    m_mTextEditorTextView->setFocus();
    // The ruler shows the attributes of the selection, so it is updated after the text has been
    // set and selected.
    mRuler->UpdateFromSelection();
    // 5.
    SetTransparency2DTextEditorWindow(m_m2DTextEditorWindowTransparency);

    // Over the stage view: the text view covers it from its top-left corner.
    // Only the part of the view that shows counts: in the grouped window a
    // stage larger than its pane is clipped by the backdrop.
    auto* stage = doc ? dynamic_cast<QWidget*>(doc->mView()) : nullptr;
    // A stage of 1920 by 1080 in a pane that shows 800 by 600 of it gives 800 by 600. A hidden or
    // absent stage gives an empty rectangle, and the fixed size below is used.
    const QRect shown = stage && stage->isVisible() ? stage->visibleRegion().boundingRect() : QRect();
    const bool stageShown = shown.width() > 0 && shown.height() > 0;
    QSize textSize = stageShown ? shown.size() : QSize(640, 360);
    // The height keeps 120 free for the rest of the window: on an available area of 1440 by 900
    // the text gets at most 1440 by 780.
    if (const QScreen* screen = stageShown ? stage->screen() : QGuiApplication::primaryScreen())
        textSize = textSize.boundedTo(screen->availableGeometry().size() - QSize(0, 120));
    // Equal minimum and maximum fix the view's size, so adjustSize fits the window around it and
    // not the other way round.
    m_mTextEditorTextView->setMinimumSize(textSize);
    m_mTextEditorTextView->setMaximumSize(textSize);
    window->adjustSize();
    // The view's place inside the window is taken off, so that the text and not the window meets
    // the corner. With the corner at (100, 200) and the view at (0, 40), the window goes to (100,
    // 160).
    if (stageShown)
        window->move(stage->mapToGlobal(shown.topLeft()) - m_mTextEditorTextView->pos());

    // 6.
    mRunning = true;
    // Cleared for each run, so that only a document closing during this one counts.
    mDocumentClosedDuringRun = false;
    const int result = platform::UiServices::instance().runModal(window);
    mRunning = false;
    // This test comes before any use of cast, sprite, doc or stage, all of which were fetched
    // before the run and may no longer exist.
    if (mDocumentClosedDuringRun) {
        // The cast, its sprite and their document are gone: nothing to
        // apply, show again or register.
        mDocumentClosedDuringRun = false;
        window->hide();
        if (mRuler->colorPanel())
            mRuler->colorPanel()->hide();
        mKind = 0;
        return nullptr;
    }

    GVTreeNode* created = nullptr;
    if (result == 1) {
        const ANAttributedString text = m_mTextEditorTextView->attributedString();
        if (!cast) {
            // 7. A new object.
            const QByteArray data = text.RTFDFromRange(text.fullRange());
            // The new object takes the size of the text view, cut to the stage: a view of 640 by
            // 360 on a stage of 400 by 300 gives 400 by 300.
            QRectF rect(QPointF(0, 0), QSizeF(m_mTextEditorTextView->size()));
            if (stage)
                rect = rect.intersected(QRectF(QPointF(0, 0), QSizeF(stage->size())));
            if (doc) {
                if (spriteKind == k2DTextKind)
                    created = doc->CreateNewTextWithData(data, text.string(), rect);
                else if (spriteKind == k3DTextKind)
                    created = doc->New3DTextWithAttributedString(text);
                else if (spriteKind == kLetteringKind)
                    doc->CreateNew2DTextLetteringWithData(data, rect);
            }
        } else {
            // 7. The new text, as one undo step.
            ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
            const QStringList keys{TextUndoKey(cast)};
            // The old text is recorded before SetCastString and the step registered after it.
            // Without an undo object or a sprite the text is still changed, only without an undo
            // step.
            if (undo && sprite)
                undo->MemorizeValuesForUndoWithCasts({sprite}, keys);
            SetCastString(cast, text);
            if (undo && sprite)
                undo->RegisterUndoCastsWithActionName(title, keys);
            cast->SetCanDraw(true);
        }
    } else if (cast) {
        // 8.
        cast->SetCanDraw(true);
    }
    // 9.
    window->hide();
    // The ruler may not have a colour panel yet. If it has, it is a window of its own and would
    // stay open after the editor.
    if (mRuler->colorPanel())
        mRuler->colorPanel()->hide();
    // Drawing was turned on again above; this repaint is what brings the object back to the stage,
    // after a cancel as well.
    if (cast && m_mMainObj)
        m_mMainObj->RedisplayStageWindows();
    mKind = 0;
    return created;
}
