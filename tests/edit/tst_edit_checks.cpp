/*
 * Checks the tests run when OK is pressed on a generated edit form: uniqueness of column
 * combinations, the SQL text used for that count, the OnCheckValues hook, save-and-create, and a
 * link column fixed by the caller. Each test builds a Fixture, opens a dictionary and calls
 * generate with a mode. It then types into editors found by name, clicks btnOK or the
 * save-and-create controls, and reads the outcome from the dialog result, the recorded messages
 * and f.scalar queries.
 */
#include "EditFixture.h"
#include "TestRunner.h"
#include "edit/DictionaryLookup.h"
#include "edit/EditSql.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using edittest::Fixture;

class TestEditChecks : public QObject {
    Q_OBJECT
private slots:
    // Rows added per test: 2 is "Д'Артаньян" with Open yes, and 3 is "Нижняя" but deleted.
    // "Нижняя" passes because deleted rows are not counted. "Верхняя" in edit passes because the
    // row's own id is left out. "Д'Артаньян" is refused, although the form sets Open to no and row
    // 2 has yes, because Open is not part of the count.
    void uniqueness_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("same name, new row") << 0 << "Верхняя" << true;
        QTest::newRow("quote in the name") << 0 << "Д'Артаньян" << true;
        QTest::newRow("other name") << 0 << "Нижняя" << false;
        QTest::newRow("a row against itself") << 1 << "Верхняя" << false;
        QTest::newRow("edit to another row's name") << 1 << "Д'Артаньян" << true;
    }
    void uniqueness()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(bool, refused);
        Fixture f;
        f.connection.execute(
            QStringLiteral("insert into tst_Shelf (id, Name, Open) values (2, 'Д''Артаньян', -1);"
                           "insert into tst_Shelf (id, Name, Del) values (3, 'Нижняя', -1)"));
        f.open(QStringLiteral("Полки"), 1);
        TFormEditTemplate *form = f.generate(mode);
        // The yes/no column never constrains the count.
        form->EditController->UniqueDefs = {QStringLiteral("Name;Open"),
                                            QStringLiteral("Capacity;;Nothing")};
        f.editor<QLineEdit>(form, "edName")->setText(name);
        f.editor<QCheckBox>(form, "cbOpen")->setChecked(false);
        form->btnOK->click();
        QCOMPARE(form->result() == QDialog::Rejected, refused);
        if (refused)
            QCOMPARE(f.messages.texts(),
                     QStringList{QStringLiteral("Уже существует строка с данными "
                                                "значениями следующих полей: "
                                                "\r\nНазвание\r\nОткрытая")});
        else
            QVERIFY(f.messages.messages.isEmpty());
    }

    // UniqueCountSQL drops columns whose value is null. With only null values it returns an empty
    // string, so no query is run. Otherwise it counts undeleted rows with the given values,
    // excluding the row's own id, here 5. The value is passed already as a literal, so "x'y"
    // arrives as 'x''y'.
    void uniqueMessageListsEveryLabel()
    {
        QCOMPARE(UniqueMessage({QStringLiteral("А"), QStringLiteral("Б")}),
                 QStringLiteral("Уже существует строка с данными значениями следующих полей: "
                                "\r\nА\r\nБ"));
        QCOMPARE(UniqueCountSQL(QStringLiteral("T"), {{QStringLiteral("A"), QString()}}, 5),
                 QString());
        QCOMPARE(UniqueCountSQL(QStringLiteral("T"),
                                {{QStringLiteral("A"), QString()},
                                 {QStringLiteral("B"), SQLLiteral(QStringLiteral("x'y"))}},
                                5),
                 QStringLiteral("select count(*) as cnt from [T] where [Del] = 0  and ([B] = "
                                "'x''y') and [id] <> 5"));
    }

    // Null and boolean values give an empty literal. Text is quoted with inner quotes doubled. A
    // date is written as CDate with day.month.year, so 1 March 2024 gives '01.03.2024'.
    void literals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("integer") << QVariant(42) << "42";
        QTest::newRow("long") << QVariant(qlonglong(7)) << "7";
        QTest::newRow("double") << QVariant(2.5) << "2.5";
        QTest::newRow("text") << QVariant(QStringLiteral("O'Neil")) << "'O''Neil'";
        QTest::newRow("boolean") << QVariant(true) << "";
        QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 3, 1), QTime()))
                              << "CDate('01.03.2024')";
    }
    void literals()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        QCOMPARE(SQLLiteral(value), literal);
    }

    // The hook receives the result query with apply set to true. Clearing apply keeps the dialog
    // rejected with only the hook's own warning shown, and nothing is written.
    void onCheckValuesMayRefuse()
    {
        Fixture f;
        f.open(QStringLiteral("Категория книги"));
        TFormEditTemplate *form = f.generate(0);
        bool raised = false;
        form->EditController->OnCheckValues = [&](db::Query *dataSet, bool &apply) {
            raised = dataSet == f.dictionary.ResultQuery.get() && apply;
            apply = false;
            ShowWarning(QStringLiteral("Нельзя"));
        };
        f.editor<QLineEdit>(form, "edName")->setText(QStringLiteral("Поэзия"));
        form->btnOK->click();
        QVERIFY(raised);
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Нельзя")});
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Category where Name = "
                                         "'Поэзия'"))
                     .toInt(),
                 0);
        // A missing required value is told first; the event is not raised then.
        raised = false;
        f.messages.clear();
        // The second part shows that the required check comes before the hook.
        f.editor<QLineEdit>(form, "edName")->clear();
        form->btnOK->click();
        QVERIFY(!raised);
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Заполните поле \"Название\"!")});
    }

    // Passing 2 for Region_ID fixes that link: its lookup shows 2 and is disabled. While
    // btnSaveAndCreate is hidden, the action stays disabled, and triggering it leaves only the
    // fixture's row.
    void saveAndCreateLeavesAnEmptyForm()
    {
        Fixture f;
        f.open(QStringLiteral("Полки"));
        TFormEditTemplate *form = f.generate(0, 2, QStringLiteral("Region_ID"));
        auto *region = f.editor<TDictionaryLookup>(form, "cbRegion_ID");
        QVERIFY(!region->isEnabled());
        QCOMPARE(region->KeyValue(), QVariant(qlonglong(2)));
        // Hidden: neither the action nor Ctrl+Enter saves.
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QVERIFY(!form->actSaveAndCreate->isEnabled());
        auto *name = f.editor<QLineEdit>(form, "edName");
        name->setText(QStringLiteral("Первая"));
        form->actSaveAndCreate->trigger();
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from tst_Shelf")).toInt(), 1);

        // Once the button is shown and the form prepared again, save-and-create becomes the
        // default button and Ctrl+Return saves. The form stays open in add mode with cleared
        // editors and the fixed region kept. Rows with region 2 are then 3: fixture row 1,
        // "Первая" and "Вторая".
        form->btnSaveAndCreate->show();
        form->PrepareEdit(0, f.dictionary.ResultQuery.get(), 2, QStringLiteral("Region_ID"), 0);
        QVERIFY(form->btnSaveAndCreate->isDefault());
        QVERIFY(!form->btnOK->isDefault());
        QVERIFY(form->actSaveAndCreate->isEnabled());
        name->setText(QStringLiteral("Первая"));
        f.editor<QLineEdit>(form, "edWidth")->setText(QStringLiteral("3"));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.scalar(QStringLiteral("select Region_ID from tst_Shelf where Name = "
                                         "'Первая'")),
                 QVariant(qlonglong(2)));
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Добавление"));
        QCOMPARE(name->text(), QString());
        QCOMPARE(f.editor<QLineEdit>(form, "edWidth")->text(), QString());
        QCOMPARE(region->KeyValue(), QVariant(qlonglong(2)));
        name->setText(QStringLiteral("Вторая"));
        form->btnSaveAndCreate->click();
        QCOMPARE(
            f.scalar(QStringLiteral("select count(*) from tst_Shelf where Region_ID = 2")).toInt(),
            3);
        QCOMPARE(
            f.scalar(QStringLiteral("select Creator from tst_Shelf where Name = 'Вторая'")).toInt(),
            1);
    }

    // In edit mode the column is named but the link value is -1, so the lookup stays enabled and
    // shows the row's own region 2.
    void fixedColumnWithoutValueStaysFree()
    {
        Fixture f;
        f.open(QStringLiteral("Полки"), 1);
        TFormEditTemplate *form = f.generate(1, -1, QStringLiteral("Region_ID"));
        auto *region = f.editor<TDictionaryLookup>(form, "cbRegion_ID");
        QVERIFY(region->isEnabled());
        QCOMPARE(region->KeyValue(), QVariant(qlonglong(2)));
    }
};
LUMBREL_TEST(TestEditChecks)
#include "tst_edit_checks.moc"
