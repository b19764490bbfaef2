/*
 * Checks forms generated wholly from a dictionary's column descriptions. The editor kind follows
 * the column type, the layout depends on the captions, and bookkeeping is set on insert, with the
 * previous row copied to history on edit. It also checks that a refused database write leaves no
 * trace, and that malformed input is stopped before saving. Each test opens a dictionary through
 * the Fixture and calls generate with mode 0 (add) or 1 (edit). It fills editors found by
 * generated names (ed plus column, cb plus column for check boxes and links), clicks btnOK, and
 * then compares the dialog result, the recorded messages and values read back with f.scalar.
 */
#include "EditFixture.h"
#include "RefusingTrigger.h"
#include "TestRunner.h"
#include "edit/DictionaryLookup.h"
#include "edit/EditSql.h"
#include "edit/Editors.h"
#include "platform/db/JetDate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using edittest::Fixture;

class TestGeneratedForm : public QObject {
    Q_OBJECT
private slots:
    // One editor is expected per described shelf column, 7 in all. INTEGER Capacity gets whole
    // numbers and REAL Width does not, while links get a lookup with a browse button and ascending
    // sort. Editors start at x 170, one 24-pixel line each plus 5, so the third (Width) is
    // expected at y 2 * 24 + 5 = 53.
    void editorsFollowTheColumns()
    {
        Fixture f;
        f.open(QStringLiteral("Полки"));
        TFormEditTemplate *form = f.generate(0);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Добавление"));
        QCOMPARE(form->EditController->GeneratedCount, 7);
        QVERIFY(qobject_cast<QLineEdit *>(f.editor<QWidget>(form, "edName")));
        QVERIFY(f.editor<TNumberEditor>(form, "edCapacity")->WholeNumbers());
        QVERIFY(!f.editor<TNumberEditor>(form, "edWidth")->WholeNumbers());
        QVERIFY(f.editor<TDateTimeEditor>(form, "edSince"));
        QVERIFY(f.editor<QCheckBox>(form, "cbOpen"));
        auto *region = f.editor<TDictionaryLookup>(form, "cbRegion_ID");
        QVERIFY(region && region->Active());
        QVERIFY(!region->BrowseButton()->isHidden());
        QCOMPARE(region->LocalName, QStringLiteral("Регион"));
        QCOMPARE(region->SortMode, TSortMode::smAsc);
        // Generated editors sit on the first page, one line of 24 pixels each.
        QVERIFY(form->sbMain->isAncestorOf(f.editor<QWidget>(form, "edWidth")));
        QCOMPARE(f.editor<QWidget>(form, "edWidth")->geometry().topLeft(), QPoint(170, 2 * 24 + 5));
        QCOMPARE(form->height(), GeneratedFormHeight(7, 100000));
        QCOMPARE(GeneratedFormHeight(3, 1000), 157);
        QCOMPARE(GeneratedFormHeight(30, 900), 600);
        QVERIFY(form->EditController->DataLinkDefs.contains(QStringLiteral("Town_ID;cbTown_ID")));
    }

    // A caption wider than the designed 145 pixels moves the editors right instead of running
    // under them; short captions keep the editors at 170.
    void editorsStartRightOfTheWidestCaption()
    {
        Fixture f;
        f.connection.execute(QStringLiteral(
            "update _objects set LocalName = 'Ширина полки в сантиметрах по внешнему краю' "
            "where id = 9113"));
        f.open(QStringLiteral("Полки"));
        TFormEditTemplate *form = f.generate(0);
        QVERIFY(form);
        // The wide window gives room for the moved editors. The label keeps its natural width and
        // ends left of its editor, every editor shares the same x, and a 20-pixel right margin
        // remains.
        form->resize(900, form->height());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto *label = form->findChild<QLabel *>(QStringLiteral("lblWidth"));
        QWidget *editor = f.editor<QWidget>(form, "edWidth");
        QVERIFY(label && editor);
        QCOMPARE(label->width(), label->sizeHint().width());
        QVERIFY(label->x() + label->width() < editor->x());
        QCOMPARE(f.editor<QWidget>(form, "edName")->x(), editor->x());
        QVERIFY(editor->x() + editor->width() <= form->sbMain->width() - 20);
    }

