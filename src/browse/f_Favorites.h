#pragma once
#include <QAbstractListModel>
#include <QDialog>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QToolButton;
class TResultIDs;
namespace db {
class Query;
}

// One saved filter offered as a favourite.
struct TFavoriteEntry {
    qint32 Id = 0;
    qint32 Creator = 0;
    QString Name;
};

// An ordered list of saved filters, showing their names.
class TFavoriteListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    const std::vector<TFavoriteEntry> &Entries() const { return m_entries; }
    const TFavoriteEntry &EntryAt(int row) const { return m_entries[size_t(row)]; }
    void Append(const TFavoriteEntry &entry);
    TFavoriteEntry Take(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<TFavoriteEntry> m_entries;
};

// "Избранное": which saved filters of a register the browser shows as favourite buttons,
// and in which order. The selected list (vstFav) starts with the current favourites that
// are still offered, in the order the database lists them.
class TFormFavorites : public QDialog {
    Q_OBJECT
public:
    TFormFavorites(qint32 registerId, const TResultIDs &favorites, QWidget *parent = nullptr);
    ~TFormFavorites() override;

    // The selected filters in their order; the browser reads it after OK.
    const std::vector<TFavoriteEntry> &Selected() const { return m_fav->Entries(); }
    TFavoriteListModel *FavModel() const { return m_fav; }
    TFavoriteListModel *AllModel() const { return m_all; }
    // The focused entry of a list; -1 when none.
    static int FocusedRow(const QListView *list);

    QLabel *Label1, *Label2;
    QListView *vstFav, *vstAll;
    QAction *actLeft, *actRight, *actLeftAll, *actRightAll;
    QToolButton *btnLeft, *btnRight, *btnLeftAll, *btnRightAll;
    QWidget *panBottom;
    QCheckBox *cbMyFilters;
    QPushButton *btnOK, *btnCancel;
    std::unique_ptr<db::Query> qryFilters;

public slots:
    void actLeftExecute();
    void actRightExecute();
    void actLeftAllExecute();
    void actRightAllExecute();
    void cbMyFiltersClick();

private:
    void loadFilters(qint32 registerId, const TResultIDs &favorites);
    void moveFocused(QListView *from, TFavoriteListModel *source, TFavoriteListModel *target);
    void moveAll(TFavoriteListModel *source, TFavoriteListModel *target);
    bool hiddenInAll(int row) const;
    void applyMyFilters();

    TFavoriteListModel *m_fav, *m_all;
};
