/*
 * Lists overdue loans and acts on the current row. Refresh reopens the inherited query through
 * home::OpenOverdue for today's date, then updates the status bar and the actions. currentValue
 * reads a field of the current grid row. Remind and CurrentReminder use it to find the person, and
 * updateActions uses it to decide which actions are enabled. The date comes from the Today clock
 * when one is set.
 */
#include "f_Debtors.h"

#include "Overdue.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QStatusBar>
#include <QUrl>
#include <QUrlQuery>

TFormDebtors::TFormDebtors(db::Connection *connection, QWidget *parent)
    : THomeToolWindow(connection, QStringLiteral("Должники"), parent)
{
    setObjectName(QStringLiteral("FormDebtors"));
    m_grid->setObjectName(QStringLiteral("grdDebtors"));
    resize(1040, 560);
    actRefresh = makeAction("actRefresh", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F5));
    actRemind =
        makeAction("actRemind", QStringLiteral("Напоминание"), QKeySequence(Qt::CTRL | Qt::Key_R));
    actOpenLending = makeGridAction("actOpenLending", QStringLiteral("Показать в журнале выдачи"),
                                    {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    makeToolBar(QStringLiteral("Должники"), {actRefresh, actRemind, actOpenLending});

    connect(actRefresh, &QAction::triggered, this, &TFormDebtors::Refresh);
    connect(actRemind, &QAction::triggered, this, &TFormDebtors::Remind);
    // Opens only a positive lending id, and only when an OpenLending callback is set.
    connect(actOpenLending, &QAction::triggered, this, [this] {
        const qint64 id = currentValue("id");
        if (id > 0 && OpenLending)
            OpenLending(id);
    });
    connect(m_grid, &widgets::GroupingGrid::rowActivated, actOpenLending, &QAction::trigger);
    connect(m_grid, &widgets::GroupingGrid::currentRowChanged, this, &TFormDebtors::updateActions);
    // OpenLending is still empty here, so the open action becomes enabled only when updateActions
    // runs again on Refresh or on a row change.
    updateActions();
}

TFormDebtors::~TFormDebtors() = default;

QDate TFormDebtors::today() const
{
    return Today ? Today() : QDate::currentDate();
}

void TFormDebtors::Refresh()
{
    showRows([this](db::Query &query) { home::OpenOverdue(query, today()); }, {{"FIO", 230},
                                                                               {"Adress", 190},
                                                                               {"Journal", 80},
                                                                               {"Item", 230},
                                                                               {"DateOut", 85},
                                                                               {"DatePlan", 95},
                                                                               {"Days", 105}});
    // No message while the query is closed; zero rows says no returns are overdue; otherwise
    // home::OverdueStatusText words the count.
    statusBar()->showMessage(!m_query->isOpen() ? QString()
                             : m_dataset->rowCount() == 0
                                 ? QStringLiteral("Просроченных возвратов нет")
                                 : home::OverdueStatusText(m_dataset->rowCount()));
    updateActions();
}

// Returns -1 when there is no current row, the query is closed, the row lies past the records or
// the field is missing. A null value reads as 0, which updateActions treats as no row.
qint64 TFormDebtors::currentValue(const char *field) const
{
    const int row = m_grid->currentSourceRow();
    if (row < 0 || !m_query->isOpen() || row >= m_query->recordCount())
        return -1;
    const db::Field *found = m_query->findField(QLatin1String(field));
    if (!found)
        return -1;
    return m_query->valueAt(row, found->index()).toLongLong();
}

QString TFormDebtors::CurrentReminder() const
{
    const qint64 person = currentValue("People_ID");
    if (person < 0 || !m_connection)
        return {};
    // Reloads the overdue items from the database rather than reading the grid, and does not catch
    // the errors that load may throw.
    return home::ReminderText(home::OverdueItems(*m_connection, today()), person);
}

void TFormDebtors::Remind()
{
    const qint64 person = currentValue("People_ID");
    if (person < 0 || !m_connection)
        return;
    // Items come fresh from the database, so the reminder reflects loans returned since the last
    // Refresh.
    QList<home::OverdueItem> items;
    try {
        items = home::OverdueItems(*m_connection, today());
    } catch (const std::exception &error) {
        ShowError(error);
        return;
    }
    const QString text = home::ReminderText(items, person);
    if (text.isEmpty())
        return;
    // The text goes to the clipboard first, so it is there even when no mail program opens.
    QApplication::clipboard()->setText(text);
    QString address;
    // Each of the person's items overwrites address, so the address taken from the person's last
    // item in the list is the one used.
    for (const home::OverdueItem &item : std::as_const(items))
        if (item.peopleId == person)
            address = home::EmailIn(item.address);
    if (!address.isEmpty()) {
        QUrl url(QStringLiteral("mailto:") + address);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Напоминание о возврате"));
        query.addQueryItem(QStringLiteral("body"), text);
        url.setQuery(query);
        if (!openUrl(url))
            ShowWarning(QStringLiteral("Не удалось открыть почтовую программу для адреса %1. "
                                       "Текст напоминания скопирован в буфер обмена.")
                            .arg(address));
        // Returning here skips the clipboard-only notice, which is shown only when no e-mail
        // address was found.
        return;
    }
    ShowInfo(QStringLiteral("Текст напоминания скопирован в буфер обмена."));
}

void TFormDebtors::updateActions()
{
    // Both actions need a row with a positive id, which a group row or an empty grid does not
    // give; opening also needs the callback.
    const bool row = currentValue("id") > 0;
    actRemind->setEnabled(row);
    actOpenLending->setEnabled(row && OpenLending != nullptr);
}
