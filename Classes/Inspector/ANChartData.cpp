/*
 * Shows the text table of the current sprite's chart in a table view and sends edits back to the
 * chart. The model stores no cells: its queries go through ANChartData to the chart's own table,
 * so what is shown follows the sprite SelectChart last accepted. An edit runs from setData to
 * setObjectValue, which writes the cell, resets the model and then updates the chart's title,
 * label or bar. Code that changes the table must call reloadData, or the view keeps its old row
 * and column counts.
 */
#include "Classes/Inspector/ANChartData.h"

#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANChartDataTableView.h"
#include "Classes/Objects/GVGLChart.h"
#include "Platform/PlayerFlavour.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QLocale>

namespace {

// The table's data source: the rows and columns of the chart data.
class ChartDataModel : public QAbstractTableModel {
public:
    explicit ChartDataModel(ANChartData* owner)
        : QAbstractTableModel(owner)
        , mOwner(owner)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // A valid parent means a cell, and cells of a flat table have no children, hence 0.
        return parent.isValid() ? 0 : mOwner->numberOfRowsInTableView();
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : mOwner->numberOfColumns();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return mOwner->objectValueForTableColumn(index.column(), index.row());
        case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            // Labels (row 0 and the first column) on light grey.
            if (index.row() == 0 || index.column() == 0)
                return QBrush(QColor(225, 225, 225));
            return {};
        case Qt::FontRole: {
            QFont font = QApplication::font();
            font.setPointSizeF(11);
            return font;
        }
        default: return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        // No dataChanged is emitted here: an accepted change resets the whole model through
        // reloadData.
        mOwner->setObjectValue(value.toString(), index.column(), index.row());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Column numbers are padded to two digits: section 3 reads "03", section 12 reads "12".
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QString::asprintf("%02.0f", static_cast<double>(section));
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    void reset()
    {
        // Nothing stands between the two calls because the chart's table has already changed; the
        // pair makes views read it afresh and drop their current index and selection.
        beginResetModel();
        endResetModel();
    }

private:
    ANChartData* mOwner;
};

} // namespace

ANChartData::ANChartData(ANDocumentHost* mainManagerObj, QObject* parent)
    : QObject(parent)
    , mMainManagerObj(mainManagerObj)
    , mList(new ANChartDataTableView)
{
    // Owned by this object as its QObject parent; reloadData casts mModel back to this type, so no
    // other model may be stored there.
    auto* model = new ChartDataModel(this);
    mModel = model;
    mList->setDelegateObj(this);
    mList->setModel(model);
    mList->horizontalHeader()->setDefaultSectionSize(80);
    mList->setWindowTitle(QObject::tr("Chart Data"));
}

ANChartData::~ANChartData()
{
    // The pointer is null if the pane already deleted the table, and deleting null does nothing.
    // Otherwise the view goes here, before the QObject base deletes the model it uses.
    delete mList.data();
}

ANChartDataTableView* ANChartData::theList() const
{
    return mList.data();
}

GVGLChart* ANChartData::Chart() const
{
    // Looked up afresh on each call; a sprite whose cast is not a chart gives null, which the
    // table shows as empty.
    return m_gChartSelected ? dynamic_cast<GVGLChart*>(m_gChartSelected->mCastOfSprite()) : nullptr;
}

const std::vector<QStringList>* ANChartData::gTableArray() const
{
    // Points into the chart's own table, not a copy, so use it at once and don't keep it across a
    // change.
    const GVGLChart* chart = Chart();
    return chart ? &chart->GetChartData() : nullptr;
}

void ANChartData::SelectChart(bool select)
{
    // Cleared first, so that failing any condition below leaves the table empty.
    m_gChartSelected = nullptr;
    GVSprite* current = gSpritesSelectedSprite;
    auto* chart = current ? dynamic_cast<GVGLChart*>(current->mCastOfSprite()) : nullptr;
    // Needs at least two rows and two columns, counting the labels: a title, one value label and
    // one bar with one value (2 x 2) is enough.
    if (select && chart && chart->GetChartData().size() > 1 && !chart->GetChartData().front().isEmpty()
        && chart->GetChartData().front().size() > 1)
        m_gChartSelected = current;
    reloadData();
}

int ANChartData::numberOfRowsInTableView() const
{
    const std::vector<QStringList>* table = gTableArray();
    return table ? static_cast<int>(table->size()) : 0;
}

int ANChartData::numberOfColumns() const
{
    const std::vector<QStringList>* table = gTableArray();
    // Row 0 sets the width; a shorter row further down reads as empty text in its missing cells.
    return table && !table->empty() ? static_cast<int>(table->front().size()) : 0;
}

QString ANChartData::objectValueForTableColumn(int column, int row) const
{
    const std::vector<QStringList>* table = gTableArray();
    if (!table || row < 0 || row >= static_cast<int>(table->size()))
        return QString();
    const QStringList& cells = (*table)[static_cast<size_t>(row)];
    return column >= 0 && column < cells.size() ? cells[column] : QString();
}

void ANChartData::setObjectValue(const QString& value, int column, int row)
{
    GVGLChart* chart = Chart();
    // Closing an editor with the text unchanged stops here, so the key frames are not rewritten.
    if (!chart || objectValueForTableColumn(column, row) == value)
        return;
    // The cell is written first; if the chart refuses it, title, labels and bars stay as they
    // were.
    if (!chart->SetElement(row, column, value))
        return;
    reloadData();
    // Column 0 shifts the value labels by one: an edit in column 3 changes label 2.
    if (row == 0) {
        if (column == 0)
            chart->ModifyTitleString(value);
        else
            chart->ModifyLabel(column - 1, value);
        return;
    }
    // The two key frames that hold value column c are 2c - 2 and 2c - 1;
    // the label column has none.
    bool ok = false;
    // Read with the C locale, so "2.5" means the same on every system. Text that is no number
    // gives the bar 0, while the cell has already been given the text as typed.
    const float number = QLocale::c().toFloat(value.trimmed(), &ok);
    const float v = ok ? number : 0.0f;
    // Row 2, column 3 sets frames 4 and 5 of bar 1, both to the same value.
    chart->ModifyBar(row - 1, 2 * column - 2, v);
    chart->ModifyBar(row - 1, 2 * column - 1, v);
}

void ANChartData::DeleteSelectedRow(int row)
{
    if (platform::isPlayer())
        return;
    // Row 0 holds the labels and is not deleted; row 3 is bar 2.
    if (GVGLChart* chart = Chart(); chart && row > 0)
        chart->DeleteBar(row - 1);
    reloadData();
}

void ANChartData::reloadData()
{
    static_cast<ChartDataModel*>(mModel)->reset();
}
