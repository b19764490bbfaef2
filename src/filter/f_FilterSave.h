#pragma once
#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

class QAction;
class QTableView;
class QToolBar;

// The saved filters of a register the user may see (load) or change (save).
class TFilterListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        qint32 Id = 0;
        QString Name;
        bool Hidden = false;
    };
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<Row> rows);
    const std::vector<Row> &Rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<Row> m_rows;
};

// The filter chooser: in save mode the user's own filters with "Добавить", "Изменить"
// and "Удалить"; in load mode every filter the user may see, without them.
class TFormFilterSave : public QDialog {
    Q_OBJECT
public:
    enum Mode { Save, Load };
    TFormFilterSave(qint32 registerId, Mode mode, QWidget *parent = nullptr);

    // The current row's filter; 0 without one.
    qint32 ChosenId() const;
    void SetCurrentId(qint32 id);
    TFilterListModel *Model() const { return m_model; }

    void Add();
    void Change();
    void Delete();

    QTableView *grdFilters = nullptr;
    QToolBar *tbFilters = nullptr;
    QAction *actAdd = nullptr;
    QAction *actChange = nullptr;
    QAction *actDelete = nullptr;

public slots:
    // "ОК": refused with "Выберите фильтр!" without a current row.
    void accept() override;

private:
    void reload(qint32 focusId);

    qint32 m_registerId;
    Mode m_mode;
    TFilterListModel *m_model = nullptr;
};
