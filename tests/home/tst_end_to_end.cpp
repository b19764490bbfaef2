// The catalogue as a user meets it: the main window on a fresh catalogue, records added
// through the dictionary windows and the edit forms, items given and taken back with the
// keys of the active journal, and the lending journal's form and colours.
#include "MainWindowForms.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "dictionary/f_Browser.h"
#include "dictionary/f_BrowserRegistration.h"
#include "edit/DictionaryLookup.h"
#include "edit/Editors.h"
#include "edit/f_EditTemplate.h"
#include "home/ItemLendingActions.h"
#include "home/JournalStyles.h"
#include "home/Lending.h"
#include "home/RegisterHomeJournals.h"
#include "home/f_Books.h"
#include "home/f_BooksEdit.h"
#include "home/f_Location.h"
#include "home/f_OutEdit.h"
#include "home/f_People.h"
#include "home/f_audio.h"
#include "platform/db/Connection.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/DialogRunner.h"
#include "shell/ConnectInfo.h"
#include "shell/f_JournalForms.h"
#include "shell/f_PageControl.h"
#include "shell/f_dm_home.h"
#include "shell/f_main.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>
#include <memory>

namespace {

// The main window on a fresh catalogue, shown and active, with every modal dialog answered
// by `answer` (nested dialogs come to it too).
struct Desk {
    testsupport::TestDatabase file;
    db::Connection connection;
    testsupport::RecordingMessages messages;
    std::unique_ptr<TdmHome> module;
    std::unique_ptr<TFormMain> window;
    std::function<int(QDialog &)> answer;
    QStringList dialogs; // class names of the dialogs run, in order

    Desk()
    {
        connection.setConnectionString(file.connectionString());
        connection.open();
        ConnectInfo.Connection = &connection;
        ConnectInfo.UserId = 1;
        RegistryStore().deleteKey(TFormMainTemplate::layoutKey());
        RegisterDictionaryBrowsers();
        RegisterHomeJournals();
        setDialogHandler([this](QDialog &dialog) {
            dialogs << QLatin1String(dialog.metaObject()->className());
            return answer ? answer(dialog) : int(QDialog::Rejected);
        });
        module = std::make_unique<TdmHome>();
        window = std::make_unique<TFormMain>();
        window->resize(1400, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    ~Desk()
    {
        window.reset();
        setDialogHandler({});
        hometest::unregisterMainWindowForms();
        ConnectInfo.Connection = nullptr;
        ConnectInfo.UserId = -1;
    }

    QAction *action(const char *name) { return window->findChild<QAction *>(QLatin1String(name)); }
    template <class T> T *journal(int page)
    {
        return qobject_cast<T *>(TFormMainTemplate::pageForm(window->pcMain->widget(page)));
    }
    QVariant scalar(const QString &sql) { return testsupport::scalar(connection, sql); }
    qint64 idOf(const QString &table, const QString &column, const QString &value)
    {
        return scalar(QStringLiteral("select id from %1 where %2 = '%3'").arg(table, column, value))
            .toLongLong();
    }
};

// Types a text into an editor key by key (QTest::keyClicks knows Latin letters only).
void type(QWidget *editor, const QString &text)
{
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Adds one row to a dictionary window of the main window through its generated form.
void addToDictionary(Desk &desk, const char *action, const QList<QPair<QString, QString>> &texts)
{
    desk.answer = [&texts](QDialog &dialog) {
        if (auto *browser = qobject_cast<TFormBrowser *>(&dialog)) {
            browser->actAdd->trigger();
            return int(QDialog::Rejected);
        }
        for (const auto &[editor, text] : texts) {
            auto *line = dialog.findChild<QLineEdit *>(editor);
            if (!line)
                return int(QDialog::Rejected);
            type(line, text);
        }
        auto *form = qobject_cast<TFormEditTemplate *>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        return dialog.result();
    };
    desk.action(action)->trigger();
    desk.answer = {};
}

// Picks a combo entry by its text, as the user does.
bool choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

QStringList listed(TDictionaryLookup *lookup)
{
    QStringList texts;
    for (int i = 0; i < lookup->Combo()->count(); ++i)
        if (!lookup->Combo()->itemText(i).isEmpty())
            texts << lookup->Combo()->itemText(i);
    texts.sort();
    return texts;
}

// The borrower chosen in the people window by name, with its OK button.
std::function<int(QDialog &)> pickPerson(Desk &desk, const QString &name)
{
    return [&desk, name](QDialog &dialog) {
        auto *people = qobject_cast<TFormPeople *>(&dialog);
        if (!people || people->Mode() != 1 ||
            !people->LocateId(desk.idOf("hl_People", "FIO", name)))
            return int(QDialog::Rejected);
        QTest::mouseClick(people->btnOK, Qt::LeftButton);
        return dialog.result();
    };
}

QString cellText(THomeJournal &journal, qint64 id, const QString &field)
{
    widgets::DatasetModel *model = journal.Dataset();
    const int column = model->columnOfField(field);
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->idAt(row) == id)
            return column >= 0 ? model->rawText(row, column) : QStringLiteral("<no column>");
    return QStringLiteral("<no row>");
}

// The rectangle of a journal row's cell in the grid's viewport.
QRect cellRect(THomeJournal &journal, qint64 id, int column)
{
    widgets::DatasetModel *model = journal.Dataset();
    auto *grouping = qobject_cast<widgets::GroupingModel *>(journal.Grid()->view()->model());
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->idAt(row) == id)
            return journal.Grid()->view()->visualRect(grouping->indexOfSourceRow(row, column));
    return {};
}

// The colour the grid paints behind a cell, taken from the drawn viewport above the text.
QColor drawnBackground(THomeJournal &journal, qint64 id, int column)
{
    const QRect rect = cellRect(journal, id, column);
    const QImage image = journal.Grid()->view()->viewport()->grab().toImage();
    return image.pixelColor(rect.center().x(), rect.top() + 1);
}

// Whether any pixel of the drawn row (of one of its cells when column >= 0) is written in
// the overdue red.
bool drawnInRed(THomeJournal &journal, qint64 id, int only = -1)
{
    const QImage image = journal.Grid()->view()->viewport()->grab().toImage();
    for (int column = 0; column < journal.Dataset()->columnCount(); ++column) {
        if (only >= 0 && column != only)
            continue;
        const QRect rect = cellRect(journal, id, column).intersected(image.rect());
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80)
                    return true;
            }
    }
    return false;
}

