// The main window of the editor and the player: it shows the stage, holds
// the menu bar and the toolbar, hands keys without Command to the
// document's stage shortcuts, applies text changes of the selection and
// remembers its aspect ratio for proportional resizing.
#pragma once

#include <QMainWindow>

#include <functional>

class GVMain;
class GVSprite;
class GVSprites;
class QAction;
class QFont;

class GVStageWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit GVStageWindow(GVMain* mainObj, QWidget* parent = nullptr);
    ~GVStageWindow() override;

    GVMain* oMainObj() const { return m_oMainObj; }
    GVSprites* oSpritesObj() const;

    // Height divided by width of the content.
    void SetLastAspectRatio();
    float gLastAspectRatio() const { return m_gLastAspectRatio; }

    // Items kTagSelectAll and kTagQuit are enabled unless an export runs.
    static bool validateMenuItemTag(int tag, bool* handled);
    // The same for a menu item: kTagSelectAll and kTagQuit by the export rule, every
    // other item by the application controller's rules (enabled without
    // one).
    bool validateMenuItem(QAction* item) const;

    // Keys without Command go to the document's stage shortcuts; with
    // Command the window's standard handling takes them.
    void keyDown(QKeyEvent* event);
    void keyUp(QKeyEvent* event);

    void selectAll(QObject* sender = nullptr);
    // Text changes of the selection. The action names are those the undo
    // step gets.
    // Only with a current sprite; one undo step when a text changed. The
    // alignment is the sender's tag, the colour the sender's (a colour
    // well, or a "color" property); the font is set whole on every
    // character. The player changes nothing.
    void ChangeTextAlignment(QObject* sender);
    void ChangeTextForeColor(QObject* sender);
    void changeFont(const QFont& font);
    static QString TextAlignmentActionName(int tag);
    static QString FontActionName(const QFont& font);

    // The content size (the central widget's size).
    QSize contentSize() const;
    // Resizes the window so its content takes this size.
    void setContentSize(const QSize& size);
    // The room a shown toolbar takes above the content; 0 while no toolbar
    // shows.
    float ToolbarHeight() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sends each sprite the edit acts on the change; the step is named
    // `actionName`.
    void changeSelectedTexts(const std::function<bool(GVSprite*)>& change, const QString& actionName);

    GVMain* m_oMainObj = nullptr;
    float m_gLastAspectRatio = 0.0f;
    bool mApplyingAspect = false;
};
