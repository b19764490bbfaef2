#pragma once
// A fresh catalogue logged in as user 1 with a few people, statuses and lending rows, the
// lending journal loaded into its query, and a filter window bound to it.
#include "CatalogueSession.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "filter/f_Filter.h"
#include "filter/fr_FilterEditor.h"
#include "meta/MetaTable.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/DialogRunner.h"
#include "register/RegisterQuery.h"
#include "shell/ConnectInfo.h"

#include <QStringList>
#include <memory>

namespace filterwintest {

// People 1..3 (3 deleted), statuses 1..2; lending rows 1..4 (4 deleted): row 1 to Иванов,
// row 2 to Петров, row 3 to nobody.
inline const char *dataSql = R"(
insert into hl_Status (id, Name) values (1, 'Друг'), (2, 'Коллега');
insert into hl_People (id, FIO, Adress, Status, Del) values
  (1, 'Иванов Иван', 'Москва', 1, 0), (2, 'Петров Пётр', 'Тверь', 2, 0),
  (3, 'Сидоров', 'Псков', 2, -1);
insert into hl_Books (id, Name) values (1, 'Война и мир'), (2, 'Идиот'), (3, 'Нос');
insert into hl_Video (id, Solution) values (1, 'Солярис');
insert into hl_Out (id, Cat, Object_ID, People_ID, DateOut, Del) values
  (1, 2533, 1, 1, 45383, 0), (2, 2533, 2, 2, 45384, 0), (3, 2534, 1, NULL, 45385, 0),
  (4, 2533, 3, 1, 45386, -1);
)";

struct Fixture : testsupport::CatalogueSession {
    std::unique_ptr<TRegisterQuery> query;
    std::unique_ptr<TFormFilter> filter;

    Fixture() : CatalogueSession(dataSql) { open(); }
    ~Fixture()
    {
        setDialogHandler({});
        filter.reset();
        query.reset();
    }

    // (Re)loads the journal and binds a new filter window to it.
    void open()
    {
        filter.reset();
        query = std::make_unique<TRegisterQuery>(&connection);
        query->Register().UserId = 1;
        query->SetLocalName(QStringLiteral("Журнал выдачи"));
        filter = std::make_unique<TFormFilter>();
        filter->Prepare(*query);
    }

    // The node reached by captions from the top, e.g. {"Человек", "ФИО"}.
    TFilterNode *node(const QStringList &captions)
    {
        TFilterNode *current = &filter->Model()->Root();
        for (const QString &caption : captions) {
            TFilterNode *next = nullptr;
            for (const auto &child : current->Children)
                if (filter->Caption(child.get()) == caption)
                    next = child.get();
            if (!next)
                return nullptr;
            current = next;
        }
        return current;
    }

    template <class T> T *editor(const QStringList &captions)
    {
        TFilterNode *n = node(captions);
        return n ? dynamic_cast<T *>(n->Editor) : nullptr;
    }

    // Ids of the journal's rows under a WHERE text.
    QList<qint64> rows(const QString &where)
    {
        db::Query &q = query->Register().Execute(where, false, false);
        QList<qint64> ids;
        for (q.first(); !q.eof(); q.next())
            ids << q.fieldByName(QStringLiteral("ID")).asInteger();
        std::sort(ids.begin(), ids.end());
        q.close();
        query->Register().LastFilter.clear();
        return ids;
    }
};

} // namespace filterwintest
