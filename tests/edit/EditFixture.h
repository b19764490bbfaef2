#pragma once
// A fresh catalogue, connected and logged in as user 1, with a small dictionary of shelves
// for the editors the catalogue's own dictionaries lack (numbers, check boxes, a master link
// restricting a dependent one), and a recorder of the messages shown.
#include "CatalogueSession.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "dictionary/Dictionary.h"
#include "edit/EditController.h"
#include "edit/EditFormGenerator.h"
#include "edit/f_EditTemplate.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "shell/ConnectInfo.h"

#include <QWidget>
#include <memory>

namespace edittest {

// "Полки" (tst_Shelf, 9110): Name (required, 20 characters), Capacity (whole number),
// Width (number), Since (date), Open (yes/no), Region_ID (link to tst_Region "Регион"),
// Town_ID (link to tst_Town "Город", restricted by Region_ID through _ConstraintByColumn).
// Region 1 allows towns 1 and 2, region 2 allows town 3; town 4 is deleted.
inline const char *shelfSql = R"(
create table tst_Region (id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(50),
  Del BOOLEAN NOT NULL DEFAULT 0);
create table tst_Town (id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(50),
  Del BOOLEAN NOT NULL DEFAULT 0);
create table tst_Shelf (id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(20),
  Capacity INTEGER, Width REAL, Since DATETIME, Open BOOLEAN, Region_ID INTEGER,
  Town_ID INTEGER, Del BOOLEAN NOT NULL DEFAULT 0, Creator INTEGER, Editor INTEGER,
  DateCreate DATETIME, DateEdit DATETIME);
insert into _objects (id, Parent_ID, Name, LocalName, ObjectsTypes_id) values
  (9100, NULL, 'tst_Region', 'Регион', 1), (9101, 9100, 'Name', 'Название', 2),
  (9102, NULL, 'tst_Town', 'Город', 1), (9103, 9102, 'Name', 'Название', 2),
  (9110, NULL, 'tst_Shelf', 'Полки', 1),
  (9111, 9110, 'Name', 'Название', 2), (9112, 9110, 'Capacity', 'Вместимость', 2),
  (9113, 9110, 'Width', 'Ширина', 2), (9114, 9110, 'Since', 'С какого дня', 2),
  (9115, 9110, 'Open', 'Открытая', 2), (9116, 9110, 'Region_ID', 'Регион', 3),
  (9117, 9110, 'Town_ID', 'Город', 3);
insert into _tables (object_id, IsTree, HaveHistory, LineInfo, SelectOnlyChild) values
  (9100, 0, 0, 'tst_Region.Name', 0), (9102, 0, 0, 'tst_Town.Name', 0),
  (9110, 0, 0, 'tst_Shelf.Name', 0);
insert into _columns (object_id, IsLink, Link_Table_ID, Required, ConstraintByColumn, Ord)
  values (9101, 0, NULL, -1, NULL, 1), (9103, 0, NULL, -1, NULL, 1),
  (9111, 0, NULL, -1, NULL, 1), (9112, 0, NULL, 0, NULL, 2), (9113, 0, NULL, 0, NULL, 3),
  (9114, 0, NULL, 0, NULL, 4), (9115, 0, NULL, 0, NULL, 5), (9116, -1, 9100, 0, NULL, 6),
  (9117, -1, 9102, 0, 9116, 7);
insert into tst_Region (id, Name) values (1, 'Север'), (2, 'Юг');
insert into tst_Town (id, Name, Del) values (1, 'Архангельск', 0), (2, 'Мурманск', 0),
  (3, 'Сочи', 0), (4, 'Старый', -1);
insert into _ConstraintByColumn (object_id, Source_column_id, column_id) values
  (9117, 1, 1), (9117, 1, 2), (9117, 2, 3), (9117, 2, 4);
insert into tst_Shelf (id, Name, Capacity, Width, Region_ID, Town_ID) values
  (1, 'Верхняя', 30, 1.5, 2, 4);
)";

struct Fixture : testsupport::CatalogueSession {
    TDictionary dictionary;
    std::unique_ptr<TEditFormGenerator> generator;

    Fixture() : CatalogueSession(shelfSql)
    {
        dictionary.SetConnection(&connection);
        dictionary.UserId = 1;
    }
    ~Fixture() { generator.reset(); }

    // Opens the dictionary's browse query; positioned on the row with id when given.
    db::Query *open(const QString &caption, qint64 id = -1)
    {
        dictionary.Load(caption);
        db::Query *query = dictionary.OpenQuery(QString(), false);
        if (id >= 0)
            query->locate(id);
        return query;
    }

    // A generated form for an add (mode 0) or an edit (1) of the open dictionary.
    TFormEditTemplate *generate(int mode, qint32 linkValue = -1, const QString &column = {})
    {
        generator = std::make_unique<TEditFormGenerator>(dictionary.MainTable.get(),
                                                         dictionary.ResultQuery.get());
        generator->Generate(mode, 0, linkValue, column);
        return generator->Form.get();
    }

    template <class T> static T *editor(QWidget *form, const QString &name)
    {
        return form->findChild<T *>(name);
    }
};

} // namespace edittest
