#pragma once
#include "widgets/RecordCard.h"

#include <QMetaObject>
#include <QWidget>

class IBrowseGrid;
class QHeaderView;

namespace widgets {
class DatasetModel;
} // namespace widgets

// "Информация": the current row of a browser's grid as a record card, one row per grid column
// the grid does not keep for itself, in the grid's column order, hidden columns included.
// Dragging a card row onto another moves the grid column; moving a grid header among the
// headers reorders the card (the browser wires every view's header to RebuildRows).
class TFormQuickInfo : public QWidget {
    Q_OBJECT
public:
    explicit TFormQuickInfo(QWidget *parent = nullptr);
    ~TFormQuickInfo() override;

    // Follows that grid and dataset (nullptr: none); the rows are rebuilt.
    void Attach(IBrowseGrid *grid, widgets::DatasetModel *dataset);
    // Creates the card's rows again from the grid's columns.
    void RebuildRows();
    // The values of the grid's current row.
    void ShowCurrent();
    bool AutoHeight() const;
    void SetAutoHeight(bool on);

    // The card's drop: draggedColumn goes before targetColumn when before, else after it.
    void insQuickInfoDragDrop(int draggedColumn, int targetColumn, bool before);

    widgets::RecordCard *insQuickInfo;

private:
    QHeaderView *header() const;
    QList<widgets::CardRow> gridRows() const;
    void onDatasetReset();

    IBrowseGrid *m_grid = nullptr;
    widgets::DatasetModel *m_dataset = nullptr;
    QList<QMetaObject::Connection> m_connections;
};
