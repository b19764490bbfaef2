#pragma once
// A fresh catalogue with a small dictionary of its own, a connection to it and a recorder
// of the messages the code under test shows.
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "platform/db/Connection.h"
#include "platform/messages/Messages.h"

#include <QStringList>
#include <memory>

namespace dicttest {

// Catalogue of the small dictionary "Предметы" (tst_Items, object 9010):
//   9016 Title   column, Ord 2
//   9012 Owner_ID link to hl_People (2506), Ord 1, caption "Владелец"
//   9013 Kind_ID  selector over hl_Books (2533) and hl_Other (2536), Ord 3
//   9014 Thing_ID link governed by Kind_ID, Ord 4
//   9015 Price   column, Ord 5
//   9017 Twice   calculated "tst_Items.Price * 2", Ord 6
//   9018 Gone_ID link to the deleted table tst_Gone (9020), Ord 7
// tst_Items_history has a key of its own after the copied columns.
inline const char *fixtureSql = R"(
create table tst_Items (id INTEGER PRIMARY KEY AUTOINCREMENT, Title VARCHAR(100),
  Owner_ID INTEGER, Kind_ID INTEGER, Thing_ID INTEGER, Price REAL, Gone_ID INTEGER,
  Parent_ID INTEGER, Del BOOLEAN NOT NULL DEFAULT 0, Creator INTEGER, Editor INTEGER,
  DateCreate DATETIME, DateEdit DATETIME);
create table tst_Items_history (id INTEGER NOT NULL, Title VARCHAR(100), Owner_ID INTEGER,
  Kind_ID INTEGER, Thing_ID INTEGER, Price REAL, Gone_ID INTEGER, Parent_ID INTEGER,
  Del BOOLEAN NOT NULL DEFAULT 0, Creator INTEGER, Editor INTEGER, DateCreate DATETIME,
  DateEdit DATETIME, hist_key INTEGER PRIMARY KEY AUTOINCREMENT);
create table tst_Gone (id INTEGER PRIMARY KEY, Name VARCHAR(10), Del BOOLEAN DEFAULT 0);
insert into _objects (id, Parent_ID, Name, LocalName, Del, ObjectsTypes_id) values
  (9010, NULL, 'tst_Items', 'Предметы', 0, 1),
  (9020, NULL, 'tst_Gone', 'Удалённая', -1, 1),
  (9021, 9020, 'Name', 'Имя', 0, 2),
  (9016, 9010, 'Title', 'Название', 0, 2),
  (9012, 9010, 'Owner_ID', 'Владелец', 0, 3),
  (9013, 9010, 'Kind_ID', 'Вид', 0, 9),
  (9014, 9010, 'Thing_ID', 'Вещь', 0, 3),
  (9015, 9010, 'Price', 'Цена', 0, 2),
  (9017, 9010, 'Twice', 'Вдвое', 0, 8),
  (9018, 9010, 'Gone_ID', 'Пропавшее', 0, 3),
  (9019, 9010, 'Old', 'Удалённая колонка', -1, 2);
insert into _tables (object_id, IsTree, HaveHistory, LineInfo, SelectOnlyChild) values
  (9010, 0, -1, NULL, 0), (9020, 0, 0, 'tst_Gone.Name', 0);
insert into _columns (object_id, IsLink, IsSelector, IsCalc, CalcSQL, Link_Table_ID,
  Selector_ID, Ord) values
  (9021, 0, 0, 0, NULL, NULL, NULL, 1),
  (9016, 0, 0, 0, NULL, NULL, NULL, 2),
  (9012, -1, 0, 0, NULL, 2506, NULL, 1),
  (9013, 0, -1, 0, NULL, NULL, NULL, 3),
  (9014, -1, 0, 0, NULL, NULL, 9013, 4),
  (9015, 0, 0, 0, NULL, NULL, NULL, 5),
  (9017, 0, 0, -1, 'tst_Items.Price * 2', NULL, NULL, 6),
  (9018, -1, 0, 0, NULL, 9020, NULL, 7),
  (9019, 0, 0, 0, NULL, NULL, NULL, 8);
insert into _SelectorsTables (Selector_id, Table_id) values (9013, 2533), (9013, 2536);
insert into hl_People (id, FIO) values (1, 'Иванов');
insert into hl_Books (id, Name) values (5, 'Война и мир');
insert into hl_Other (id, Name) values (5, 'Зонт');
insert into tst_Items (id, Title, Owner_ID, Kind_ID, Thing_ID, Price, Gone_ID, Creator)
  values (1, 'Первый', 1, 2533, 5, 10, NULL, 1), (2, 'Второй', NULL, 2536, 5, 2.5, 1, 1);
insert into tst_Items (id, Title, Del) values (3, 'Удалён', -1);
)";

struct Fixture {
    testsupport::TestDatabase file;
    std::unique_ptr<db::Connection> connection = std::make_unique<db::Connection>();
    testsupport::RecordingMessages recorder;

    explicit Fixture(bool withDictionary = true)
    {
        connection->setConnectionString(file.connectionString());
        connection->open();
        if (withDictionary)
            run(fixtureSql);
    }
    void run(const QString &script) { connection->execute(script); }
};

} // namespace dicttest
