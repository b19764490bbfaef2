/*
 * Lists a register's saved filters from _RegistersFilters and lets the user pick one; in save mode
 * it also adds, renames and soft-deletes the user's own filters. TFilterListModel holds the rows
 * read by reload. Each edit calls reload again to refill the list and focus a row. ChosenId reads
 * the id from the table's current row. The dialog never touches _FilterData; its caller loads or
 * saves the conditions for the chosen id.
 */
#include "f_FilterSave.h"

#include "f_FilterName.h"
#include "platform/db/Connection.h"
#include "platform/db/Driver.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "platform/ui/DialogRunner.h"
#include "shell/ConnectInfo.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

void TFilterListModel::SetRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TFilterListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TFilterListModel::columnCount(const QModelIndex &parent) const
{
    // Column 0 shows the name; column 1 shows the hidden flag, only as a check state.
    return parent.isValid() ? 0 : 2;
}

QVariant TFilterListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Row &row = m_rows[size_t(index.row())];
    if (index.column() == 0 && role == Qt::DisplayRole)
        return row.Name;
    if (index.column() == 1 && role == Qt::CheckStateRole)
        return row.Hidden ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant TFilterListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Название") : QStringLiteral("Скрытая");
}

TFormFilterSave::TFormFilterSave(qint32 registerId, Mode mode, QWidget *parent)
    : QDialog(parent), m_registerId(registerId), m_mode(mode)
{
    setWindowTitle(mode == Save ? QStringLiteral("Сохранение фильтра")
                                : QStringLiteral("Загрузка фильтра"));
    auto layout = new QVBoxLayout(this);
    tbFilters = new QToolBar(this);
    actAdd = tbFilters->addAction(QStringLiteral("Добавить"));
    actChange = tbFilters->addAction(QStringLiteral("Изменить"));
    actDelete = tbFilters->addAction(QStringLiteral("Удалить"));
    layout->addWidget(tbFilters);
    m_model = new TFilterListModel(this);
    grdFilters = new QTableView(this);
    grdFilters->setObjectName(QStringLiteral("grdFilters"));
    grdFilters->setModel(m_model);
    grdFilters->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFilters->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFilters->horizontalHeader()->setStretchLastSection(true);
    grdFilters->setContextMenuPolicy(Qt::ActionsContextMenu);
    grdFilters->addActions({actAdd, actChange, actDelete});
    layout->addWidget(grdFilters);
    auto buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormFilterSave::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(actAdd, &QAction::triggered, this, &TFormFilterSave::Add);
    connect(actChange, &QAction::triggered, this, &TFormFilterSave::Change);
    connect(actDelete, &QAction::triggered, this, &TFormFilterSave::Delete);
    // Load mode disables and hides the editing actions. The disabled actions stay in the grid's
    // context menu but cannot be triggered.
    if (mode == Load) {
        for (QAction *action : {actAdd, actChange, actDelete})
            action->setEnabled(false);
        tbFilters->hide();
    }
    // No filter matches id 0, so the first row becomes current.
    reload(0);
}

void TFormFilterSave::reload(qint32 focusId)
{
    db::Query q(ConnectInfo.Connection);
    // Save mode lists only the user's own filters. Load mode adds other users' filters that are
    // not hidden. Rows with Del other than 0 are never listed.
    if (m_mode == Save)
        q.setSql(QStringLiteral("select * from _RegistersFilters where Register_id = :r and "
                                "Creator = :u and Del = 0"));
    else
        q.setSql(QStringLiteral("select * from _RegistersFilters where Register_id = :r and "
                                "Del = 0 and (IsHidden = 0 or  Creator = :u)"));
    q.setParam(QStringLiteral("r"), m_registerId);
    q.setParam(QStringLiteral("u"), ConnectInfo.UserId);
    q.open();
    std::vector<TFilterListModel::Row> rows;
    for (q.first(); !q.eof(); q.next())
        rows.push_back({qint32(q.fieldByName(QStringLiteral("id")).asInteger()),
                        q.fieldByName(QStringLiteral("Name")).asString(),
                        q.fieldByName(QStringLiteral("IsHidden")).asBoolean()});
    m_model->SetRows(std::move(rows));
    if (m_model->rowCount() > 0)
        SetCurrentId(focusId);
}

