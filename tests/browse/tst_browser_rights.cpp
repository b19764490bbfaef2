// Saved filters named in a user's rights on the "Книги" register restrict the rows a
// non-administrator sees; the administrator sees all; a filter that cannot be applied shows
// nothing.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "filter/fr_TextFilterEditor.h"
#include "platform/settings/RegistryStore.h"
#include "rights/ActionObjectLinker.h"
#include "shell/dm_main.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QtTest>

using namespace browsetest;

namespace {

// Used as object_id in the rights rows this fixture grants, and compared with Register().Id.
const qint32 booksRegister = 2580;

// The text editor of a column of the books themselves (top level of the tree).
TFrameTextFilterEditor *textEditor(TFormFilter &filter, const QString &caption)
{
    // Only the root's children are searched, so a same-named column of a linked table is never
    // returned.
    for (const auto &n : filter.Model()->Root().Children)
        if (n->IsColumn() && filter.Caption(n.get()) == caption)
            if (auto *editor = dynamic_cast<TFrameTextFilterEditor *>(n->Editor))
                return editor;
    return nullptr;
}

// Books with a guest (user 2) and a reader (user 3), no administrators, and, saved by the
// administrator, filter 21
// (author "Толстой") and filter 22 (name "Стихи").
struct RightsFixture : Fixture {
    // Clears stored browser settings, adds users 2 and 3 as non-administrators, and adds saved
    // filters 21 and 22. Their conditions are then filled in through a browser opened without
    // rows.
    RightsFixture()
    {
        RegistryStore().deleteKey(QStringLiteral("\\Software\\Veltar\\Forms\\Register"));
        connection.execute(
            QStringLiteral("insert into _users (id, Login, IsAdmin) values (2, 'Гость', 0),"
                           "(3, 'Читатель', 0);"
                           "insert into _RegistersFilters (id, Name, Creator, Register_id) values "
                           "(21, 'Толстой', 1, 2580), (22, 'Стихи', 1, 2580)"));
        auto browser = books(false);
        save(*browser, 21, QStringLiteral("Автор"), QStringLiteral("Толстой"));
        save(*browser, 22, QStringLiteral("Название"), QStringLiteral("Стихи"));
    }
    // ClearFilter comes first so each saved filter holds only its own condition. Because QVERIFY
    // returns from this void helper when it fails, nothing is saved for a missing column.
    void save(TFormRegisterBrowser &browser, qint32 id, const QString &caption, const QString &text)
    {
        browser.Filter->ClearFilter();
        TFrameTextFilterEditor *editor = textEditor(*browser.Filter, caption);
        QVERIFY(editor);
        editor->edText->setText(text);
        browser.Filter->SaveFilterData(id);
    }
    // Deletes any existing right of this user on the books register, then inserts one at level 2
    // with RFI set to the filter id, so repeated grants replace each other.
    void grant(int user, qint32 filterId)
    {
        connection.execute(QStringLiteral("delete from _Right_Objects where object_id = %1 and "
                                          "user_id = %2")
                               .arg(booksRegister)
                               .arg(user));
        connection.execute(QStringLiteral("insert into _Right_Objects (object_id, user_id, Level, "
                                          "RFI) values (%1, %2, 2, %3)")
                               .arg(booksRegister)
                               .arg(user)
                               .arg(filterId));
    }
    // The user id is set before the browser is created, so it opens as that user.
    std::unique_ptr<TFormRegisterBrowser> booksAs(int user)
    {
        ConnectInfo.UserId = user;
        return books();
    }
};

} // namespace

