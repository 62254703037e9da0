// The timeline's split: the outline on the left, the score on the right,
// divided by a 2-point divider the user drags. The left width is kept in
// the preferences ("spritesLeftSplitViewWidth"): a stored width wider than
// the split opens it at half its width, a negative one at 0, and a drag
// stops at either edge.
#pragma once

#include "Platform/Value.h"

#include <QSplitter>

class ANSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kDividerThickness = 2;

    explicit ANSplitView(QWidget* parent = nullptr);

    float dividerThickness() const { return kDividerThickness; }
    // The outline's pane, the score's pane and the divider between them
    // (null until the panes are added).
    QWidget* oLeftView() const { return widget(0); }
    QWidget* oRightView() const { return widget(1); }
    QSplitterHandle* oDividerView() const { return count() > 1 ? handle(1) : nullptr; }
    // The divider's x; the left pane's width.
    float GetLeftSideWidth() const;
    float LeftSideWidth() const { return GetLeftSideWidth(); }
    // Moves the divider to max(0, width), at most to the right edge.
    void SetLeftSideWidthTo(float width);
    // The stored preference (or the current width when missing), with the
    // rules above.
    void RestoreLeftSideWidth(const platform::Value& stored);
};
