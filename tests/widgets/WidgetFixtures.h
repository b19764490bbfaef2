#pragma once
// A small books table in a scratch database, open in a query, for the grid tests.
#include "DbFixture.h"
#include "platform/db/Query.h"
#include "widgets/DatasetModel.h"

#include <QLocale>

namespace widgetstest {

inline const char *kBooks = R"(
create table Books (id INTEGER PRIMARY KEY, Name VARCHAR(100), Category VARCHAR(50),
  Price CURRENCY, Pages INTEGER, Del BOOLEAN DEFAULT 0);
insert into Books values
  (1, 'Война и мир', 'Роман', 1234.5, 1200, 0),
  (2, 'Стихи', 'Поэзия', 100, NULL, 0),
  (3, 'Анна Каренина', 'Роман', NULL, 800, 0),
  (4, 'Евгений Онегин', 'Поэзия', 250.25, 300, -1),
  (5, 'Без категории', NULL, 10, 50, 0),
  (6, 'Идиот', 'Роман', -10, 600, 0);
)";

// The dataset over "select * from Books order by id", with "id" and "Del" hidden.
class BooksData {
public:
    explicit BooksData(const char *schema = kBooks,
                       const char *sql = "select * from Books order by id")
        : file(schema), connection((file.keepSpellings(schema), file.connect())),
          query(connection.get())
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        query.setSql(QString::fromUtf8(sql));
        query.open();
        for (const char *hidden : {"id", "Del"})
            if (db::Field *field = query.findField(QString::fromLatin1(hidden)))
                field->setVisible(false);
        if (db::Field *name = query.findField(QStringLiteral("Name")))
            name->setDisplayLabel(QStringLiteral("Название"));
        model.setQuery(&query);
    }
    int column(const char *field) const { return model.columnOfField(QString::fromLatin1(field)); }

    dbtest::ScratchDb file;
    std::unique_ptr<db::Connection> connection;
    db::Query query;
    widgets::DatasetModel model;
};

// Russian number text: "1 234,50" with a no-break space between groups.
inline QString ru(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1Char(' '), QChar(0x00A0));
}

} // namespace widgetstest
