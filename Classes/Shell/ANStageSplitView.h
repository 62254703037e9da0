// The grouped window's side-by-side split: pane 0 holds the stage and the
// timeline, pane 1 the inspector. The inspector pane is never wider than
// InspectorPaneMaxWidth() and keeps its width when the window is resized;
// the stage side takes the difference.
#pragma once

#include <QSplitter>

class GVMain;

class ANStageSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kDividerThickness = 1;

    explicit ANStageSplitView(QWidget* parent = nullptr);

    GVMain* oMainObj() const { return m_oMainObj; }
    void setOMainObj(GVMain* mainObj) { m_oMainObj = mainObj; }

    // Sets the panes: the stage side gets whatever the inspector leaves.
    void SetInspectorWidth(int width);
    int InspectorWidth() const;
    // The widest the inspector pane may be (the inspector's palette width).
    int InspectorPaneMaxWidth() const { return mInspectorPaneMaxWidth; }
    void setInspectorPaneMaxWidth(int width) { mInspectorPaneMaxWidth = width; }
    // The smallest position the divider may take.
    int MinimumDividerPosition() const { return width() - mInspectorPaneMaxWidth - kDividerThickness; }

protected:
    QSplitterHandle* createHandle() override;

private:
    GVMain* m_oMainObj = nullptr;
    int mInspectorPaneMaxWidth = 252;
};