class TestBrowserRights : public QObject {
    Q_OBJECT
private slots:
    void savedFilterRestrictsTheGuest_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("filterId");
        QTest::addColumn<QList<qint64>>("rows");
        // The guest sees only the saved filter's rows; the administrator, with the same grant,
        // sees all five.
        QTest::newRow("guest, author filter") << 2 << 21 << QList<qint64>{1, 2};
        QTest::newRow("guest, name filter") << 2 << 22 << QList<qint64>{3};
        QTest::newRow("administrator sees all") << 1 << 21 << QList<qint64>{1, 2, 3, 4, 5};
    }
    void savedFilterRestrictsTheGuest()
    {
        QFETCH(int, user);
        QFETCH(int, filterId);
        QFETCH(QList<qint64>, rows);
        RightsFixture f;
        f.grant(user, filterId);
        auto browser = f.booksAs(user);
        QCOMPARE(ids(*browser), rows);
        // ConstraintText is empty only for the administrator, user 1.
        QCOMPARE(browser->ConstraintText.isEmpty(), user == 1);
        // The restriction's own conditions are not left in the user's filter.
        QCOMPARE(browser->Filter->GetWhereText(true), QString());
        QVERIFY(!browser->tmrFilter->isActive());
        // Later refreshes apply it once, not once more each time.
        const QString sql = browser->Query()->sql();
        browser->Refresh();
        browser->Refresh();
        QCOMPARE(browser->Query()->sql(), sql);
        QCOMPARE(ids(*browser), rows);
    }

    // The guest's restriction is the guest's alone: nobody else loses the journal or rows.
    void oneUsersRestrictionHidesNothingFromOthers_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QList<qint64>>("rows");
        QTest::newRow("administrator") << 1 << QList<qint64>{1, 2, 3, 4, 5};
        QTest::newRow("another user") << 3 << QList<qint64>{1, 2, 3, 4, 5};
        QTest::newRow("the guest, restricted") << 2 << QList<qint64>{1, 2};
    }
    void oneUsersRestrictionHidesNothingFromOthers()
    {
        QFETCH(int, user);
        QFETCH(QList<qint64>, rows);
        RightsFixture f;
        // Only the guest is restricted. Messages from the fixture's setup are cleared so that only
        // those raised while opening are counted.
        f.grant(2, 21);
        f.messages.clear();
        auto browser = f.booksAs(user);
        QCOMPARE(f.messages.texts(), QStringList());
        QCOMPARE(browser->Register().Id, booksRegister);
        QCOMPARE(ids(*browser), rows);
    }

    // An action the window's linker ties to a rights object stays usable only with a right
    // on it, checked when the window is shown; the window's own updates cannot undo that.
    void linkedActionFollowsTheUsersRights_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("usable");
        // Each row gives a link string for actAdd and whether the action should stay usable for
        // that user.
        QTest::newRow("right on the object") << 2 << "actAdd;hl_Books;1" << true;
        QTest::newRow("kind without rights") << 2 << "actAdd;hl_Books;2" << false;
        QTest::newRow("unknown object") << 2 << "actAdd;NoSuchObject;1" << false;
        QTest::newRow("administrator") << 1 << "actAdd;NoSuchObject;1" << true;
    }
    void linkedActionFollowsTheUsersRights()
    {
        QFETCH(int, user);
        QFETCH(QString, link);
        QFETCH(bool, usable);
        RightsFixture f;
        // A right checker is loaded with the user's rights before the browser opens.
        TdmMain module;
        module.RightChecker = std::make_unique<TRightChecker>();
        db::Query scratch(&f.connection);
        module.RightChecker->LoadRights(scratch, user);
        auto browser = f.booksAs(user);
        // The link is set after construction, so actAdd stays enabled until show() applies the
        // rights.
        browser->AOLinker->Links = {link};
        QVERIFY(browser->actAdd->isEnabled());
        browser->show();
        QCOMPARE(browser->actAdd->isEnabled(), usable);
        // Refresh and UpdateActions leave the state set by show() unchanged, and the unlinked
        // actEdit stays enabled.
        browser->Refresh();
        browser->UpdateActions();
        QCOMPARE(browser->actAdd->isEnabled(), usable);
        QCOMPARE(browser->actEdit->isEnabled(), true); // not linked
        int forms = 0;
        // Counts the forms actAdd opens and rejects each one; a disabled action opens none.
        setDialogHandler([&forms](QDialog &) {
            ++forms;
            return int(QDialog::Rejected);
        });
        browser->actAdd->trigger();
        QCOMPARE(forms, usable ? 1 : 0);
    }

    void guestConditionsNarrowWithinTheRestriction()
    {
        RightsFixture f;
        f.grant(2, 21);
        auto browser = f.booksAs(2);
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2}));
        textEditor(*browser->Filter, QStringLiteral("Название"))
            ->edText->setText(QStringLiteral("Анна"));
        // Inside the restriction, the name condition narrows the rows to book 2.
        browser->OnFilterTimer();
        QCOMPARE(ids(*browser), QList<qint64>{2});
        // A name outside the restriction stays hidden whatever the guest types.
        textEditor(*browser->Filter, QStringLiteral("Название"))
            ->edText->setText(QStringLiteral("Стихи"));
        // The name of book 3 lies outside the restriction, so no rows are shown. Clearing the
        // filter brings back the restricted rows 1 and 2, not all five.
        browser->OnFilterTimer();
        QCOMPARE(ids(*browser), QList<qint64>{});
        browser->actClearFilter->trigger();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2}));
    }

    void chosenRecordOutsideTheRestrictionIsNotShown()
    {
        RightsFixture f;
        f.grant(2, 21);
        // The user is set on each pass because books(false) is used instead of booksAs. In mode 1
        // only the focused record opens: focused book 3 is outside the restriction and shows
        // nothing, while book 2 shows.
        for (const qint32 focused : {3, 2}) {
            ConnectInfo.UserId = 2;
            auto browser = f.books(false);
            browser->Chosen().FocusedId = focused;
            browser->SetMode(1);
            QCOMPARE(ids(*browser), focused == 2 ? QList<qint64>{2} : QList<qint64>{});
        }
    }

    void filterThatCannotBeAppliedShowsNoRows_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("messages");
        // Three ways filter 21 can become impossible to apply; only the damaged condition posts a
        // message.
        QTest::newRow("damaged condition")
            << "update _FilterData set Data = '( x/*c*/ like /*c*/ )' where RegisterFilter_id = 21"
            << 1;
        QTest::newRow("column no longer in the tree")
            << "update _FilterData set Field = '999999' where RegisterFilter_id = 21" << 0;
        QTest::newRow("filter gone")
            << "delete from _FilterData; delete from _RegistersFilters where id = 21" << 0;
    }
    void filterThatCannotBeAppliedShowsNoRows()
    {
        QFETCH(QString, damage);
        QFETCH(int, messages);
        RightsFixture f;
        // The damage is done before the grant and before the browser opens.
        f.connection.execute(damage);
        f.grant(2, 21);
        auto browser = f.booksAs(2);
        // An unusable filter becomes an always-false constraint, so no rows are shown.
        QCOMPARE(browser->ConstraintText, QStringLiteral("(1 = 0)\r\n"));
        QCOMPARE(ids(*browser), QList<qint64>{});
        QCOMPARE(int(f.messages.messages.size()), messages);
        // The administrator is not restricted by the same rights.
        f.grant(1, 21);
        QCOMPARE(ids(*f.booksAs(1)), (QList<qint64>{1, 2, 3, 4, 5}));
    }
};

LUMBREL_TEST(TestBrowserRights)
#include "tst_browser_rights.moc"
