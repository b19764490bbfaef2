// The first open of a large journal: its first screen of rows, found from the sort fields
// alone, shows while all its rows are read on another thread.
#include "f_RegisterBrowserBase.h"
#include "meta/SqlText.h"
#include "platform/db/BackgroundRead.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/messages/Messages.h"
#include "register/Register.h"
#include "register/RegisterQuery.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <utility>

namespace {

// Rows shown before the others are read: more than any screen holds.
constexpr int kFirstRows = 256;

// The program's next input waits for the rows still being read: whatever the user does then
// sees every row, as it would had the window shown only after reading them.
class ReadingGate : public QObject {
public:
    using QObject::QObject;
    static ReadingGate &instance()
    {
        static QPointer<ReadingGate> gate;
        if (!gate)
            gate = new ReadingGate(qApp); // goes with the application
        return *gate;
    }
    void watch(TFormRegisterBrowserBase *browser)
    {
        m_browsers.removeAll(nullptr);
        if (m_browsers.isEmpty())
            qApp->installEventFilter(this);
        m_browsers.append(browser);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
            finishAll();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void finishAll()
    {
        const QList<QPointer<TFormRegisterBrowserBase>> browsers = std::exchange(m_browsers, {});
        qApp->removeEventFilter(this);
        for (const auto &browser : browsers)
            if (browser)
                browser->FinishReadingRows();
    }
    QList<QPointer<TFormRegisterBrowserBase>> m_browsers;
};

// The ids of the rows that come first when the keys' rows are sorted by their K__ fields as
// the grid sorts: by the grid's own models, so that ties and text order are the grid's.
std::vector<qint64> firstIds(db::Query &keys, int fields)
{
    widgets::DatasetModel dataset;
    dataset.setQuery(&keys);
    widgets::GroupingModel grouping;
    grouping.setSourceModel(&dataset);
    QList<int> thenBy;
    for (int i = 1; i < fields; ++i)
        thenBy << dataset.columnOfField(QStringLiteral("K__%1").arg(i));
    const int lead = dataset.columnOfField(QStringLiteral("K__0"));
    if (lead < 0 || thenBy.contains(-1))
        return {};
    grouping.sortNewSource(lead, Qt::AscendingOrder, thenBy);
    std::vector<qint64> ids;
    for (int row = 0, n = qMin(kFirstRows, grouping.rowCount()); row < n; ++row)
        ids.push_back(dataset.idAt(grouping.sourceRow(grouping.index(row, 0))));
    return ids;
}

} // namespace

int &TFormRegisterBrowserBase::QuickStartRows()
{
    static int rows = 200000;
    return rows;
}

bool TFormRegisterBrowserBase::openFirstScreen(const QString &sql, const QString &text)
{
    const QStringList order = std::exchange(m_quickStartOrder, {});
    db::Connection *connection = RegisterQuery->connection();
    if (order.isEmpty() || !connection || connection->isServer() || !m_grid ||
        !Register().MainTable)
        return false;
    auto *shown =
        m_grid->view() ? qobject_cast<widgets::GroupingModel *>(m_grid->view()->model()) : nullptr;
    const int joinsEnd = sql.indexOf(JoinEndMarker);
    if (!shown || !shown->groupColumns().isEmpty() || joinsEnd < 0)
        return false;
    std::unique_ptr<db::BackgroundRead> read;
    try {
        db::Query size(connection);
        size.setParamCheck(false);
        size.setSql(QStringLiteral("select max(id) from ") + QuoteName(Register().MainTable->Name));
        size.open();
        if (size.field(0).asInteger() < QuickStartRows())
            return false;
        const QString keySql =
            Register().BuildKeySQL(order, sql.mid(joinsEnd + JoinEndMarker.size()));
        if (keySql.isEmpty())
            return false;
        db::Query keys(connection);
        keys.setParamCheck(false);
        keys.setSql(StripComments(keySql));
        keys.open();
        const std::vector<qint64> ids = firstIds(keys, int(order.size()));
        keys.close();
        if (ids.empty())
            return false;
        read = db::BackgroundRead::start(*connection, text);
        if (!read)
            return false;
        QStringList list;
        for (const qint64 id : ids)
            list << QString::number(id);
        RegisterQuery->setSql(QStringLiteral("select * from (") + text +
                              QStringLiteral(") where id in (") + list.join(QLatin1Char(',')) +
                              QLatin1Char(')'));
        RegisterQuery->SetActive(true);
    } catch (const db::DbError &) {
        // The usual open runs the journal's statement and tells what is wrong with it.
        return false;
    }
    shown->setPartialSource(true); // no sums of the first rows alone
    m_fullRead = std::move(read);
    connect(m_fullRead.get(), &db::BackgroundRead::finished, this,
            &TFormRegisterBrowserBase::FinishReadingRows);
    ReadingGate::instance().watch(this);
    return true;
}

void TFormRegisterBrowserBase::FinishReadingRows()
{
    if (!m_fullRead)
        return;
    const WaitCursor wait;
    m_fullRead->wait();
    Refresh(); // takes the rows read when the statement is still the one they were read for
}
