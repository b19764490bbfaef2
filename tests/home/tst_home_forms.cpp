/*
 * Drives the home item edit dialogs end to end against the test fixture's database. Each test
 * builds a Fixture, opens a journal query through it, and binds a form to that journal's main
 * table with prepare. It then fills or reads the editors, clicks OK, and checks the stored rows,
 * the fixture's recorded messages and the dialog result. The helpers listed and boundColumns turn
 * a lookup's combo and an edit controller's data links into string lists, so a whole binding
 * compares in one QCOMPARE. Covered are the books form with its generated second page, required
 * fields, history rows, the audio, video and other forms, caption layout, and the lending form's
 * item filtering and return date check.
 */
#include "HomeFixture.h"
#include "TestRunner.h"
#include "edit/DictionaryLookup.h"
#include "edit/EditController.h"
#include "edit/Editors.h"
#include "home/Lending.h"
#include "home/f_AudioEdit.h"
#include "home/f_BooksEdit.h"
#include "home/f_OtherEdit.h"
#include "home/f_OutEdit.h"
#include "home/f_VideoEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using hometest::Fixture;

namespace {

// Collects every item text of the lookup's combo in display order, so a test compares the names a
// user would see listed rather than key values.
QStringList listed(TDictionaryLookup *lookup)
{
    QStringList names;
    for (int i = 0; i < lookup->Combo()->count(); ++i)
        names << lookup->Combo()->itemText(i);
    return names;
}

// Lists the controller's data links as "Column;editorObjectName" in DataLinks order, skipping
// links marked Generated, so only editors placed on the form's design are compared; for the books
// form this yields four entries and leaves out the publisher editor built on the second page.
QStringList boundColumns(TEditController *controller)
{
    QStringList columns;
    for (const TDataLink *link : controller->DataLinks)
        if (!link->Generated)
            columns << link->Column->Name + QLatin1Char(';') + link->Control->objectName();
    return columns;
}

// SetTable runs before PrepareEdit, so the edit is prepared against the register's main table;
// mode 0 opens a new record captioned Добавление and mode 1 the journal's current row captioned
// Редактирование, as the tests below check.
void prepare(TFormEditTemplate &form, TRegisterQuery &journal, int mode)
{
    form.SetTable(journal.Register().MainTable);
    form.PrepareEdit(mode, &journal, -1, QString(), 0);
}

} // namespace

