// A floating palette window (a tool window over the main windows). A
// detached inspector tab lives in one; its owner decides whether a close
// request is granted (the tab goes back into the inspector first).
#pragma once

#include <QWidget>

#include <functional>

class GVPaletteWindow : public QWidget {
    Q_OBJECT
public:
    explicit GVPaletteWindow(QWidget* parent = nullptr);

    // Asked before the window closes; false keeps it open. Unset: closes.
    void setShouldClose(std::function<bool(GVPaletteWindow*)> shouldClose) { mShouldClose = std::move(shouldClose); }
    QString frameAutosaveName() const { return mFrameName; }
    void setFrameAutosaveName(const QString& name) { mFrameName = name; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<bool(GVPaletteWindow*)> mShouldClose;
    QString mFrameName;
};
