// Inside the grouped window's stage side: pane 0 (top) holds the backdrop
// with the stage, pane 1 (bottom) the timeline. The timeline keeps its
// height when the window is resized; the stage takes the difference.
#pragma once

#include <QSplitter>

class GVMain;

class ANStageAndSpritesSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kDividerThickness = 2;
    static constexpr int kMinimumDividerPosition = 1;

    explicit ANStageAndSpritesSplitView(QWidget* parent = nullptr);

    GVMain* oMainObj() const { return m_oMainObj; }
    void setOMainObj(GVMain* mainObj) { m_oMainObj = mainObj; }
    float mBottomSubViewHeight() const { return m_mBottomSubViewHeight; }

    // Before the panes change size, in the grouped window only: remembers
    // the timeline pane's height.
    void splitViewWillResizeSubviews();

    // The timeline pane's height; the backdrop gets the rest.
    void SetBottomHeight(int height);
    int BottomHeight() const;

protected:
    QSplitterHandle* createHandle() override;

private:
    GVMain* m_oMainObj = nullptr;
    float m_mBottomSubViewHeight = 0.0f;
};
