/*
 * Lets the user pick which saved filters of a register become favourites, and in what order.
 * loadFilters fills two list models from one query: the current favourites go into vstFav and the
 * rest into vstAll. The arrow actions, their buttons and double clicks move entries between the
 * lists with Take and Append, so a filter sits in one list at a time and a moved entry joins the
 * end of the other. The checkbox hides other users' filters in vstAll only, and every move
 * recomputes those hidden rows.
 */
#include "f_Favorites.h"

#include "meta/ResultIDs.h"
#include "platform/db/Query.h"
#include "shell/ConnectInfo.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

void TFavoriteListModel::Append(const TFavoriteEntry &entry)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_entries.push_back(entry);
    endInsertRows();
}

// The row must be in range. The entry is copied out before erase, and the remove signals bracket
// the change so views drop the row.
TFavoriteEntry TFavoriteListModel::Take(int row)
{
    beginRemoveRows({}, row, row);
    TFavoriteEntry entry = m_entries[size_t(row)];
    m_entries.erase(m_entries.begin() + row);
    endRemoveRows();
    return entry;
}

int TFavoriteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

// Only the name is shown; other roles give an empty value.
QVariant TFavoriteListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        return EntryAt(index.row()).Name;
    return {};
}

namespace {

QListView *makeList(QWidget *parent, const char *name, QAbstractItemModel *model)
{
    auto *list = new QListView(parent);
    list->setObjectName(QLatin1String(name));
    list->setModel(model);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The lists are read-only and hold at most one selected entry.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

QToolButton *speedButton(QWidget *parent, QAction *action)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    return button;
}

} // namespace

