#pragma once
#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

class QPushButton;
class QAbstractItemView;
class QHeaderView;
class QTreeView;

namespace widgets {
class DatasetModel;
}

// The columns a designer edits: the grid's view (order, captions, visibility) and its dataset
// (alignment). Fixed columns are the grid's own and are not offered.
struct DesignedGrid {
    QAbstractItemView *view = nullptr;
    QHeaderView *header = nullptr; // the view's column header
    widgets::DatasetModel *dataset = nullptr;
    QList<int> fixedColumns;
};

// One row per designed column: its caption (read-only), its alignment text ("Слева",
// "Справа", "Центр") and its visibility as a check mark.
class DesignerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    static QStringList alignmentTexts();
    static QString alignmentText(int alignment);
    static int alignmentOf(const QString &text); // anything unknown is left

    void Load(const DesignedGrid &grid);
    void Apply(const DesignedGrid &grid) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row {
        int column;
        QString name;
        QString alignment;
        bool visible;
    };
    std::vector<Row> m_rows;
};

// "Дизайнер": alignment and visibility of a grid's columns; OK applies, Cancel changes nothing.
class TFormDesigner : public QDialog {
    Q_OBJECT
public:
    explicit TFormDesigner(QWidget *parent = nullptr);

    void Load(const DesignedGrid &grid);
    void Apply();
    DesignerModel *columns() const { return m_model; }

    QTreeView *tlColumns;
    QPushButton *btnOK, *btnCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void evenColumnWidths();

    DesignerModel *m_model;
    DesignedGrid m_grid;
};