// Each slot creates its own Fixture and forms on the stack, so widgets and query objects are torn
// down when the slot returns, even after a failed check.
class TestHomeForms : public QObject {
    Q_OBJECT
private slots:
    // Adds a book through the designed form: checks the caption change, the four bound columns,
    // the category lookup with its two names, the publisher editor generated on the second page
    // and the initial focus; after OK exactly one hl_Books row must carry every entered value,
    // including the multi-line memo, the publisher and Creator 1.
    void addBookWithCategoryNameAndAuthor()
    {
        Fixture f;
        auto books = f.journal(QStringLiteral("Книги"));
        TFormBooksEdit form;
        // Before PrepareEdit the window keeps its design caption; prepare replaces it with the
        // caption of the chosen mode.
        QCOMPARE(form.windowTitle(), QStringLiteral("Книги редактирование"));
        prepare(form, *books, 0);
        QCOMPARE(form.windowTitle(), QStringLiteral("Добавление"));
        QCOMPARE(
            boundColumns(form.EditController),
            (QStringList{QStringLiteral("ID_Category;cbID_Category"), QStringLiteral("Name;edName"),
                         QStringLiteral("Autor;edAutor"), QStringLiteral("Dop;edDopInfo")}));
        // The category lookup lists the book categories by name.
        QVERIFY(form.cbID_Category->Active());
        QCOMPARE(form.cbID_Category->LocalName, QStringLiteral("Категория книги"));
        QCOMPARE(listed(form.cbID_Category),
                 (QStringList{QStringLiteral("Поэзия"), QStringLiteral("Проза")}));
        // The publisher is not on the design: it is generated on the second page.
        QVERIFY(form.sbExt->findChild<QLineEdit *>(QStringLiteral("edPublishers")));
        // The audio, video and other forms, which generate nothing, keep this tab bar hidden
        // instead.
        QVERIFY(!form.pcEdit->tabBar()->isHidden());
        QCOMPARE(form.focusWidget(), form.cbID_Category->Combo());

        // Key 1 is stored as ID_Category 1, which is read back from the saved row below.
        form.cbID_Category->SetKeyValue(QVariant(qlonglong(1)));
        form.edName->setText(QStringLiteral("Капитанская дочка"));
        form.edAutor->setText(QStringLiteral("Пушкин"));
        form.edDopInfo->setPlainText(QStringLiteral("Первое издание\nс иллюстрациями"));
        // The publisher editor has no member field, so it is reached by object name inside sbExt.
        form.sbExt->findChild<QLineEdit *>(QStringLiteral("edPublishers"))
            ->setText(QStringLiteral("Современник"));
        form.btnOK->click();
        // An empty message list means validation passed before the dialog was accepted.
        QVERIFY(f.messages.texts().isEmpty());
        QCOMPARE(form.result(), int(QDialog::Accepted));

        // Reads the saved row straight from the fixture's connection rather than through the
        // form's query, so the check covers what reached the table.
        db::Query row(&f.connection);
        row.setSql(QStringLiteral("select * from hl_Books where Name = 'Капитанская дочка'"));
        row.open();
        QCOMPARE(row.recordCount(), 1);
        QCOMPARE(row.value(QStringLiteral("ID_Category")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("Autor")).toString(), QStringLiteral("Пушкин"));
        QCOMPARE(row.value(QStringLiteral("Publishers")).toString(), QStringLiteral("Современник"));
        QCOMPARE(row.value(QStringLiteral("Dop")).toString(),
                 QStringLiteral("Первое издание\nс иллюстрациями"));
        QCOMPARE(row.value(QStringLiteral("Creator")).toInt(), 1);
    }

