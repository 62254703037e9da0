// The timeline's own split of the grouped window: outline on the left,
// score on the right.
#pragma once

#include <QSplitter>

class ANSplitView : public QSplitter {
    Q_OBJECT
public:
    explicit ANSplitView(QWidget* parent = nullptr);

    // The outline's width; the score takes the rest.
    void SetLeftSideWidthTo(float width);
    float LeftSideWidth() const;
};
