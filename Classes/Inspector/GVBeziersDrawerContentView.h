// The background of the curve editor's list pane: the rows lie on it, and
// what they leave uncovered is a mid grey, darker than the scroll view
// around it.
#pragma once

#include <QWidget>

class GVBeziersDrawerContentView : public QWidget {
    Q_OBJECT
public:
    explicit GVBeziersDrawerContentView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
