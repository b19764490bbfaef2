/*
 * Exercises db::Query against a database built from the schema string. Each test makes its own
 * ScratchDb, connects, and drives a Query through setSql or setSqlLines, setParam, and open or
 * execSql, then reads fields, values and row positions. The tests cover how declared column types
 * map to FieldType, how expression columns and Nulls read, navigation and random access, bound
 * parameters, bracketed join text, engine errors, and field settings kept across a reopen. Where
 * the embedded engine and the server differ, testEngineIsServer picks the expected value.
 */
#include "DbFixture.h"
#include "TestRunner.h"
#include "platform/db/DbError.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"

#include <QtTest>

using namespace db;

namespace {

const char *schema = R"(
create table hl_Status (id INTEGER PRIMARY KEY, Name VARCHAR(30), Del BOOLEAN DEFAULT 0);
create table hl_People (id INTEGER PRIMARY KEY, FIO VARCHAR(100), Adress VARCHAR(255),
  Status INTEGER, Del BOOLEAN DEFAULT 0, Born DATETIME, Weight REAL, Salary CURRENCY,
  Share NUMERIC(10,2), Note TEXT, Photo BLOB, Wide NVARCHAR(20));
create table hl_Category (id INTEGER PRIMARY KEY, Name VARCHAR(50));
create table hl_Books (id INTEGER PRIMARY KEY, Name VARCHAR(200), Autor VARCHAR(100),
  ID_Category INTEGER, People_ID INTEGER, Del BOOLEAN DEFAULT 0);
insert into hl_Status values (1, 'Друг', 0), (2, 'Коллега', 0);
insert into hl_People (id, FIO, Adress, Status, Del, Born, Weight, Salary, Share, Note)
  values (1, 'Иванов', 'Москва', 1, 0, 45292.5, 70.5, 100.25, 3.5, 'длинный текст'),
         (2, 'Петров', NULL, 2, 0, NULL, NULL, NULL, NULL, NULL),
         (3, 'O''Brien', 'Dublin', NULL, -1, 1, 80, 0, 0, '');
insert into hl_Category values (1, 'Роман'), (2, 'Поэзия');
insert into hl_Books values (1, 'Книга о войне', 'Толстой', 1, 1, 0),
  (2, 'Стихи', 'Пушкин', 2, NULL, 0), (3, 'Без категории', NULL, NULL, 2, 0);
)";

} // namespace