TFormFavorites::TFormFavorites(qint32 registerId, const TResultIDs &favorites, QWidget *parent)
    : QDialog(parent), m_fav(new TFavoriteListModel(this)), m_all(new TFavoriteListModel(this))
{
    setObjectName(QStringLiteral("FormFavorites"));
    setWindowTitle(QStringLiteral("Избранное"));

    // Each action is added to the dialog so its shortcut works in this window.
    auto action = [this](const char *name, const QString &caption, const QKeySequence &keys) {
        auto *result = new QAction(caption, this);
        result->setObjectName(QLatin1String(name));
        result->setShortcut(keys);
        addAction(result);
        return result;
    };
    actLeft = action("actLeft", QStringLiteral("<"), Qt::Key_Left);
    actRight = action("actRight", QStringLiteral(">"), Qt::Key_Right);
    actLeftAll = action("actLeftAll", QStringLiteral("<<"), Qt::SHIFT | Qt::Key_Left);
    actRightAll = action("actRightAll", QStringLiteral(">>"), Qt::SHIFT | Qt::Key_Right);

    Label1 = new QLabel(QStringLiteral("Выбранные фильтры"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Доступные фильтры"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    vstFav = makeList(this, "vstFav", m_fav);
    vstAll = makeList(this, "vstAll", m_all);

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    btnLeft = speedButton(this, actLeft);
    btnRight = speedButton(this, actRight);
    btnLeftAll = speedButton(this, actLeftAll);
    btnRightAll = speedButton(this, actRightAll);
    for (QToolButton *button : {btnLeft, btnRight, btnLeftAll, btnRightAll})
        moves->addWidget(button);
    moves->addStretch();

    panBottom = new QWidget(this);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    cbMyFilters = new QCheckBox(QStringLiteral("Мои фильтры"), panBottom);
    cbMyFilters->setObjectName(QStringLiteral("cbMyFilters"));
    btnOK = new QPushButton(QStringLiteral("ОК"), panBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), panBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *bottom = new QHBoxLayout(panBottom);
    bottom->addWidget(cbMyFilters);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 2);
    grid->addWidget(vstFav, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(vstAll, 1, 2);
    grid->addWidget(panBottom, 2, 0, 1, 3);
    grid->setRowStretch(1, 1);

    connect(actLeft, &QAction::triggered, this, &TFormFavorites::actLeftExecute);
    connect(actRight, &QAction::triggered, this, &TFormFavorites::actRightExecute);
    connect(actLeftAll, &QAction::triggered, this, &TFormFavorites::actLeftAllExecute);
    connect(actRightAll, &QAction::triggered, this, &TFormFavorites::actRightAllExecute);
    // A double click moves the entry to the other list. The clicked index is dropped and the
    // focused row is moved, which the click has just made current.
    connect(vstAll, &QListView::doubleClicked, this, &TFormFavorites::actLeftExecute);
    connect(vstFav, &QListView::doubleClicked, this, &TFormFavorites::actRightExecute);
    connect(cbMyFilters, &QCheckBox::toggled, this, &TFormFavorites::cbMyFiltersClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    resize(374, 271);
    // Centres the dialog on the primary screen's free area when a screen exists.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The query uses the shared connection and fills both lists before the dialog is shown.
    qryFilters = std::make_unique<db::Query>(ConnectInfo.Connection);
    loadFilters(registerId, favorites);
}

TFormFavorites::~TFormFavorites() = default;

void TFormFavorites::loadFilters(qint32 registerId, const TResultIDs &favorites)
{
    // The same filters the load dialog offers: not deleted, and shared or the user's own.
    qryFilters->setSql(QStringLiteral("select * from _RegistersFilters where Register_id = "
                                      ":Register_id and Del = 0 and (IsHidden = 0 or  "
                                      "Creator = :Creator)"));
    qryFilters->setParam(QStringLiteral("Register_id"), registerId);
    qryFilters->setParam(QStringLiteral("Creator"), ConnectInfo.UserId);
    qryFilters->open();
    for (qryFilters->first(); !qryFilters->eof(); qryFilters->next()) {
        const TFavoriteEntry entry{
            qint32(qryFilters->fieldByName(QStringLiteral("id")).asInteger()),
            qint32(qryFilters->fieldByName(QStringLiteral("Creator")).asInteger()),
            qryFilters->fieldByName(QStringLiteral("Name")).asString()};
        // Favourite ids the query no longer returns are dropped, and vstFav follows the query's
        // row order, not the order of favorites.
        if (favorites.Contains(entry.Id))
            m_fav->Append(entry);
        else
            m_all->Append(entry);
    }
    qryFilters->close();
}

int TFormFavorites::FocusedRow(const QListView *list)
{
    const QModelIndex current = list->currentIndex();
    // A current row hidden by the checkbox counts as none, so a filter the user cannot see is
    // never moved.
    if (!current.isValid() || list->isRowHidden(current.row()))
        return -1;
    return current.row();
}

bool TFormFavorites::hiddenInAll(int row) const
{
    // Only vstAll is filtered: with the box checked, a filter created by another user is hidden
    // there.
    return cbMyFilters->isChecked() && m_all->EntryAt(row).Creator != ConnectInfo.UserId;
}

void TFormFavorites::applyMyFilters()
{
    // Every row is recomputed, so an entry just appended to vstAll is hidden too when it belongs
    // to another user.
    for (int row = 0; row < m_all->rowCount(); ++row)
        vstAll->setRowHidden(row, hiddenInAll(row));
    const QModelIndex current = vstAll->currentIndex();
    // Clearing also drops the current index, so FocusedRow then gives -1.
    if (current.isValid() && vstAll->isRowHidden(current.row()))
        vstAll->selectionModel()->clear();
}

void TFormFavorites::moveFocused(QListView *from, TFavoriteListModel *source,
                                 TFavoriteListModel *target)
{
    const int row = FocusedRow(from);
    if (row < 0)
        return;
    // Take returns the entry as it leaves source, and Append adds it at the end of target.
    target->Append(source->Take(row));
    // Hidden flags are set before the neighbour search, which skips hidden rows.
    applyMyFilters();
    // The entry that followed the moved one, or the one before it when it was the last.
    int next = -1;
    // After the removal the follower has moved up into row. Moving row 2 of 5 leaves rows 0 to 3
    // and finds the old row 3 at 2; moving row 4 of 5 skips this loop, and the next one finds row
    // 3.
    for (int r = row; r < source->rowCount() && next < 0; ++r)
        if (!from->isRowHidden(r))
            next = r;
    for (int r = row - 1; r >= 0 && next < 0; --r)
        if (!from->isRowHidden(r))
            next = r;
    // Nothing visible is left, so the list ends with no current entry.
    if (next < 0) {
        from->selectionModel()->clear();
        return;
    }
    from->selectionModel()->setCurrentIndex(source->index(next),
                                            QItemSelectionModel::ClearAndSelect);
    from->setFocus();
}

void TFormFavorites::moveAll(TFavoriteListModel *source, TFavoriteListModel *target)
{
    // Taking row 0 until the list is empty keeps source order in target. Rows hidden by the
    // checkbox move too, so "<<" with it checked also selects other users' filters.
    while (source->rowCount() > 0)
        target->Append(source->Take(0));
    applyMyFilters();
}

void TFormFavorites::actLeftExecute()
{
    moveFocused(vstAll, m_all, m_fav);
}

void TFormFavorites::actRightExecute()
{
    moveFocused(vstFav, m_fav, m_all);
}

void TFormFavorites::actLeftAllExecute()
{
    moveAll(m_all, m_fav);
}

void TFormFavorites::actRightAllExecute()
{
    moveAll(m_fav, m_all);
}

void TFormFavorites::cbMyFiltersClick()
{
    // The toggled flag is ignored; hiddenInAll reads the box itself.
    applyMyFilters();
}
