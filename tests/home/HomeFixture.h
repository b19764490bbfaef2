#pragma once
// A fresh catalogue, connected and logged in as user 1, with a few people, book categories
// and books, and a recorder of the messages shown.
#include "CatalogueSession.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "platform/db/Connection.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"
#include "register/RegisterQuery.h"
#include "shell/ConnectInfo.h"

#include <QDate>
#include <memory>
#include <optional>

namespace hometest {

// People 1 Иванов, 2 Петрова; categories 1 Поэзия, 2 Проза; books 1 Онегин, 2 Дубровский,
// 3 Мцыри.
inline const char *homeSql = R"(
insert into hl_Status (id, Name) values (1, 'Друг');
insert into hl_People (id, FIO, Adress, Status) values (1, 'Иванов', 'Москва', 1),
  (2, 'Петрова', 'Тверь', 1);
insert into hl_Category (id, Name) values (1, 'Проза'), (2, 'Поэзия');
insert into hl_Books (id, ID_Category, Name, Autor) values (1, 2, 'Онегин', 'Пушкин'),
  (2, 1, 'Дубровский', 'Пушкин'), (3, 2, 'Мцыри', 'Лермонтов');
)";

struct Fixture : testsupport::CatalogueSession {
    Fixture() : CatalogueSession(homeSql) {}

    // A journal opened as the browsers open it for editing (every column of the main table),
    // on the row with id when given.
    std::unique_ptr<TRegisterQuery> journal(const QString &caption, qint64 id = -1)
    {
        auto query = std::make_unique<TRegisterQuery>(&connection);
        query->Register().UserId = 1;
        query->SetLoading(true);
        query->SetSelectAll(true);
        query->SetLoading(false);
        query->SetLocalName(caption);
        query->SetActive(true);
        if (id >= 0)
            query->locate(id);
        return query;
    }

    // A lending row given `out` days from today (negative: in the past).
    void lend(qint32 kind, qint64 item, qint64 people, int out, std::optional<int> fact = {},
              std::optional<int> plan = {})
    {
        const QDate today = QDate::currentDate();
        auto day = [&](std::optional<int> offset) {
            return offset ? QString::number(db::toDayNumber(today.addDays(*offset)))
                          : QStringLiteral("NULL");
        };
        connection.execute(
            QStringLiteral("insert into hl_Out (Cat, Object_ID, People_ID, DateOut, DatePlan, "
                           "DateFact) values (%1, %2, %3, %4, %5, %6)")
                .arg(kind)
                .arg(item)
                .arg(people)
                .arg(day(out), day(plan), day(fact)));
    }
};

} // namespace hometest