class TestQuery : public QObject {
    Q_OBJECT
private slots:
    // Size is the declared length for VARCHAR and NVARCHAR and the precision 10 of NUMERIC(10,2),
    // and 0 for every other type. An INTEGER PRIMARY KEY reads as AutoInc, and plain TEXT reads as
    // Memo.
    void fieldTypesFollowDeclaredTypes_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::newRow("key") << "id" << int(FieldType::AutoInc) << 0;
        QTest::newRow("varchar") << "FIO" << int(FieldType::Text) << 100;
        QTest::newRow("integer") << "Status" << int(FieldType::Integer) << 0;
        QTest::newRow("boolean") << "Del" << int(FieldType::Boolean) << 0;
        QTest::newRow("datetime") << "Born" << int(FieldType::DateTime) << 0;
        QTest::newRow("real") << "Weight" << int(FieldType::Float) << 0;
        QTest::newRow("currency") << "Salary" << int(FieldType::Currency) << 0;
        QTest::newRow("numeric") << "Share" << int(FieldType::BCD) << 10;
        QTest::newRow("text is memo") << "Note" << int(FieldType::Memo) << 0;
        QTest::newRow("blob") << "Photo" << int(FieldType::Blob) << 0;
        // The server has no text apart for Unicode: every text is.
        QTest::newRow("nvarchar") << "Wide"
                                  << int(testsupport::testEngineIsServer() ? FieldType::Text
                                                                           : FieldType::WideText)
                                  << 20;
    }
    // Every field also starts out labelled with its own name and visible. Its display format is
    // ",0.00" only for Float, Currency and BCD.
    void fieldTypesFollowDeclaredTypes()
    {
        QFETCH(QString, column);
        QFETCH(int, type);
        QFETCH(int, size);
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query q(connection.get());
        q.setSql(QStringLiteral("select * from hl_People"));
        q.open();
        Field &f = q.fieldByName(column);
        QCOMPARE(int(f.type()), type);
        QCOMPARE(f.size(), size);
        QCOMPARE(f.displayLabel(), f.name());
        QVERIFY(f.isVisible());
        const bool numeric = f.type() == FieldType::Float || f.type() == FieldType::Currency ||
                             f.type() == FieldType::BCD;
        QCOMPARE(f.displayFormat(), numeric ? QStringLiteral(",0.00") : QString());
    }

    // Expression columns take the type of their first non-Null value. late is Null on row 1 and 5
    // on row 2, yet it reads as Integer, while blank, Null on every row, has no type on the
    // embedded engine.
    void expressionColumnsTakeTheTypeOfTheirFirstValue()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query q(connection.get());
        q.setSql(QStringLiteral("select NULL AS n, id * 2 AS twice, Weight / 2 AS half, "
                                "FIO || '!' AS shout, IIF(id = 2, 5, NULL) AS late, "
                                "NULL AS blank from hl_People order by id"));
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("twice")).type(), FieldType::Integer);
        QCOMPARE(q.fieldByName(QStringLiteral("half")).type(), FieldType::Float);
        QCOMPARE(q.fieldByName(QStringLiteral("shout")).type(), FieldType::Text);
        QCOMPARE(q.fieldByName(QStringLiteral("late")).type(), FieldType::Integer);
        // The server types a column of untyped Nulls as text.
        QCOMPARE(q.fieldByName(QStringLiteral("blank")).type(),
                 testsupport::testEngineIsServer() ? FieldType::Text : FieldType::Unknown);
    }

    // Row 2 holds Nulls: isNull is true and value() is an invalid QVariant. The as- readers give
    // an empty string, 0, false, zeroDate() and an empty byte array instead.
    void nullReadsAsZeroEmptyOrZeroDate()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query q(connection.get());
        q.setSql(QStringLiteral("select * from hl_People where id = 2"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QVERIFY(q.fieldByName(QStringLiteral("Adress")).isNull());
        QVERIFY(!q.fieldByName(QStringLiteral("Adress")).value().isValid());
        QCOMPARE(q.fieldByName(QStringLiteral("Adress")).asString(), QString());
        QCOMPARE(q.fieldByName(QStringLiteral("Weight")).asFloat(), 0.0);
        QCOMPARE(q.fieldByName(QStringLiteral("Salary")).asInteger(), 0);
        QCOMPARE(q.fieldByName(QStringLiteral("Born")).asDateTime(), zeroDate());
        QCOMPARE(q.fieldByName(QStringLiteral("Del")).asBoolean(), false);
        QVERIFY(q.fieldByName(QStringLiteral("Photo")).asBytes().isEmpty());
    }

    // fieldByName finds "fio" although the column is FIO. Born reads both as a QDateTime and as
    // text in the form day.month.year hours:minutes:seconds.
    void valuesReadByType()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query q(connection.get());
        q.setSql(QStringLiteral("select * from hl_People order by id"));
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("fio")).asString(), QStringLiteral("Иванов"));
        QCOMPARE(q.value(QStringLiteral("Born")),
                 QVariant(QDateTime(QDate(2024, 1, 1), QTime(12, 0))));
        QCOMPARE(q.fieldByName(QStringLiteral("Born")).asString(),
                 QStringLiteral("01.01.2024 12:00:00"));
        QCOMPARE(q.value(QStringLiteral("Weight")).toDouble(), 70.5);
        QCOMPARE(q.value(QStringLiteral("Del")), QVariant(false));
        QCOMPARE(q.value(QStringLiteral("id")).toLongLong(), 1);
        // last() moves to row 3, where Del -1 reads as true and "True", and Born 1 reads as 31
        // December 1899.
        q.last();
        QVERIFY(q.fieldByName(QStringLiteral("Del")).asBoolean());
        QCOMPARE(q.fieldByName(QStringLiteral("Del")).asString(), QStringLiteral("True"));
        QCOMPARE(q.fieldByName(QStringLiteral("Born")).asDateTime(),
                 QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
        // Note holds an empty string on this row, which does not count as Null.
        QCOMPARE(q.fieldByName(QStringLiteral("Note")).isNull(), false);
        // For an unknown name, fieldByName throws DbError while findField returns nullptr.
        QVERIFY_THROWS_EXCEPTION(DbError, q.fieldByName(QStringLiteral("missing")));
        QCOMPARE(q.findField(QStringLiteral("missing")), nullptr);
    }

    void navigation()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query q(connection.get());
        q.setSqlLines({QStringLiteral("select id from hl_People"), QStringLiteral("order by id")});
        // setSqlLines joins the lines with CR LF.
        QCOMPARE(q.sql(), QStringLiteral("select id from hl_People\r\norder by id"));
        q.open();
        QVERIFY(q.bof());
        QList<qint64> ids;
        for (q.first(); !q.eof(); q.next())
            ids << q.field(0).asInteger();
        QCOMPARE(ids, (QList<qint64>{1, 2, 3}));
        // recNo is zero-based, and once the loop reaches eof it reports the last row, 2.
        QCOMPARE(q.recNo(), 2);
        q.prior();
        QCOMPARE(q.recNo(), 1);
        q.setRecNo(0);
        QCOMPARE(q.field(0).asInteger(), 1);
        // locate(3) moves to the row holding 3, which is index 2, and a failed locate leaves the
        // position where it was.
        QVERIFY(q.locate(3));
        QCOMPARE(q.recNo(), 2);
        QVERIFY(!q.locate(42));
        QCOMPARE(q.recNo(), 2);
        // valueAt and stringAt take a row index and a column index.
        QCOMPARE(q.valueAt(1, 0).toLongLong(), 2);
        QCOMPARE(q.stringAt(0, 0), QStringLiteral("1"));
        QVERIFY(!q.isNullAt(0, 0));
        // Removing the current row at index 2 leaves two rows, and the position moves to index 1.
        q.removeCurrentRow();
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.recNo(), 1);

        q.setSql(QStringLiteral("select id from hl_People where id > 100"));
        // A new statement leaves the query closed until open is called.
        QVERIFY(!q.isOpen());
        q.open();
        QVERIFY(q.isEmpty());
        // An empty result is both eof and bof, with recNo -1, and field(0) reads as Null.
        QVERIFY(q.eof() && q.bof());
        QCOMPARE(q.recNo(), -1);
        QVERIFY(q.field(0).isNull());
    }

    void parametersAreBoundNotSpliced()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query q(connection.get());
        q.setSql(QStringLiteral("select id, FIO from hl_People where FIO = :name or id = :ID"));
        // Names come back in the order they appear, with their case as written. setParam matches
        // names ignoring case, so "id" sets :ID.
        QCOMPARE(q.paramNames(), (QStringList{QStringLiteral("name"), QStringLiteral("ID")}));
        q.setParam(QStringLiteral("name"), QStringLiteral("O'Brien"));
        q.setParam(QStringLiteral("id"), -1);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value(QStringLiteral("FIO")).toString(), QStringLiteral("O'Brien"));

        // The quoted text is bound as one value, so it matches no FIO and no rows come back.
        q.setParam(QStringLiteral("name"), QStringLiteral("x' or '1'='1"));
        q.open();
        QCOMPARE(q.recordCount(), 0);

        Query w(connection.get());
        w.setSql(QStringLiteral("update hl_People set Adress = :a where id in (1, 2)"));
        w.setParam(QStringLiteral("a"), QStringLiteral("ул. O'Connell; drop table x; --"));
        // execSql returns the number of rows it changed, 2 here, and the semicolons and dashes are
        // stored as part of the text.
        QCOMPARE(w.execSql(), 2);
        q.setSql(QStringLiteral("select Adress from hl_People where id = 2"));
        q.open();
        QCOMPARE(q.field(0).asString(), QStringLiteral("ул. O'Connell; drop table x; --"));
    }

    // Born 45292.5 is noon on 1 January 2024, so the bound date, 1 January 2024 with no time,
    // keeps only row 1: row 2's Born is Null, and row 3 is in 1899 and has Del -1. Moving the
    // bound to 12:00:01 leaves no rows.
    void dateAndBooleanParameters()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query q(connection.get());
        q.setSql(QStringLiteral("select id from hl_People where Born >= :d and Del = :gone"));
        q.setParam(QStringLiteral("d"), QDate(2024, 1, 1));
        q.setParam(QStringLiteral("gone"), false);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field(0).asInteger(), 1);
        q.setParam(QStringLiteral("d"), QDateTime(QDate(2024, 1, 1), QTime(12, 0, 1)));
        q.open();
        QCOMPARE(q.recordCount(), 0);
    }

    // The statement has bracketed names, aliases containing @ and *, nested parenthesised joins
    // and a comparison with true. Book 1 joins to Роман and to person 1 with status Друг. Book 2
    // has no People_ID, so its joined FIO is Null.
    void jetJoinTextRunsOnSqlite()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query q(connection.get());
        q.setSqlLines({
            QStringLiteral("select [Table_0].*,"),
            QStringLiteral("[Table_1].[Name] AS [ID_Category@INF], "),
            QStringLiteral("[Table_2].[FIO] AS [People_ID*FIO], [Table_3].[Name] AS "
                           "[People_ID*Status@INF]"),
            QStringLiteral("from (([hl_Books] AS [Table_0]"),
            QStringLiteral(" left join [hl_Category] AS [Table_1] on [Table_1].id = "
                           "[Table_0].[ID_Category])"),
            QStringLiteral(" left join [hl_People] AS [Table_2] on [Table_2].id = "
                           "[Table_0].[People_ID])"),
            QStringLiteral(
                " left join [hl_Status] AS [Table_3] on [Table_3].id = [Table_2].[Status]"),
            QStringLiteral(" where 'Filter'<>'' and [Table_0].Del = 0 and [Table_0].[Del] <> true"),
            QStringLiteral("order by [Table_0].id"),
        });
        q.open();
        QCOMPARE(q.recordCount(), 3);
        QCOMPARE(q.value(QStringLiteral("ID_Category@INF")).toString(), QStringLiteral("Роман"));
        QCOMPARE(q.value(QStringLiteral("People_ID*Status@INF")).toString(),
                 QStringLiteral("Друг"));
        q.next();
        QVERIFY(q.fieldByName(QStringLiteral("People_ID*FIO")).isNull());
        QCOMPARE(q.fieldByName(QStringLiteral("ID_Category@INF")).type(), FieldType::Text);
        QCOMPARE(q.fieldByName(QStringLiteral("Name")).type(), FieldType::Text);
    }

    // The expected wording depends on the engine, and a failed open leaves the query closed.
    void invalidSqlRaisesTheEngineMessage()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query q(connection.get());
        q.setSql(QStringLiteral("select * from no_such_table"));
        try {
            q.open();
            QFAIL("no error");
        } catch (const DbError &e) {
            const QLatin1String words(testsupport::testEngineIsServer() ? "does not exist"
                                                                        : "no such table");
            QVERIFY2(e.message().contains(words), qPrintable(e.message()));
        }
        QVERIFY(!q.isOpen());
        q.setSql(QStringLiteral("select NoSuchFunction(1)"));
        // An unknown function also fails at open and throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    }

    // Reopening with the same columns keeps the same Field object, along with its label and
    // visibility.
    void reopeningKeepsCaptions()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query q(connection.get());
        q.setSql(QStringLiteral("select id, FIO from hl_People"));
        q.open();
        Field *fio = q.findField(QStringLiteral("FIO"));
        fio->setDisplayLabel(QStringLiteral("ФИО"));
        fio->setVisible(false);
        q.open();
        QCOMPARE(q.findField(QStringLiteral("FIO")), fio);
        QCOMPARE(fio->displayLabel(), QStringLiteral("ФИО"));
        QVERIFY(!fio->isVisible());
    }

    // setFieldPosition changes the field order, and both field(i) and the row and column accessors
    // follow it, so column 0 is now Adress. Row 1, Петров, has a Null Adress.
    void fieldPositionsMoveFieldsAndRandomAccess()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query q(connection.get());
        q.setSql(QStringLiteral("select id, FIO, Adress from hl_People order by id"));
        q.open();
        Field *adress = q.findField(QStringLiteral("Adress"));
        q.setFieldPosition(*adress, 0);
        QCOMPARE(&q.field(0), adress);
        QCOMPARE(q.field(1).name(), QStringLiteral("id"));
        QCOMPARE(q.field(2).name(), QStringLiteral("FIO"));
        QCOMPARE(q.stringAt(0, 0), QStringLiteral("Москва"));
        QCOMPARE(q.valueAt(0, 2).toString(), QStringLiteral("Иванов"));
        QVERIFY(q.isNullAt(1, 0));
        QCOMPARE(q.fieldByName(QStringLiteral("FIO")).asString(), QStringLiteral("Иванов"));
        q.setFieldPosition(*adress, 99); // past the end: last
        QCOMPARE(&q.field(2), adress);
        q.open(); // same columns: the order stays
        QCOMPARE(&q.field(2), adress);
    }

    // Inserts 2000 rows in one transaction. Row 7 holds a 70000-character text, b holds i % 300
    // bytes of char(i), and big goes beyond 32 bits.
    void manyRowsAndLongTexts()
    {
        dbtest::ScratchDb file(
            "create table t (id INTEGER PRIMARY KEY AUTOINCREMENT, s TEXT, r REAL, "
            "b BLOB);");
        auto connection = file.connect();
        const QString longText(70000, QChar(0x0416));
        {
            Transaction tx(*connection);
            Query w(connection.get());
            w.setSql(QStringLiteral("insert into t (s, r, b) values (:s, :r, :b)"));
            for (int i = 0; i < 2000; ++i) {
                w.setParam(QStringLiteral("s"), i == 7 ? longText : QString::number(i));
                w.setParam(QStringLiteral("r"), i / 4.0);
                w.setParam(QStringLiteral("b"), QByteArray(i % 300, char(i)));
                w.execSql();
            }
            tx.commit();
        }
        Query q(connection.get());
        q.setSql(QStringLiteral("select id, s, r, b, id * 100000000000 AS big from t order by id"));
        q.open();
        QCOMPARE(q.recordCount(), 2000);
        QCOMPARE(q.stringAt(7, 1), longText);
        QCOMPARE(q.stringAt(1999, 1), QStringLiteral("1999"));
        QCOMPARE(q.valueAt(1999, 2).toDouble(), 1999 / 4.0);
        // Row 299 was written with i = 299, so it holds 299 bytes of char(299), the same
        // expression as on the right.
        QCOMPARE(q.valueAt(299, 3).toByteArray(), QByteArray(299, char(299)));
        // The AUTOINCREMENT ids start at 1, so row 1999 has id 2000, and big is 2000 × 10^11,
        // written here as 1999 × 10^11 + 10^11.
        QCOMPARE(q.valueAt(1999, 4).toLongLong(), 1999 * 100000000000LL + 100000000000LL);
    }
};
LUMBREL_TEST(TestQuery)
#include "tst_query.moc"