qint32 TFormFilterSave::ChosenId() const
{
    const QModelIndex current = grdFilters->currentIndex();
    // Without a current index, 0 stands for no choice; accept, Change and Delete rely on this.
    return current.isValid() ? m_model->Rows()[size_t(current.row())].Id : 0;
}

// Falls back to row 0 when the id is not listed. If the id appeared twice, the last match would
// win.
void TFormFilterSave::SetCurrentId(qint32 id)
{
    const auto &rows = m_model->Rows();
    int row = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Id == id)
            row = int(i);
    if (!rows.empty())
        grdFilters->setCurrentIndex(m_model->index(row, 0));
}

void TFormFilterSave::Add()
{
    // Cancelling the prompt inserts nothing.
    TFormFilterName prompt(this);
    if (runDialog(prompt) != QDialog::Accepted)
        return;
    db::Query q(ConnectInfo.Connection);
    q.setSql(QStringLiteral("insert into _RegistersFilters (Name, Creator, Register_id, Del, "
                            "IsHidden) values (:name, :u, :r, 0, :hidden)"));
    q.setParam(QStringLiteral("name"), prompt.edName->text());
    q.setParam(QStringLiteral("u"), ConnectInfo.UserId);
    q.setParam(QStringLiteral("r"), m_registerId);
    // Hidden is stored as -1 for true, the same encoding Delete uses for Del.
    q.setParam(QStringLiteral("hidden"), prompt.cbHidden->isChecked() ? -1 : 0);
    q.execSql();
    // The insert's own id: another session of the same user may have added one since.
    reload(qint32(ConnectInfo.Connection->driver()->lastInsertId()));
}

void TFormFilterSave::Change()
{
    const qint32 id = ChosenId();
    // Change and Delete do nothing in load mode or without a current row, even if triggered.
    if (id == 0 || m_mode != Save)
        return;
    // ChosenId returned non-zero, so the current index is valid here.
    const auto &row = m_model->Rows()[size_t(grdFilters->currentIndex().row())];
    TFormFilterName prompt(this);
    prompt.edName->setText(row.Name);
    prompt.cbHidden->setChecked(row.Hidden);
    if (runDialog(prompt) != QDialog::Accepted)
        return;
    db::Query q(ConnectInfo.Connection);
    // Only the creator changes a filter.
    q.setSql(QStringLiteral("update _RegistersFilters set Name = :name, IsHidden = :hidden "
                            "where id = :id and Creator = :u"));
    q.setParam(QStringLiteral("name"), prompt.edName->text());
    q.setParam(QStringLiteral("hidden"), prompt.cbHidden->isChecked() ? -1 : 0);
    q.setParam(QStringLiteral("id"), id);
    q.setParam(QStringLiteral("u"), ConnectInfo.UserId);
    q.execSql();
    reload(id);
}

void TFormFilterSave::Delete()
{
    const qint32 id = ChosenId();
    if (id == 0 || m_mode != Save)
        return;
    if (!AskQuestion(QStringLiteral("Вы хотите удалить фильтр?")))
        return;
    db::Query q(ConnectInfo.Connection);
    // A soft delete: the row stays with Del = -1 and reload's Del = 0 condition hides it. This
    // call leaves _FilterData untouched.
    q.setSql(QStringLiteral("update _RegistersFilters set Del = -1 where id = :id and "
                            "Creator = :u"));
    q.setParam(QStringLiteral("id"), id);
    q.setParam(QStringLiteral("u"), ConnectInfo.UserId);
    q.execSql();
    // The deleted row is gone from the list, so focus moves to the first row.
    reload(0);
}

void TFormFilterSave::accept()
{
    // A list with no rows has no current index, so OK is refused there too.
    if (ChosenId() == 0) {
        ShowWarning(QStringLiteral("Выберите фильтр!"));
        return;
    }
    QDialog::accept();
}
