// The splits of the four-views layout: one main split (top row | bottom
// row) whose two panes each hold a child split. The two child splits name
// each other as brothers and keep their dividers in line: when one moves,
// the other takes the same pane widths.
#pragma once

#include <QPointer>
#include <QSplitter>

class GVMain;

class AN4ViewsSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kDividerThickness = 2;

    explicit AN4ViewsSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

    GVMain* oMainObj() const { return m_oMainObj; }
    void setOMainObj(GVMain* mainObj) { m_oMainObj = mainObj; }
    AN4ViewsSplitView* oSplitBrother() const { return m_oSplitBrother; }
    void setOSplitBrother(AN4ViewsSplitView* brother) { m_oSplitBrother = brother; }

    // After this split's panes changed: a child split gives its brother
    // the same pane widths.
    void splitViewDidResizeSubviews();

protected:
    QSplitterHandle* createHandle() override;

private:
    GVMain* m_oMainObj = nullptr;
    QPointer<AN4ViewsSplitView> m_oSplitBrother;
    bool mSyncing = false;
};