    // No caption runs under its editor nor is cut, in the theme's font and in a larger one.
    void captionsFitBesideTheirEditors()
    {
        // Five forms, including the lending form, are each shown once and checked at two font
        // scales; THomeEditForm is the common base held by the vector.
        std::vector<std::unique_ptr<THomeEditForm>> forms;
        forms.emplace_back(new TFormBooksEdit);
        forms.emplace_back(new TFormAudioEdit);
        forms.emplace_back(new TFormVideoEdit);
        forms.emplace_back(new TFormOtherEdit);
        forms.emplace_back(new TFormOutEdit);
        for (const auto &form : forms) {
            form->show();
            // The form must be shown and exposed so its layouts assign real geometry before x and
            // width are read.
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            for (const qreal scale : {1.0, 1.6}) {
                // The scale multiplies the application font, not the form's current one, so the
                // second pass is 1.6 times the base and not compounded; a 10 pt base gives 10 pt,
                // then 16 pt.
                QFont font = QApplication::font();
                font.setPointSizeF(font.pointSizeF() * scale);
                form->setFont(font);
                const QList<QLabel *> labels = form->findChildren<QLabel *>();
                int checked = 0;
                for (const QLabel *label : labels) {
                    const QWidget *editor = label->buddy();
                    // Only labels with a buddy are checked; labels not tied to an editor are
                    // skipped.
                    if (!editor)
                        continue;
                    ++checked;
                    const QString what = form->objectName() + QLatin1Char(' ') + label->text();
                    // Strict less-than: the label must end before its editor starts, leaving at
                    // least one pixel between them.
                    QVERIFY2(label->x() + label->width() < editor->x(), qPrintable(what));
                    // A label narrower than its size hint would cut its text.
                    QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(what));
                    // The editor must end within its parent, so no editor is clipped at the right
                    // edge.
                    QVERIFY2(editor->x() + editor->width() <= editor->parentWidget()->width(),
                             qPrintable(what));
                }
                // At least two captions per form and scale, so a form whose buddies were lost
                // cannot pass by checking nothing.
                QVERIFY(checked >= 2);
            }
        }
    }

    // Saving a book with only the author filled is refused: one message naming the Название field,
    // no acceptance, focus moved to edName and no row inserted.
    void bookNameIsRequired()
    {
        Fixture f;
        auto books = f.journal(QStringLiteral("Книги"));
        TFormBooksEdit form;
        prepare(form, *books, 0);
        form.edAutor->setText(QStringLiteral("Некто"));
        form.btnOK->click();
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Заполните поле \"Название\"!")});
        QVERIFY(form.result() != int(QDialog::Accepted));
        QCOMPARE(form.focusWidget(), form.edName);
        // Three is the number of books the fixture starts with, so the count shows nothing was
        // inserted.
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Books")).toInt(), 3);
    }

    // Opens book 3 in mode 1: the editors show its stored name, author and category key 2, and a
    // changed author is written back to the same id.
    void editBookShowsItsValues()
    {
        Fixture f;
        // The journal is opened at id 3, and mode 1 then loads that row into the editors.
        auto books = f.journal(QStringLiteral("Книги"), 3);
        TFormBooksEdit form;
        prepare(form, *books, 1);
        QCOMPARE(form.windowTitle(), QStringLiteral("Редактирование"));
        QCOMPARE(form.edName->text(), QStringLiteral("Мцыри"));
        QCOMPARE(form.edAutor->text(), QStringLiteral("Лермонтов"));
        QCOMPARE(form.cbID_Category->KeyValue(), QVariant(qlonglong(2)));
        form.edAutor->setText(QStringLiteral("М. Ю. Лермонтов"));
        form.btnOK->click();
        QCOMPARE(f.scalar(QStringLiteral("select Autor from hl_Books where id = 3")).toString(),
                 QStringLiteral("М. Ю. Лермонтов"));
    }

    // Books keep history: saving an edited row first copies the version before it, and the
    // new version names its editor. A new row has no earlier version.
    void editThroughTheDesignedFormKeepsTheVersionBefore()
    {
        Fixture f;
        // Clearing Editor first makes the history check telling: the copied version must keep that
        // NULL while the saved row gets Editor 1.
        f.connection.execute(QStringLiteral("update hl_Books set Editor = NULL where id = 3"));
        auto books = f.journal(QStringLiteral("Книги"), 3);
        TFormBooksEdit form;
        prepare(form, *books, 1);
        form.edAutor->setText(QStringLiteral("М. Ю. Лермонтов"));
        form.btnOK->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        db::Query history(&f.connection);
        history.setSql(QStringLiteral("select id, Name, Autor, Editor from hl_Books_history"));
        history.open();
        // Exactly one history row: the state before this single save.
        QCOMPARE(history.recordCount(), 1);
        QCOMPARE(history.value(QStringLiteral("id")).toInt(), 3);
        QCOMPARE(history.value(QStringLiteral("Name")).toString(), QStringLiteral("Мцыри"));
        QCOMPARE(history.value(QStringLiteral("Autor")).toString(), QStringLiteral("Лермонтов"));
        // The copy holds the old Editor value, still NULL, not the editor of the new version.
        QVERIFY(history.fieldByName(QStringLiteral("Editor")).isNull());
        QCOMPARE(f.scalar(QStringLiteral("select Editor from hl_Books where id = 3")).toInt(), 1);

        // A new book added through the same journal must leave the history count at one.
        TFormBooksEdit added;
        prepare(added, *books, 0);
        added.edName->setText(QStringLiteral("Бородино"));
        added.btnOK->click();
        QCOMPARE(added.result(), int(QDialog::Accepted));
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Books_history")).toInt(), 1);
    }

    // Each row names the journal, the design caption, the bound columns in DataLinks order, the
    // LocalName of each lookup on sbMain in findChildren order, and the main table; the first
    // bound entry is the text editor and the second the type or carrier lookup, an order the test
    // body relies on.
    void otherFormsBindTheirColumns_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("bound");
        QTest::addColumn<QStringList>("dictionaries");
        QTest::addColumn<QString>("table");
        QTest::newRow("audio") << QStringLiteral("Аудио") << QStringLiteral("Аудио редактирование")
                               << QStringList{QStringLiteral("Solution;edSolution"),
                                              QStringLiteral("ID_TypeAudio;cbID_TypeAudio"),
                                              QStringLiteral("Dop;edDopInfo"),
                                              QStringLiteral("category_id;cbCategory_id")}
                               << QStringList{QStringLiteral("Аудионоситель"),
                                              QStringLiteral("Категория аудио")}
                               << QStringLiteral("hl_Audio");
        QTest::newRow("video") << QStringLiteral("Видео") << QStringLiteral("Видео редактирование")
                               << QStringList{QStringLiteral("Solution;edSolution"),
                                              QStringLiteral("ID_TypeVideo;cbID_TypeVideo"),
                                              QStringLiteral("Dop;edDopInfo"),
                                              QStringLiteral("Category_id;cbCategory_id")}
                               << QStringList{QStringLiteral("Видеоноситель"),
                                              QStringLiteral("Категория видео")}
                               << QStringLiteral("hl_Video");
        QTest::newRow("other") << QStringLiteral("Другое")
                               << QStringLiteral("Другое редактирование")
                               << QStringList{QStringLiteral("Name;edName"),
                                              QStringLiteral("ID_TypeOther;cbID_TypeOther"),
                                              QStringLiteral("Dop;edDopInfo")}
                               << QStringList{QStringLiteral("Тип")} << QStringLiteral("hl_Other");
    }
    // Seeds the type and category dictionaries, then for one of three forms checks the caption,
    // the bound columns, that nothing is generated, that each lookup on sbMain is active with its
    // browse button shown, and that saving stores type key 2 against the entered text.
    void otherFormsBindTheirColumns()
    {
        QFETCH(QString, journal);
        QFETCH(QString, caption);
        QFETCH(QStringList, bound);
        QFETCH(QStringList, dictionaries);
        QFETCH(QString, table);
        Fixture f;
        // Each type table gets two rows so that key 2, chosen below, exists for every form.
        f.connection.execute(QStringLiteral(
            "insert into hl_TypeAudio (id, Name) values (1, 'Кассета'), (2, 'Диск');"
            "insert into hl_TypeVideo (id, Name) values (1, 'Кассета'), (2, 'Диск');"
            "insert into hl_TypeOther (id, Name) values (1, 'Посуда'), (2, 'Инструмент');"
            "insert into hl_CategoryAudio (id, Name) values (1, 'Джаз');"
            "insert into hl_CategoryVideo (id, Name) values (1, 'Комедия');"));
        auto query = f.journal(journal);
        std::unique_ptr<TFormEditTemplate> form;
        // The form class follows the journal name; anything other than Аудио or Видео gets the
        // other form.
        if (journal == QStringLiteral("Аудио"))
            form = std::make_unique<TFormAudioEdit>();
        else if (journal == QStringLiteral("Видео"))
            form = std::make_unique<TFormVideoEdit>();
        else
            form = std::make_unique<TFormOtherEdit>();
        QCOMPARE(form->windowTitle(), caption);
        prepare(*form, *query, 0);
        QCOMPARE(boundColumns(form->EditController), bound);
        // Everything is on the design: no tabs, no generated editor.
        QCOMPARE(form->EditController->GeneratedCount, 0);
        QVERIFY(form->pcEdit->tabBar()->isHidden());

        QStringList lookedUp;
        for (TDictionaryLookup *lookup : form->sbMain->findChildren<TDictionaryLookup *>()) {
            QVERIFY(lookup->Active());
            QVERIFY(!lookup->BrowseButton()->isHidden());
            lookedUp << lookup->LocalName;
        }
        QCOMPARE(lookedUp, dictionaries);

        // The carrier or type lookup takes its second row; the text is the first editor.
        auto *type = form->sbMain->findChild<TDictionaryLookup *>(bound[1].section(';', 1));
        QVERIFY(type);
        type->SetKeyValue(QVariant(qlonglong(2)));
        // SetEditorValue takes a plain QWidget, so the same call serves each form's first editor
        // whatever its class.
        SetEditorValue(form->sbMain->findChild<QWidget *>(bound[0].section(';', 1)),
                       QStringLiteral("Новая вещь"));
        form->btnOK->click();
        QVERIFY2(f.messages.texts().isEmpty(), qPrintable(f.messages.texts().join('\n')));
        // For the audio row, "Solution;edSolution" gives textColumn Solution and
        // "ID_TypeAudio;cbID_TypeAudio" gives typeColumn ID_TypeAudio, so the query reads
        // ID_TypeAudio from hl_Audio where Solution = 'Новая вещь' and must get 2.
        const QString textColumn = bound[0].section(';', 0, 0);
        const QString typeColumn = bound[1].section(';', 0, 0);
        QCOMPARE(f.scalar(QStringLiteral("select %1 from %2 where %3 = 'Новая вещь'")
                              .arg(typeColumn, table, textColumn))
                     .toInt(),
                 2);
    }

    // The lending form binds six columns with the kind lookup cbCat ahead of the item lookup
    // cbObject_ID; none of its three lookups shows a browse button, cbCat lists the books kind,
    // and the item lookup stays inactive until a kind is chosen.
    void lendingFormBindsTheKindBeforeTheItem()
    {
        Fixture f;
        auto lending = f.journal(QStringLiteral("Журнал выдачи"));
        TFormOutEdit form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Местонахождение редактирование"));
        prepare(form, *lending, 0);
        QCOMPARE(boundColumns(form.EditController),
                 (QStringList{
                     QStringLiteral("DateOut;edDateOut"), QStringLiteral("DatePlan;edDatePlan"),
                     QStringLiteral("DateFact;edDateFact"), QStringLiteral("People_ID;cbPeople_ID"),
                     QStringLiteral("Cat;cbCat"), QStringLiteral("Object_ID;cbObject_ID")}));
        for (TDictionaryLookup *lookup : {form.cbCat, form.cbObject_ID, form.cbPeople_ID})
            QVERIFY(lookup->BrowseButton()->isHidden());
        QVERIFY(form.cbCat->Lists(home::KindBooks));
        QVERIFY(!form.cbObject_ID->Active());
    }

    // Book 1 is out, book 2 came back, book 3 was never lent; a deleted open row does not
    // keep book 3 out.
    void lendingFormListsOnlyItemsNotOut()
    {
        Fixture f;
        // Arguments to f.lend, as the checks in these tests bear out: kind, item id, person id,
        // out date in days from today, and for a returned item the return date likewise.
        f.lend(home::KindBooks, 1, 1, -5);
        f.lend(home::KindBooks, 2, 2, -9, -2);
        f.lend(home::KindBooks, 3, 2, -4);
        f.connection.execute(QStringLiteral("update hl_Out set Del = -1 where Object_ID = 3"));
        f.lend(home::KindAudio, 2, 2, -4); // another kind with the same id
        auto lending = f.journal(QStringLiteral("Журнал выдачи"));
        TFormOutEdit form;
        prepare(form, *lending, 0);
        // Choosing the books kind activates the item lookup and fills it with the books not out:
        // Дубровский (book 2, returned) and Мцыри (book 3, loan deleted), without Онегин (book 1);
        // the audio loan of id 2 does not hide book 2.
        form.cbCat->SetKeyValue(QVariant(qlonglong(home::KindBooks)));
        QVERIFY(form.cbObject_ID->Active());
        QCOMPARE(listed(form.cbObject_ID),
                 (QStringList{QStringLiteral("Дубровский"), QStringLiteral("Мцыри")}));
        // The list query embeds the condition built by AvailableItemsCondition for that kind, so
        // the form and that helper filter alike.
        QVERIFY(form.cbObject_ID->ListSQL().contains(
            home::AvailableItemsCondition(QVariant(home::KindBooks))));
    }

    // Editing an existing loan: the form loads its kind, item and person, and the item list still
    // offers the loan's own item 1 though it is out, offers free item 2, and leaves out item 3,
    // lent to person 2.
    void editedLendingKeepsItsOwnItem()
    {
        Fixture f;
        f.lend(home::KindBooks, 1, 1, -5);
        // max(id) is the loan just created, read before the second loan is added.
        const qint64 own = f.scalar(QStringLiteral("select max(id) from hl_Out")).toLongLong();
        f.lend(home::KindBooks, 3, 2, -2);
        auto lending = f.journal(QStringLiteral("Журнал выдачи"), own);
        TFormOutEdit form;
        prepare(form, *lending, 1);
        QCOMPARE(form.cbCat->KeyValue(), QVariant(qlonglong(home::KindBooks)));
        QCOMPARE(form.cbObject_ID->KeyValue(), QVariant(qlonglong(1)));
        QCOMPARE(form.cbPeople_ID->KeyValue(), QVariant(qlonglong(1)));
        QVERIFY(form.cbObject_ID->Lists(1)); // its own item, though it is out
        QVERIFY(form.cbObject_ID->Lists(2));
        QVERIFY(!form.cbObject_ID->Lists(3)); // out with somebody else
        QCOMPARE(form.cbObject_ID->Combo()->currentText(), QStringLiteral("Онегин"));
    }

    // Return date offsets in days from the out date: the same day and a later day are accepted, an
    // earlier day is refused.
    void returnDateCheck_data()
    {
        QTest::addColumn<int>("returnOffset");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same day") << 0 << true;
        QTest::newRow("a day later") << 1 << true;
        QTest::newRow("a day earlier") << -1 << false;
    }
    // Edits a loan issued five days ago, sets its return date relative to the out date, and checks
    // either the stored DateFact or the single warning with caption Внимание and no DateFact
    // written.
    void returnDateCheck()
    {
        QFETCH(int, returnOffset);
        QFETCH(bool, accepted);
        Fixture f;
        f.lend(home::KindBooks, 1, 1, -5);
        const qint64 id = f.scalar(QStringLiteral("select max(id) from hl_Out")).toLongLong();
        auto lending = f.journal(QStringLiteral("Журнал выдачи"), id);
        TFormOutEdit form;
        prepare(form, *lending, 1);
        // The out date is midnight five days before today, matching the -5 given to lend; for "a
        // day earlier" the return becomes midnight six days before today.
        const QDateTime out = QDate::currentDate().addDays(-5).startOfDay();
        QCOMPARE(form.edDateOut->Value().toDateTime(), out);
        form.edDateFact->SetValue(out.addDays(returnOffset));
        form.btnOK->click();
        const QVariant stored =
            f.scalar(QStringLiteral("select DateFact from hl_Out where id = %1").arg(id));
        if (accepted) {
            QVERIFY2(f.messages.texts().isEmpty(), qPrintable(f.messages.texts().join('\n')));
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QCOMPARE(stored.toDateTime(), out.addDays(returnOffset));
        } else {
            QCOMPARE(f.messages.messages.size(), 1);
            QCOMPARE(f.messages.messages[0].caption, QStringLiteral("Внимание"));
            QCOMPARE(f.messages.messages[0].text,
                     QStringLiteral("Вы ввели дату возврата меньшую, чем дата выдачи."));
            QVERIFY(form.result() != int(QDialog::Accepted));
            // An invalid QVariant means DateFact was never written, since the open loan had none.
            QVERIFY(!stored.isValid());
        }
    }
};
// The class is declared in a .cpp file, so the tst_home_forms.moc include that follows supplies
// its Q_OBJECT meta code.
LUMBREL_TEST(TestHomeForms)
#include "tst_home_forms.moc"
