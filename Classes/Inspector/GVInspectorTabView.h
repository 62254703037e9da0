// The inspector's pages, one per tab; the tab buttons above choose them.
// A click on a page, beside its controls, takes the focus from the field
// in editing, which ends its editing. A
// single picture or movie file dragged over the palette brings the
// surfaces tab forward (unless the stage tab or the file browser is
// shown), so that it can be dropped on a face's well; the pages
// themselves take no drop.
#pragma once

#include <QStackedWidget>

class GVInspector;
class QMimeData;

class GVInspectorTabView : public QStackedWidget {
    Q_OBJECT
public:
    explicit GVInspectorTabView(GVInspector* inspector, QWidget* parent = nullptr);

    // Only the page shown sets how narrow the palette may be: a stack asks
    // every page, so the widest page hidden would push the shown one's
    // right edge out of a narrow palette or grouped pane.
    QSize minimumSizeHint() const override;

    // What a drag entering the pages does: the surfaces tab comes forward
    // for a single picture or movie file. The drop is never the pages'.
    void draggingEntered(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    GVInspector* mInspector;
};
