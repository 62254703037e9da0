// The surface and texture options window controller.
//
// Still missing: the window and its per-face texture editing. Until they
// exist the controller only knows whether the window is open.
#pragma once

#include <QObject>

class GVMain;

class ANTexturesOptions : public QObject {
    Q_OBJECT
public:
    explicit ANTexturesOptions(GVMain* mainObj = nullptr, QObject* parent = nullptr);
    ~ANTexturesOptions() override;

    GVMain* mMainObj() const { return m_mMainObj; }

    // Loads the selected sprite into the window and brings it to the front.
    void OpenTexturesOptionsWindow(QObject* sender = nullptr);
    // Closes the window when it is visible.
    void CloseTexturesOptionsWindow();
    // There is no window yet, so it is never visible.
    bool isWindowVisible() const { return false; }

private:
    GVMain* m_mMainObj = nullptr;
};
