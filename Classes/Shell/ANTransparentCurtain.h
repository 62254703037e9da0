// The pop-up palette: a translucent borderless window of new-object
// buttons dropped down from a toolbar button (2D objects, 3D objects,
// import). A click on one of its buttons, or pressing on the toolbar button,
// dragging onto a palette button and releasing there, creates that object.
// A click elsewhere, a menu opening or the application going to the
// background closes it. At most one palette is open at a time.
#pragma once

#include "Classes/Document/ANMenuTags.h"

#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class ANCurtainButton;
class ANTransparentCurtainWindow;
class GVMain;
class QMouseEvent;
class QWidget;

// The screen area of the toolbar button that opened the palette; empty
// exactly while no palette is open.
extern QRect gTransparentCurtainButtonRect;

class ANTransparentCurtain : public QObject {
    Q_OBJECT
public:
    // Toolbar tags that choose a pane; any other tag shows the 2D pane.
    enum {
        kPane2D = ANMenuTags::kTagNew2DText,
        kPane3D = ANMenuTags::kTagNewCube,
        kPaneImport = ANMenuTags::kTagImportSprite
    };
    // Palette buttons with this tag are labels: inert under the mouse.
    enum { kInertTag = -10 };

    explicit ANTransparentCurtain(QObject* parent = nullptr);
    ~ANTransparentCurtain() override;

    GVMain* mMainObj() const { return m_mMainObj; }
    void setMMainObj(GVMain* mainObj) { m_mMainObj = mainObj; }
    QWidget* mCurtainView() const { return m_mCurtainView; }
    ANTransparentCurtainWindow* mTransparentWindow() const { return m_mTransparentWindow; }

    // The three panes; the controller owns them while no palette shows them.
    QWidget* o2DView() const { return m_o2DView.get(); }
    QWidget* o3DView() const { return m_o3DView.get(); }
    QWidget* oImportView() const { return m_oImportView.get(); }
    QWidget* PaneForTag(int tag) const;

    // What a palette button asks for: the application controller creates
    // the object of the sender's tag (its NewObject command).
    void setNewObjectHandler(std::function<void(QObject* sender)> handler) { mNewObject = std::move(handler); }
    void NewObject(QObject* sender);

    // Opens the pane of the tag with the palette's top-left corner at the
    // screen point moved 2 to the right. Nothing when a palette is open.
    void OpenTransparentCurtain(int tag, const QPoint& atScreenPoint);
    // False when no palette is open; otherwise closes it and answers true.
    bool CloseTransparentCurtain();
    // Sent by the application for every left mouse-down (receiver is the
    // object the event goes to): closes the palette unless the click falls
    // in the palette window or on the area of the toolbar button that
    // opened it. Always answers false.
    bool CloseTransparentCurtainB(QObject* receiver, const QPointF& globalPos, quint64 timestamp = 0);
    bool CloseTransparentCurtainB(QObject* receiver, const QMouseEvent* event);
    // True when the mouse-down of this timestamp closed the palette through
    // CloseTransparentCurtainB: that click only dismisses the palette.
    bool ClosedByMouseDown(quint64 timestamp) const;

    // Pictures of the palette buttons and of the three toolbar buttons,
    // drawn by the program.
    static QPixmap CurtainIcon(int tag, const QString& title, bool rollover);
    // The size of the pictures CurtainIcon makes for the tag.
    static QSize CurtainIconSize(int tag);
    static QPixmap ToolbarIcon(int tag);
    // Title of the object a palette button creates.
    static QString ObjectTitle(int tag);

public slots:
    // A menu opens or the application goes to the background.
    void menuNotification();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QWidget> MakePane(const QString& title, const QList<int>& tags, int columns);
    void StartObserving();
    void StopObserving();

    GVMain* m_mMainObj = nullptr;
    std::unique_ptr<QWidget> m_o2DView;
    std::unique_ptr<QWidget> m_o3DView;
    std::unique_ptr<QWidget> m_oImportView;
    QWidget* m_mCurtainView = nullptr;
    ANTransparentCurtainWindow* m_mTransparentWindow = nullptr;
    std::function<void(QObject*)> mNewObject;
    QMetaObject::Connection mStateConnection;
    bool mObserving = false;
    bool mHasClosedTimestamp = false;
    quint64 mClosedTimestamp = 0;
};
