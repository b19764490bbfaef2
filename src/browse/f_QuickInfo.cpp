/*
 * Shows a browser grid's current row in a record card whose rows follow the grid header's visual
 * column order, leaving out the grid's fixed columns. Attach drops the connections to the previous
 * dataset, follows the new grid and dataset, and rebuilds the rows. Dataset resets and header
 * caption changes go to onDatasetReset, which rebuilds only when the computed rows differ from the
 * card's. RebuildRows sets the rows and then shows the current record, while ShowCurrent refreshes
 * only the values. A row dragged on the card is turned into a header section move, after which the
 * card is rebuilt.
 */
#include "f_QuickInfo.h"

#include "BrowseGrid.h"
#include "widgets/DatasetModel.h"
#include "widgets/GridBehaviour.h"
#include "widgets/RecordCard.h"

#include <QHeaderView>
#include <QVBoxLayout>

TFormQuickInfo::TFormQuickInfo(QWidget *parent)
    : QWidget(parent), insQuickInfo(new widgets::RecordCard(this))
{
    setWindowTitle(QStringLiteral("Информация"));
    insQuickInfo->setObjectName(QStringLiteral("insQuickInfo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(insQuickInfo);
    connect(insQuickInfo, &widgets::RecordCard::rowMoved, this,
            &TFormQuickInfo::insQuickInfoDragDrop);
}

TFormQuickInfo::~TFormQuickInfo()
{
    // Detaching disconnects from the dataset before the card is destroyed, so a later reset cannot
    // reach this widget.
    Attach(nullptr, nullptr);
}

void TFormQuickInfo::Attach(IBrowseGrid *grid, widgets::DatasetModel *dataset)
{
    // The connections are stored so that a new Attach removes only this widget's links to the
    // previous dataset and leaves other receivers alone.
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_grid = grid;
    m_dataset = dataset;
    if (m_dataset) {
        m_connections << connect(m_dataset, &QAbstractItemModel::modelReset, this,
                                 &TFormQuickInfo::onDatasetReset);
        // A journal captions its columns after opening: the rows take the grid's captions.
        m_connections << connect(m_dataset, &QAbstractItemModel::headerDataChanged, this,
                                 &TFormQuickInfo::onDatasetReset);
    }
    RebuildRows();
}

QHeaderView *TFormQuickInfo::header() const
{
    // Without a grid there is no header, and gridRows then yields no rows.
    return m_grid ? widgets::columnHeaderOf(m_grid->view()) : nullptr;
}

QList<widgets::CardRow> TFormQuickInfo::gridRows() const
{
    QList<widgets::CardRow> rows;
    const QHeaderView *columns = header();
    if (!columns || !m_dataset)
        return rows;
    const QList<int> fixed = m_grid->fixedColumns();
    const QAbstractItemModel *model = columns->model();
    // Walking visual positions and mapping each to its logical index gives the on-screen order.
    // count() includes hidden sections, so hidden columns still get card rows.
    for (int position = 0; position < columns->count(); ++position) {
        const int column = columns->logicalIndex(position);
        // Fixed columns belong to the grid. Header sections beyond the dataset's column count are
        // skipped, so indexes passed to the dataset are always in range.
        if (fixed.contains(column) || column < 0 || column >= m_dataset->columnCount())
            continue;
        const QString caption =
            model ? model->headerData(column, Qt::Horizontal).toString() : QString();
        // The header model's caption wins, because journals caption their columns after opening.
        // An empty caption falls back to the dataset's own.
        rows << widgets::CardRow{column, caption.isEmpty() ? m_dataset->caption(column) : caption,
                                 widgets::RecordCard::kindOf(m_dataset->fieldType(column)),
                                 m_dataset->columnAlignment(column)};
    }
    return rows;
}

void TFormQuickInfo::RebuildRows()
{
    insQuickInfo->setRows(gridRows());
    ShowCurrent();
}

void TFormQuickInfo::ShowCurrent()
{
    // With no grid, -1 is passed as the row.
    insQuickInfo->showRecord(m_dataset, m_grid ? m_grid->currentRow() : -1);
}

// When the rows are equal, neither the card's rows nor its shown values are touched.
void TFormQuickInfo::onDatasetReset()
{
    // A refresh that brought other columns needs other rows.
    if (gridRows() != insQuickInfo->rows())
        RebuildRows();
}

bool TFormQuickInfo::AutoHeight() const
{
    return insQuickInfo->autoHeight();
}

void TFormQuickInfo::SetAutoHeight(bool on)
{
    insQuickInfo->setAutoHeight(on);
}

void TFormQuickInfo::insQuickInfoDragDrop(int draggedColumn, int targetColumn, bool before)
{
    QHeaderView *columns = header();
    if (!columns || draggedColumn == targetColumn)
        return;
    // Example with visual order A B C D: dragging A (from 0) before D (to 3) lowers to to 2, and
    // moveSection(0, 2) gives B C A D. Dropping after D leaves to at 3, giving B C D A.
    const int from = columns->visualIndex(draggedColumn);
    int to = columns->visualIndex(targetColumn);
    // A negative visual index means the column is not in this header, so nothing moves.
    if (from < 0 || to < 0)
        return;
    // The position the target has once the dragged column is out of the way.
    if (from < to)
        --to;
    if (!before)
        ++to;
    columns->moveSection(from, to);
    // The card order is derived from the header, so it must be rebuilt after the move.
    RebuildRows();
}
