#pragma once
// A fresh catalogue logged in as user 1, with a small hierarchical dictionary "Разделы" of
// its own, the messages recorded, and modal dialogs answered by the test.
#include "CatalogueSession.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "dictionary/DictionaryQuery.h"
#include "dictionary/f_Browser.h"
#include "meta/MetaTable.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/DialogRunner.h"
#include "shell/ConnectInfo.h"
#include "widgets/DatasetModel.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QAbstractItemModelTester>
#include <QToolBar>
#include <QTreeView>
#include <memory>

namespace browsertest {

// "Разделы" (tst_Sections, 9210), a hierarchy over Parent_ID:
//   1 Книги
//     2 Проза
//       4 Романы
//     3 Поэзия
//   5 Музыка
inline const char *sectionsSql = R"(
create table tst_Sections (id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(50),
  Parent_ID INTEGER, Del BOOLEAN NOT NULL DEFAULT 0, Creator INTEGER, Editor INTEGER,
  DateCreate DATETIME, DateEdit DATETIME);
insert into _objects (id, Parent_ID, Name, LocalName, ObjectsTypes_id) values
  (9210, NULL, 'tst_Sections', 'Разделы', 1), (9211, 9210, 'Name', 'Название', 2);
insert into _tables (object_id, IsTree, HaveHistory, LineInfo, SelectOnlyChild) values
  (9210, -1, 0, 'tst_Sections.Name', 0);
insert into _columns (object_id, IsLink, Link_Table_ID, Required, Ord) values
  (9211, 0, NULL, -1, 1);
insert into tst_Sections (id, Name, Parent_ID) values (1, 'Книги', NULL), (2, 'Проза', 1),
  (3, 'Поэзия', 1), (4, 'Романы', 2), (5, 'Музыка', NULL);
)";

struct Fixture : testsupport::CatalogueSession {
    Fixture() : CatalogueSession(sectionsSql) {}
    ~Fixture() { setDialogHandler({}); }

    // Answers every dialog with the handler until the fixture ends.
    void answerDialogs(DialogHandler handler) { setDialogHandler(std::move(handler)); }

    QVariant value(const QString &sql)
    {
        db::Query query(&connection);
        query.setSql(sql);
        query.open();
        return query.isEmpty() ? QVariant() : query.field(0).value();
    }
};

// A browser with its models under QAbstractItemModelTester.
struct Browser {
    std::unique_ptr<TFormBrowser> form;
    std::unique_ptr<QAbstractItemModelTester> datasetTester, treeTester;

    explicit Browser(TFormBrowser *browser) : form(browser)
    {
        datasetTester = std::make_unique<QAbstractItemModelTester>(
            form->Dataset, QAbstractItemModelTester::FailureReportingMode::QtTest);
        treeTester = std::make_unique<QAbstractItemModelTester>(
            form->tlMain->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    TFormBrowser *operator->() const { return form.get(); }

    // Names of the listed rows in display order, children indented by two blanks.
    QStringList lines() const
    {
        QStringList result;
        walk(QModelIndex(), 0, result);
        return result;
    }
    int nameColumn() const { return form->Dataset->columnOfField(QStringLiteral("Name")); }

private:
    void walk(const QModelIndex &parent, int depth, QStringList &out) const
    {
        auto *model = form->tlMain->model();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            const int row = model->sourceRow(index);
            out << QString(depth * 2, QLatin1Char(' ')) +
                       form->Dataset->displayText(row, nameColumn());
            walk(index, depth + 1, out);
        }
    }
};

inline Browser open(const QString &caption, const TBrowserInfo &info = {})
{
    return Browser(TFormBrowser::CreateBrowser(caption, info));
}

} // namespace browsertest
