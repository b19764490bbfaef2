// The register browser's images and notes panels follow its current row after the row has
// settled, read-only as the user's rights say.
#include "AttachFixture.h"
#include "TestRunner.h"
#include "attach/f_Images.h"
#include "attach/f_Notes.h"
#include "browse/f_RegisterBrowser.h"
#include "register/Register.h"
#include "rights/RightConstraints.h"
#include "widgets/GroupingGrid.h"

#include <QAction>
#include <QDockWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace attachtest;

namespace {

const char *attachmentsSql = R"(
insert into _Images (table_id, line_id, Img, Extension, Del) values
  (2533, 1, NULL, '.jpg', 0), (2533, 1, NULL, '.jpg', 0), (2533, 2, NULL, '.jpg', 0);
insert into _Note (type_id, object_id, note_text, Creator, Editor, DateCreate) values
  (2533, 2, 'заметка о второй', 1, 1, 46000);
)";

// Opens the books register browser with both docked panels shown; bound() prints the images
// panel's table and line, then the notes panel's type and object.
struct Panels {
    Fixture f;
    std::unique_ptr<TFormRegisterBrowser> books;

    Panels()
    {
        // The attachment rows go in before the browser is built, so its first refresh already sees
        // them.
        f.connection.execute(QString::fromUtf8(attachmentsSql));
        books = std::make_unique<TFormRegisterBrowser>(QStringLiteral("Книги"));
        books->Refresh();
        books->show();
        books->panImages->show();
        books->panNotes->show();
    }
    QString bound() const
    {
        return QStringLiteral("%1,%2 %3,%4")
            .arg(books->frmImages->TableId())
            .arg(books->frmImages->LineId())
            .arg(books->frmNotes->TypeId())
            .arg(books->frmNotes->ObjectId());
    }
};

} // namespace

class TestBrowserPanels : public QObject {
    Q_OBJECT
private slots:
    void panelsFollowTheSettledRow()
    {
        Panels p;
        QVERIFY(QTest::qWaitForWindowExposed(p.books.get()));
        QVERIFY(p.books->frmImages && p.books->frmNotes);
        QCOMPARE(p.books->panImages->widget(), p.books->frmImages);
        QVERIFY(p.books->grdRegister->locateId(1));
        // Called directly to apply the current row, as the delay timer would.
        p.books->UpdateAttachments();
        QCOMPARE(p.bound(), QStringLiteral("2533,1 2533,1"));
        QCOMPARE(p.books->frmImages->Model()->rowCount(), 2);
        QVERIFY(p.books->frmImages->actAdd->isEnabled());

        // Moving on restarts the delay; the panels keep the old row until it fires.
        QVERIFY(p.books->grdRegister->locateId(2));
        // Right after the move, the 100 ms delay is still running.
        QVERIFY(p.books->TimerDelayedAfterScroll->isActive());
        QCOMPARE(p.books->TimerDelayedAfterScroll->interval(), 100);
        QCOMPARE(p.bound(), QStringLiteral("2533,1 2533,1"));
        p.books->UpdateAttachments();
        QCOMPARE(p.bound(), QStringLiteral("2533,2 2533,2"));
        QVERIFY(!p.books->TimerDelayedAfterScroll->isActive());
        QCOMPARE(p.books->frmImages->Model()->rowCount(), 1);
        QVERIFY(
            p.books->frmNotes->reNotes->toPlainText().contains(QStringLiteral("заметка о второй")));
    }

    // Each case gives a situation tag, the expected bound() text and whether adding images is
    // allowed; an empty register binds every id to -1.
    void anEmptyOrReadOnlyRegisterBindsAsTheRulesSay_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<bool>("canAdd");
        QTest::newRow("empty register") << "empty"
                                        << "-1,-1 -1,-1" << false;
        QTest::newRow("object level 1") << "level"
                                        << "2533,1 2533,1" << false;
        QTest::newRow("needs preparation") << "lock"
                                           << "2533,1 2533,1" << false;
        QTest::newRow("full rights") << ""
                                     << "2533,1 2533,1" << true;
    }
    // Setup follows the situation: empty marks every book deleted and refreshes, while the others
    // move to book 1; level sets the object level to 1 and lock sets the prepare lock, and the
    // data expects both to leave images read-only.
    void anEmptyOrReadOnlyRegisterBindsAsTheRulesSay()
    {
        QFETCH(QString, situation);
        QFETCH(QString, bound);
        QFETCH(bool, canAdd);
        Panels p;
        if (situation == QStringLiteral("empty")) {
            p.f.connection.execute(QStringLiteral("update hl_Books set Del = -1"));
            p.books->Refresh();
        } else {
            QVERIFY(p.books->grdRegister->locateId(1));
        }
        if (situation == QStringLiteral("level"))
            p.books->Register().Constraints->ObjectLevel = 1;
        if (situation == QStringLiteral("lock"))
            p.books->SetPrepareLock(true);
        p.books->UpdateAttachments();
        QCOMPARE(p.bound(), bound);
        QCOMPARE(p.books->frmImages->actAdd->isEnabled(), canAdd);
        // ReadOnly must be the exact opposite of the add action's enabled state.
        QCOMPARE(p.books->frmImages->ReadOnly, !canAdd);
        // Notes are the user's own and stay open to every record.
        QCOMPARE(p.books->frmNotes->actAdd->isEnabled(), situation != QStringLiteral("empty"));
    }
};

LUMBREL_TEST(TestBrowserPanels)
#include "tst_browser_panels.moc"
