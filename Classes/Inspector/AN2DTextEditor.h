// The modal text editor of the 2D text, 2D counter and 3D text objects: a
// translucent frameless window with a rich-text view over the stage. It
// either makes a new object from the typed text or replaces the text of an
// existing one as one undo step. The inspector owns it; the factory reaches
// it through AN2DTextEditorSink.
#pragma once

#include "Classes/Factory/AN2DTextEditorSink.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class ANEditorColorWell;
class ANDocumentHost;
class ANTextEditorTextView;
class ANTextRuler;
class GVGLObject;
class GVTreeNode;
class QDialog;
class QPushButton;
class QSlider;
class QWidget;

class AN2DTextEditor : public QObject, public AN2DTextEditorSink {
    Q_OBJECT
public:
    // The object kinds the editor takes.
    static constexpr int k3DTextKind = 10;
    static constexpr int k2DTextKind = 12;
    static constexpr int kCounterKind = 19;
    static constexpr int kLetteringKind = 26;

    explicit AN2DTextEditor(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~AN2DTextEditor() override;

    // Runs the editor modally for a new object (no cast) or on the cast.
    // Answers what the creation call answered for a new object, null
    // otherwise; a kind it does not take beeps and shows nothing.
    GVTreeNode* Open2DTextEditorWindowWithCast(GVGLObject* cast, int spriteKind) override;
    // The buttons' actions: end the modal run with the tag (1 OK). For
    // counters OK first checks the text and may keep the window open.
    void ChooseApplyTextEditor(int tag);
    void ChooseApplyCounter(int tag);
    // Ends the run as Cancel would when the window (or the active one) is
    // the editor's.
    void CheckIfCloseTextEditorWindow(QWidget* window);
    // Ends a visible run with 0 (quit, document close).
    void CloseTextEditorWindow();
    // 0.05...1: the white background's alpha; the slider's action.
    void SetTransparency2DTextEditorWindow(float value);
    float m2DTextEditorWindowTransparency() const { return m_m2DTextEditorWindowTransparency; }
    // Stores the value and moves the slider to it.
    void setM2DTextEditorWindowTransparency(float value);
    // The width slider's action: the stroke goes onto the selection.
    void SetTextStrokeWidth(QObject* sender = nullptr);
    void ChooseToggleTextRuler(QObject* sender = nullptr);

    // The message the counter check refuses the text with; empty when
    // the text holds a bracketed value.
    static QString CounterTextError(const QString& text);
    // The title of a run: "New"/"Edit", the kind's name and the sprite's
    // name in quotes.
    static QString WindowTitle(int spriteKind, const QString& spriteName, bool edit);

    // Outlets.
    QDialog* mTextEditorWindow();
    ANTextEditorTextView* mTextEditorTextView();
    QPushButton* mTextEditorTextOkBtn();
    QPushButton* mTextEditorTextCancelBtn();
    QSlider* o2DTextEditorWindowTransparency();
    QSlider* oTextEditorStrokeWidthSlider();
    ANEditorColorWell* oStrokeColorWell();
    // The ruler: the font, size, style, colour and alignment controls.
    ANTextRuler* textRuler();

private:
    void BuildWindow();
    void ApplyButton(int tag);

    ANDocumentHost* m_mMainObj = nullptr;
    float m_m2DTextEditorWindowTransparency = 0.05f;
    int mKind = 0;
    // Set while a modal run is on; the document closing under it ends the
    // run, and the edited cast is not touched again.
    bool mRunning = false;
    bool mDocumentClosedDuringRun = false;
    std::unique_ptr<QDialog> m_mTextEditorWindow;
    ANTextEditorTextView* m_mTextEditorTextView = nullptr;
    QPushButton* m_mTextEditorTextOkBtn = nullptr;
    QPushButton* m_mTextEditorTextCancelBtn = nullptr;
    QSlider* m_o2DTextEditorWindowTransparency = nullptr;
    QSlider* m_oTextEditorStrokeWidthSlider = nullptr;
    ANEditorColorWell* m_oStrokeColorWell = nullptr;
    ANTextRuler* mRuler = nullptr;
};
