// The surface and texture options window controller.
//
// Still missing: the window and its per-face texture editing. Until they
// exist the controller only knows whether the window is open.
#pragma once

#include "Classes/Document/ANTexturesOptionsSink.h"

#include <QObject>

class ANDocumentHost;

class ANTexturesOptions : public QObject, public ANTexturesOptionsSink {
    Q_OBJECT
public:
    explicit ANTexturesOptions(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~ANTexturesOptions() override;

    ANDocumentHost* mMainObj() const { return m_mMainObj; }

    // Loads the selected sprite into the window and brings it to the front.
    void OpenTexturesOptionsWindow(QObject* sender = nullptr) override;
    // Closes the window when it is visible.
    void CloseTexturesOptionsWindow() override;
    // There is no window yet, so it is never visible.
    bool isWindowVisible() const override { return false; }

private:
    ANDocumentHost* m_mMainObj = nullptr;
};
