#pragma once
// A fresh catalogue logged in as user 1 with five books in two categories, two people and
// one lending row, and a "Книги" browser over it.
#include "CatalogueSession.h"
#include "PgCluster.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "browse/f_RegisterBrowser.h"
#include "meta/MetaTable.h"
#include "platform/db/Connection.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"
#include "platform/ui/DialogRunner.h"
#include "register/Register.h"
#include "register/RegisterQuery.h"
#include "shell/ConnectInfo.h"
#include "widgets/DatasetModel.h"
#include "widgets/GridBehaviour.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"

#include <QDateTime>
#include <QLocale>
#include <memory>

namespace browsetest {

inline const char *booksSql = R"(
insert into hl_Category (id, Name) values (1, 'Роман'), (2, 'Поэзия');
insert into hl_People (id, FIO) values (1, 'Иванов'), (2, 'Петров');
insert into hl_Books (id, ID_Category, Name, Autor) values
  (1, 1, 'Война и мир', 'Толстой'), (2, 1, 'Анна Каренина', 'Толстой'),
  (3, 2, 'Стихи', 'Пушкин'), (4, 2, 'Онегин', 'Пушкин'), (5, NULL, 'Справочник', 'Даль');
)";

struct Fixture : testsupport::CatalogueSession {
    Fixture() : CatalogueSession(booksSql)
    {
        // Given a day ago, as a day number the same on either engine.
        connection.execute(
            QStringLiteral("insert into hl_Out (Cat, Object_ID, People_ID, DateOut) values "
                           "(2533, 1, 1, %1)")
                .arg(db::toDayNumber(QDateTime::currentDateTime().addDays(-1)), 0, 'f', 8));
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ConnectInfo.Login = QStringLiteral("admin");
    }
    ~Fixture() { setDialogHandler({}); }

    std::unique_ptr<TFormRegisterBrowser> books(bool refresh = true)
    {
        auto browser = std::make_unique<TFormRegisterBrowser>(QStringLiteral("Книги"));
        if (refresh)
            browser->Refresh();
        return browser;
    }
};

// The first column of every row of a statement joined by commas (a null as an empty text),
// read the same way from either engine.
inline QString joined(db::Connection &connection, const QString &sql)
{
    db::Query query(&connection);
    query.setSql(sql);
    query.open();
    QStringList values;
    for (query.first(); !query.eof(); query.next())
        values << query.field(0).asString();
    return values.join(QLatin1Char(','));
}

// The register statement the browser opened, without the order the server is asked for
// (the file keeps the order of adding by itself).
inline QString openedSql(TFormRegisterBrowserBase &browser)
{
    QString text = browser.Query()->sql();
    const QString order = QStringLiteral("\r\n order by ") +
                          browser.Register().MainTable->GetAliasSQL() + QStringLiteral(".[id]");
    if (testsupport::testEngineIsServer() && text.endsWith(order))
        text.chop(order.size());
    return text;
}

inline int column(TFormRegisterBrowserBase &browser, const char *field)
{
    return browser.Dataset()->columnOfField(QString::fromLatin1(field));
}

inline QList<qint64> ids(TFormRegisterBrowserBase &browser)
{
    QList<qint64> list;
    for (int row = 0; row < browser.Dataset()->rowCount(); ++row)
        list.append(browser.Dataset()->idAt(row));
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace browsetest
