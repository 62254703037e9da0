// The stage tab's pages of the background's colour modes (none, one
// colour, a gradient): the mode is chosen with its pop-up, and a click on
// a page, beside its controls, ends the editing of a field.
#pragma once

#include <QStackedWidget>

class GVColorTabView : public QStackedWidget {
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
