// The About box's window: any click or key press ends its modal run with 0.
#pragma once

#include <QDialog>

class ANAbout;

class ANWindowAbout : public QDialog {
    Q_OBJECT
public:
    explicit ANWindowAbout(ANAbout* aboutObj, QWidget* parent = nullptr);
    ~ANWindowAbout() override;

    ANAbout* oAboutObj() const { return m_oAboutObj; }
    // A click or a key ends the window's modal run with 0.
    void mouseDown(QMouseEvent* event = nullptr);
    void keyDown(QKeyEvent* event = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ANAbout* m_oAboutObj = nullptr;
};