    void generatorNeedsAnOpenDataset()
    {
        Fixture f;
        f.open(QStringLiteral("Полки"));
        // With the result query closed, generate yields no form and no editors.
        f.dictionary.ResultQuery->close();
        QVERIFY(!f.generate(0));
        QVERIFY(f.generator->HasNoEditors());
    }

    // Runs against two of the catalogue's own dictionaries. The quotes in the typed text also
    // exercise literal quoting.
    void addSetsBookkeeping_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("editor");
        QTest::newRow("category") << "Категория книги"
                                  << "hl_Category"
                                  << "edName";
        QTest::newRow("people") << "Люди"
                                << "hl_People"
                                << "edFIO";
    }
    void addSetsBookkeeping()
    {
        QFETCH(QString, caption);
        QFETCH(QString, table);
        QFETCH(QString, editor);
        Fixture f;
        db::Query *query = f.open(caption);
        TFormEditTemplate *form = f.generate(0);
        f.editor<QLineEdit>(form, editor)->setText(QStringLiteral("Новая 'запись'"));
        // 0.0001 of a day is about 8.6 seconds of slack, so a stored time that is later than
        // "before" but rounded stays comparable. "* 1" makes the stored dates come back as
        // numbers.
        const double before = db::toDayNumber(QDateTime::currentDateTime()) - 0.0001;
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QVERIFY(f.messages.messages.isEmpty());
        const QString where = QStringLiteral(" from ") + table +
                              QStringLiteral(" where Del = 0 order by id desc limit 1");
        QCOMPARE(f.scalar(QStringLiteral("select Creator") + where).toInt(), 1);
        QCOMPARE(f.scalar(QStringLiteral("select Editor") + where).toInt(), 1);
        QVERIFY(f.scalar(QStringLiteral("select DateCreate * 1") + where).toDouble() >= before);
        QVERIFY(f.scalar(QStringLiteral("select DateEdit * 1") + where).toDouble() >= before);
        // The dataset holds the new row, re-read with its key.
        QCOMPARE(query->value(QStringLiteral("id")), f.scalar(QStringLiteral("select id") + where));
        // Adding a row writes no history even for the table that keeps one.
        if (table == QLatin1String("hl_People"))
            QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_People_history")).toInt(), 0);
    }

    // Editing row 7 first copies the old row, with its Editor 5, into hl_People_history. The
    // update then sets Editor to the logged-in user 1 and leaves Creator at 5, and the browse
    // query shows the new name.
    void editCopiesHistoryFirst()
    {
        Fixture f;
        f.connection.execute(QStringLiteral("insert into hl_People (id, FIO, Creator, Editor) "
                                            "values (7, 'Петров', 5, 5)"));
        db::Query *query = f.open(QStringLiteral("Люди"), 7);
        TFormEditTemplate *form = f.generate(1);
        QCOMPARE(form->windowTitle(), QStringLiteral("Редактирование"));
        auto *fio = f.editor<QLineEdit>(form, "edFIO");
        QCOMPARE(fio->text(), QStringLiteral("Петров"));
        fio->setText(QStringLiteral("Петров-Водкин"));
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(f.scalar(QStringLiteral("select FIO from hl_People_history where id = 7")),
                 QVariant(QStringLiteral("Петров")));
        QCOMPARE(f.scalar(QStringLiteral("select Editor from hl_People_history")).toInt(), 5);
        QCOMPARE(f.scalar(QStringLiteral("select FIO from hl_People where id = 7")),
                 QVariant(QStringLiteral("Петров-Водкин")));
        QCOMPARE(f.scalar(QStringLiteral("select Creator from hl_People where id = 7")).toInt(), 5);
        QCOMPARE(f.scalar(QStringLiteral("select Editor from hl_People where id = 7")).toInt(), 1);
        QCOMPARE(query->value(QStringLiteral("FIO")).toString(), QStringLiteral("Петров-Водкин"));
    }

    void failedPostWritesNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("edit") << 1;
        QTest::newRow("add") << 0;
    }
    void failedPostWritesNothing()
    {
        QFETCH(int, mode);
        Fixture f;
        f.connection.execute(
            QStringLiteral("insert into hl_People (id, FIO) values (7, 'Петров')"));
        // Triggers refuse any insert or update whose FIO is "Сбой" with the text "отказ базы", so
        // the same refusal hits both modes.
        for (const char *event : {"update", "insert"})
            testsupport::refuseWrites(f.connection, QStringLiteral("no_") + QLatin1String(event),
                                      QStringLiteral("hl_People"), QLatin1String(event),
                                      QStringLiteral("new.FIO = 'Сбой'"),
                                      QStringLiteral("отказ базы"));
        db::Query *query = f.open(QStringLiteral("Люди"), 7);
        const int rows = query->recordCount();
        TFormEditTemplate *form = f.generate(mode);
        auto *fio = f.editor<QLineEdit>(form, "edFIO");
        fio->setText(QStringLiteral("Сбой"));
        f.editor<QLineEdit>(form, "edAdress")->setText(QStringLiteral("Тверская, 1"));
        // A refused write must leave the form open with the typed values. It must also leave no
        // history row, no new row, the query back in Browse with the same record count, and no
        // open transaction.
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Rejected)); // not closed
        QCOMPARE(f.messages.messages.size(), 1);
        QVERIFY(f.messages.messages[0].text.contains(QStringLiteral("отказ базы")));
        QCOMPARE(fio->text(), QStringLiteral("Сбой"));
        QCOMPARE(f.editor<QLineEdit>(form, "edAdress")->text(), QStringLiteral("Тверская, 1"));
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_People_history")).toInt(), 0);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_People")).toInt(), 1);
        QCOMPARE(f.scalar(QStringLiteral("select FIO from hl_People")),
                 QVariant(QStringLiteral("Петров")));
        QCOMPARE(query->state(), db::DatasetState::Browse);
        QCOMPARE(query->recordCount(), rows);
        QVERIFY(!f.connection.inTransaction());
        // Mended, the same form saves.
        fio->setText(QStringLiteral("Сидоров"));
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_People_history")).toInt(), mode);
    }

    void requiredValueKeepsTheFormOpen()
    {
        Fixture f;
        f.open(QStringLiteral("Люди"));
        TFormEditTemplate *form = f.generate(0);
        form->show();
        auto *address = f.editor<QLineEdit>(form, "edAdress");
        // FIO is left blank while another editor has focus. The warning must name "ФИО", and focus
        // must move to its editor.
        address->setFocus();
        address->setText(QStringLiteral("Где-то"));
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(f.messages.messages.size(), 1);
        QCOMPARE(f.messages.messages[0].caption, QStringLiteral("Внимание"));
        QCOMPARE(f.messages.messages[0].icon, MessageIcon::Warning);
        QCOMPARE(f.messages.messages[0].text, QStringLiteral("Заполните поле \"ФИО\"!"));
        QCOMPARE(form->focusWidget(), f.editor<QWidget>(form, "edFIO"));
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_People")).toInt(), 0);
    }

    // Length is counted in characters, so 21 Cyrillic letters are refused exactly as 21 Latin ones
    // are. A lone "-" is not a number, and a NUL character is refused with its code.
    void badInputIsRefused_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("too long")
            << "edName" << QString(21, QLatin1Char('x'))
            << QStringLiteral("Поле \"Название\" вмещает не более 20 символов, введено 21.");
        QTest::newRow("cyrillic too long")
            << "edName" << QString(21, QChar(0x0416))
            << QStringLiteral("Поле \"Название\" вмещает не более 20 символов, введено 21.");
        QTest::newRow("not a number")
            << "edWidth"
            << "abc" << QStringLiteral("В поле \"Ширина\" должно быть число.");
        QTest::newRow("sign only")
            << "edCapacity"
            << "-" << QStringLiteral("В поле \"Вместимость\" должно быть число.");
        QTest::newRow("nul character")
            << "edName" << QStringLiteral("Верх") + QChar(u'\0') + QStringLiteral("няя")
            << QStringLiteral(
                   "Поле \"Название\" содержит недопустимый символ с кодом 0. Удалите его.");
    }
    void badInputIsRefused()
    {
        QFETCH(QString, editor);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        f.open(QStringLiteral("Полки"), 1);
        TFormEditTemplate *form = f.generate(1);
        form->show();
        auto *line = f.editor<QLineEdit>(form, editor);
        // setText skips what the validator filters on typing. The check on OK must still refuse,
        // keep the text, focus that editor and leave row 1 as "Верхняя", 30, 1.5.
        line->setText(text); // as a paste would put it, past the validator
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(f.messages.texts(), QStringList{message});
        QCOMPARE(line->text(), text);
        QCOMPARE(form->focusWidget(), line);
        QCOMPARE(f.scalar(QStringLiteral("select Name || Capacity || Width from tst_Shelf")),
                 QVariant(QStringLiteral("Верхняя301.5")));
    }

    void numberEditorRefusesText()
    {
        Fixture f;
        f.open(QStringLiteral("Полки"));
        TFormEditTemplate *form = f.generate(0);
        auto *width = f.editor<TNumberEditor>(form, "edWidth");
        // Typed keys are filtered: letters are dropped, so "1x2a,5b" leaves "12,5", read as 12.5
        // with the comma as decimal separator. The whole-number editor also drops the comma, so
        // "4,2" becomes 42.
        QTest::keyClicks(width, QStringLiteral("1x2a,5b"));
        QCOMPARE(width->text(), QStringLiteral("12,5"));
        QCOMPARE(width->Value(), QVariant(12.5));
        auto *capacity = f.editor<TNumberEditor>(form, "edCapacity");
        QTest::keyClicks(capacity, QStringLiteral("4,2"));
        QCOMPARE(capacity->text(), QStringLiteral("42"));
        f.editor<QLineEdit>(form, "edName")->setText(QStringLiteral("Нижняя"));
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(f.scalar(QStringLiteral("select Width from tst_Shelf where Name = 'Нижняя'")),
                 QVariant(12.5));
        QCOMPARE(f.scalar(QStringLiteral("select Capacity from tst_Shelf where Name = 'Нижняя'")),
                 QVariant(qlonglong(42)));
    }

    // The stored Since is null, and the editor shows it as blank.
    void dateEditorRefusesImpossibleDates()
    {
        Fixture f;
        f.open(QStringLiteral("Полки"), 1);
        TFormEditTemplate *form = f.generate(1);
        form->show();
        auto *since = f.editor<TDateTimeEditor>(form, "edSince");
        QCOMPARE(since->Value(), QVariant()); // Null shows as blank
        const QDateTime january(QDate(2024, 1, 31), QTime(10, 0));
        since->SetValue(january);
        since->setFocus();
        since->setSelectedSection(QDateTimeEdit::MonthSection);
        // Typing month 02 onto 31 January must not move the day. Setting the text "31.02.2024" is
        // ignored and January stays.
        QTest::keyClicks(since, QStringLiteral("02"));
        QVERIFY(since->dateTime().date().month() != 2 ||
                since->dateTime().date().day() == 31); // never moved to another day
        QCOMPARE(since->dateTime(), january);
        since->Line()->setText(QStringLiteral("31.02.2024 10:00"));
        QCOMPARE(since->dateTime(), january);
        since->SetValue(january);
        // An unreadable month on OK gives the nonexistent-date message, and nothing is stored.
        since->Line()->setText(QStringLiteral("31.0.2024 10:00"));
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral(
                                         "В поле \"С какого дня\" указана несуществующая дата.")});
        QVERIFY(f.scalar(QStringLiteral("select Since from tst_Shelf")).isNull());
        // 29 February 2024 exists, since 2024 is a leap year, and is stored as its day number.
        since->SetValue(QDateTime(QDate(2024, 2, 29), QTime(9, 30)));
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(f.scalar(QStringLiteral("select Since * 1 from tst_Shelf")).toDouble(),
                 db::toDayNumber(QDateTime(QDate(2024, 2, 29), QTime(9, 30))));
    }
};
LUMBREL_TEST(TestGeneratedForm)
#include "tst_generated_form.moc"