// The style may shade the selection a little (a lighter edge, a gradient).
bool looksLike(const QColor &drawn, const QColor &expected)
{
    return qAbs(drawn.red() - expected.red()) < 16 && qAbs(drawn.green() - expected.green()) < 16 &&
           qAbs(drawn.blue() - expected.blue()) < 16;
}

void press(THomeJournal &journal, Qt::Key key)
{
    QWidget *view = journal.Grid()->view();
    view->setFocus();
    QTest::keyClick(view, key);
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void lendingThroughTheMainWindow()
    {
        Desk desk;
        QVERIFY(QTest::qWaitForWindowActive(desk.window.get()));
        QStringList tabs;
        for (int i = 0; i < desk.window->pcMain->count(); ++i)
            tabs << desk.window->pcMain->tabText(i);
        QCOMPARE(tabs, (QStringList{QStringLiteral("Книги"), QStringLiteral("Аудио"),
                                    QStringLiteral("Видео"), QStringLiteral("Другое")}));
        QCOMPARE(desk.window->activePage(), desk.window->pcMain->widget(0));
        auto *books = desk.journal<TFormBooks>(0);
        QVERIFY(books);

        // A category, a person and three books, through their windows and forms.
        addToDictionary(desk, "actCategory",
                        {{QStringLiteral("edName"), QStringLiteral("Фантастика")}});
        const qint64 fiction = desk.idOf("hl_Category", "Name", QStringLiteral("Фантастика"));
        QVERIFY(fiction > 0);
        addToDictionary(desk, "actPeople",
                        {{QStringLiteral("edFIO"), QStringLiteral("Смирнов")},
                         {QStringLiteral("edAdress"), QStringLiteral("Казань")}});
        QCOMPARE(desk.dialogs, (QStringList{"TFormBrowser", "TFormEditTemplate", "TFormPeople",
                                            "TFormEditTemplate"}));
        QCOMPARE(desk.scalar(QStringLiteral("select Adress from hl_People where FIO = 'Смирнов'"))
                     .toString(),
                 QStringLiteral("Казань"));
        for (const QString &name : {QStringLiteral("Солярис"), QStringLiteral("Пикник на обочине"),
                                    QStringLiteral("Аэлита")}) {
            desk.answer = [&name](QDialog &dialog) {
                auto *form = qobject_cast<TFormBooksEdit *>(&dialog);
                if (!form || form->windowTitle() != QStringLiteral("Добавление"))
                    return int(QDialog::Rejected);
                if (!choose(form->cbID_Category->Combo(), QStringLiteral("Фантастика")))
                    return int(QDialog::Rejected);
                type(form->edName, name);
                type(form->edAutor, QStringLiteral("Автор"));
                QTest::mouseClick(form->btnOK, Qt::LeftButton);
                return dialog.result();
            };
            books->actAdd->trigger();
        }
        desk.answer = {};
        QVERIFY2(desk.messages.messages.isEmpty(), qPrintable(desk.messages.texts().join('\n')));
        QCOMPARE(desk.scalar(QStringLiteral("select count(*) from hl_Books where ID_Category = %1")
                                 .arg(fiction))
                     .toInt(),
                 3);
        const qint64 solaris = desk.idOf("hl_Books", "Name", QStringLiteral("Солярис"));
        const qint64 picnic = desk.idOf("hl_Books", "Name", QStringLiteral("Пикник на обочине"));
        const qint64 aelita = desk.idOf("hl_Books", "Name", QStringLiteral("Аэлита"));
        QCOMPARE(books->Dataset()->rowCount(), 3);
        QCOMPARE(cellText(*books, solaris, QStringLiteral("ID_Category*Name")),
                 QStringLiteral("Фантастика"));

        // The lending day is read once and given to the journal: a run across midnight
        // still expects the day it wrote.
        const QDate today = QDate::currentDate();
        books->Lending->Today = [today] { return today; };
        // F9 gives the current book to the person picked in the people window.
        const int holder = books->Dataset()->columnOfField(home::HolderField());
        QVERIFY(holder >= 0);
        QCOMPARE(books->Dataset()->headerData(holder, Qt::Horizontal).toString(),
                 QStringLiteral("На руках"));
        QVERIFY(books->Grid()->locateId(solaris));
        QVERIFY(books->Lending->actGive->isEnabled());
        QVERIFY(!books->Lending->actBack->isEnabled());
        desk.answer = pickPerson(desk, QStringLiteral("Смирнов"));
        desk.dialogs.clear();
        press(*books, Qt::Key_F9);
        QCOMPARE(desk.dialogs, QStringList{"TFormPeople"});
        QVERIFY2(desk.messages.messages.isEmpty(), qPrintable(desk.messages.texts().join('\n')));
        QCOMPARE(desk.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 1);
        QCOMPARE((desk.scalar(QStringLiteral("select DateOut from hl_Out"))).toDateTime().date(),
                 today);
        QCOMPARE(cellText(*books, solaris, home::HolderField()), QStringLiteral("Смирнов"));
        QCOMPARE(books->Grid()->currentId(), solaris);
        QVERIFY(!books->Lending->actGive->isEnabled());
        QVERIFY(books->Lending->actBack->isEnabled());
        // Once out, F9 finds nothing to give: no chooser, no second lending.
        desk.dialogs.clear();
        press(*books, Qt::Key_F9);
        QVERIFY(desk.dialogs.isEmpty());
        QCOMPARE(desk.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 1);

        // A second book out; the first, no longer the current row, is drawn sky blue, the
        // current one in the selection's colours.
        QVERIFY(books->Grid()->locateId(picnic));
        press(*books, Qt::Key_F9);
        QCOMPARE(cellText(*books, picnic, home::HolderField()), QStringLiteral("Смирнов"));
        QCOMPARE(books->Grid()->currentId(), picnic);
        const QColor lent(0xA6, 0xCA, 0xF0);
        const int focused = books->Grid()->view()->currentIndex().column();
        QCOMPARE(drawnBackground(*books, solaris, focused), lent);
        QVERIFY(looksLike(drawnBackground(*books, picnic, focused),
                          books->Grid()->view()->palette().color(QPalette::Highlight)));
        QVERIFY(drawnBackground(*books, aelita, 0) != lent);

        // F10 takes the first book back today: colour and holder gone, F9 offered again.
        QVERIFY(books->Grid()->locateId(solaris));
        press(*books, Qt::Key_F10);
        QCOMPARE((desk.scalar(QStringLiteral("select DateFact from hl_Out where "
                                             "Object_ID = %1")
                                  .arg(solaris)))
                     .toDateTime()
                     .date(),
                 today);
        QCOMPARE(cellText(*books, solaris, home::HolderField()), QString());
        QVERIFY(books->Lending->actGive->isEnabled());
        QVERIFY(!books->Lending->actBack->isEnabled());
        QVERIFY(books->Grid()->locateId(picnic));
        QVERIFY(drawnBackground(*books, solaris, 0) != lent);
        QVERIFY(desk.messages.messages.isEmpty());

        // The lending journal opens as a fifth tab with its panels.
        desk.action("actLocation")->trigger();
        auto *location = desk.journal<TFormLocation>(4);
        QVERIFY(location);
        QCOMPARE(desk.window->activePage(), desk.window->pcMain->widget(4));
        QVERIFY(location->grdRegister->groupPanelVisible());
        QVERIFY(location->actGroup->isChecked());
        QVERIFY(location->panQuickInfo->isVisible());
        QVERIFY(location->tbxSearch->isVisible());
        QVERIFY(!location->actGraphByGrid->isVisible());
        QCOMPARE(location->Dataset()->rowCount(), 2);
        const qint64 solarisOut =
            desk.scalar(QStringLiteral("select id from hl_Out where Object_ID = %1").arg(solaris))
                .toLongLong();
        const qint64 picnicOut =
            desk.scalar(QStringLiteral("select id from hl_Out where Object_ID = %1").arg(picnic))
                .toLongLong();
        QCOMPARE(cellText(*location, solarisOut, QStringLiteral("Object_ID@INF")),
                 QStringLiteral("Солярис"));

        // The returned lending gets a planned day in the past; a return day before the
        // lending day is refused, the lending day itself accepted.
        QVERIFY(location->Grid()->locateId(solarisOut));
        QStringList refusals;
        desk.answer = [&desk, &refusals](QDialog &dialog) {
            auto *form = qobject_cast<TFormOutEdit *>(&dialog);
            if (!form)
                return int(QDialog::Rejected);
            const QDateTime out = form->edDateOut->Value().toDateTime();
            form->edDatePlan->SetValue(QDate::currentDate().addDays(-2).startOfDay());
            form->edDateFact->SetValue(out.addDays(-1));
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
            if (dialog.result() == QDialog::Accepted)
                return int(QDialog::Accepted);
            refusals = desk.messages.texts();
            desk.messages.clear();
            form->edDateFact->SetValue(out);
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
            return dialog.result();
        };
        location->actEdit->trigger();
        desk.answer = {};
        QCOMPARE(refusals,
                 QStringList{QStringLiteral("Вы ввели дату возврата меньшую, чем дата выдачи.")});
        QVERIFY(desk.messages.messages.isEmpty());
        QCOMPARE((desk.scalar(
                      QStringLiteral("select DateFact from hl_Out where id = %1").arg(solarisOut)))
                     .toDateTime()
                     .date(),
                 today);

        // Overdue, though back: red while not selected; the grid selects the focused cell,
        // which keeps the selection's colours.
        QVERIFY(location->Grid()->locateId(picnicOut));
        QVERIFY(drawnInRed(*location, solarisOut));
        QVERIFY(!drawnInRed(*location, picnicOut));
        QVERIFY(location->Grid()->locateId(solarisOut));
        const int focusedOut = location->Grid()->view()->currentIndex().column();
        QVERIFY(!drawnInRed(*location, solarisOut, focusedOut));
        QVERIFY(looksLike(drawnBackground(*location, solarisOut, focusedOut),
                          location->Grid()->view()->palette().color(QPalette::Highlight)));
        QVERIFY(drawnInRed(*location, solarisOut, focusedOut + 1));

        // A new lending of books offers only the books not out; it is dated tomorrow.
        QStringList offered;
        desk.answer = [&offered](QDialog &dialog) {
            auto *form = qobject_cast<TFormOutEdit *>(&dialog);
            if (!form || !choose(form->cbCat->Combo(), QStringLiteral("Книги")))
                return int(QDialog::Rejected);
            offered = listed(form->cbObject_ID);
            if (!choose(form->cbObject_ID->Combo(), QStringLiteral("Аэлита")) ||
                !choose(form->cbPeople_ID->Combo(), QStringLiteral("Смирнов")))
                return int(QDialog::Rejected);
            form->edDateOut->SetValue(QDate::currentDate().addDays(1).startOfDay());
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
            return dialog.result();
        };
        location->actAdd->trigger();
        QCOMPARE(offered, (QStringList{QStringLiteral("Аэлита"), QStringLiteral("Солярис")}));
        QVERIFY2(desk.messages.messages.isEmpty(), qPrintable(desk.messages.texts().join('\n')));
        QCOMPARE(desk.scalar(QStringLiteral("select count(*) from hl_Out where Object_ID = %1 and "
                                            "DateFact is null")
                                 .arg(aelita))
                     .toInt(),
                 1);
        // Editing the open lending of the second book keeps that book on offer.
        QVERIFY(location->Grid()->locateId(picnicOut));
        desk.answer = [&offered](QDialog &dialog) {
            auto *form = qobject_cast<TFormOutEdit *>(&dialog);
            if (!form)
                return int(QDialog::Rejected);
            offered = listed(form->cbObject_ID);
            offered << form->cbObject_ID->Combo()->currentText();
            return int(QDialog::Rejected);
        };
        location->actEdit->trigger();
        QCOMPARE(offered,
                 (QStringList{QStringLiteral("Пикник на обочине"), QStringLiteral("Солярис"),
                              QStringLiteral("Пикник на обочине")}));

        // Back in the books: lent from tomorrow, the third book has nobody yet, so F9 is
        // offered and refused once the borrower is picked.
        desk.window->pcMain->setCurrentIndex(0);
        books->actRefresh->trigger();
        QVERIFY(books->Grid()->locateId(aelita));
        QCOMPARE(cellText(*books, aelita, home::HolderField()), QString());
        QVERIFY(books->Lending->actGive->isEnabled());
        desk.answer = pickPerson(desk, QStringLiteral("Смирнов"));
        desk.dialogs.clear();
        press(*books, Qt::Key_F9);
        QCOMPARE(desk.dialogs, QStringList{"TFormPeople"});
        QCOMPARE(desk.messages.messages.size(), 1);
        QCOMPARE(desk.messages.messages[0].caption, QStringLiteral("Внимание"));
        QCOMPARE(desk.messages.messages[0].text, QStringLiteral("Данный предмет уже выдан!"));
        QCOMPARE(desk.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 3);

        // The empty audio journal offers neither action, and its keys do nothing.
        desk.window->pcMain->setCurrentIndex(1);
        auto *audio = desk.journal<TFormAudio>(1);
        QVERIFY(audio);
        QCOMPARE(audio->Dataset()->rowCount(), 0);
        QVERIFY(!audio->Lending->actGive->isEnabled());
        QVERIFY(!audio->Lending->actBack->isEnabled());
        desk.dialogs.clear();
        press(*audio, Qt::Key_F9);
        press(*audio, Qt::Key_F10);
        QVERIFY(desk.dialogs.isEmpty());
        QCOMPARE(desk.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 3);
    }
};
LUMBREL_TEST(TestEndToEnd)
#include "tst_end_to_end.moc"
