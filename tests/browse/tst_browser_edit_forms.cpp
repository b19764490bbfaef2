// Edit forms opened by a register browser: the form of the extended columns, and the editors
// a designed form generates for the columns it does not place.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "edit/EditController.h"
#include "edit/f_EditTemplate.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

using namespace browsetest;

namespace {

// The names of the editors the controller of an edit form generated, in generation order.
QStringList generated(TFormEditTemplate &form)
{
    QStringList names;
    for (const TDataLink *link : form.EditController->DataLinks)
        if (link->Generated && link->Control)
            names << link->Control->objectName();
    return names;
}

} // namespace

class TestBrowserEditForms : public QObject {
    Q_OBJECT
private slots:
    void extendedEditShowsTheExtendedColumnsOnly()
    {
        Fixture f;
        f.connection.execute(QStringLiteral(
            "update _columns set IsCustom = -1 where object_id = 2543")); // Publishers
        auto browser = f.books();
        QVERIFY(browser->pmRegister->actions().contains(browser->actExtEdit));
        QVERIFY(browser->actExtEdit->isVisible());
        QVERIFY(browser->grdRegister->locateId(3));
        QVERIFY(browser->actExtEdit->isEnabled());

        QStringList shown;
        QString caption;
        setDialogHandler([&](QDialog &dialog) {
            auto &form = static_cast<TFormEditTemplate &>(dialog);
            shown = generated(form);
            caption = form.windowTitle();
            auto *publishers = form.findChild<QLineEdit *>(QStringLiteral("edPublishers"));
            if (!publishers)
                return int(QDialog::Rejected);
            publishers->setText(QStringLiteral("Наука"));
            form.OkClicked();
            return form.result();
        });
        browser->actExtEdit->trigger();
        QCOMPARE(shown, QStringList{QStringLiteral("edPublishers")});
        QCOMPARE(caption, QStringLiteral("Редактирование"));
        QCOMPARE(f.scalar(QStringLiteral("select Name || '|' || Publishers from hl_Books "
                                         "where id = 3"))
                     .toString(),
                 QStringLiteral("Стихи|Наука"));
        QCOMPARE(browser->grdRegister->currentId(), 3);
        QCOMPARE(browser->Dataset()->displayText(browser->grdRegister->currentSourceRow(),
                                                 column(*browser, "Publishers")),
                 QStringLiteral("Наука"));

        // Adding afterwards builds every column again.
        setDialogHandler([&](QDialog &dialog) {
            shown = generated(static_cast<TFormEditTemplate &>(dialog));
            return int(QDialog::Rejected);
        });
        browser->actAdd->trigger();
        QVERIFY(shown.contains(QStringLiteral("edName")));
        QVERIFY(shown.contains(QStringLiteral("edPublishers")));
        QCOMPARE(f.messages.messages.size(), 0);
    }

    void withoutExtendedColumnsNothingIsShown()
    {
        Fixture f;
        auto browser = f.books();
        QVERIFY(!browser->actExtEdit->isVisible());
        QVERIFY(browser->grdRegister->locateId(3));
        int opened = 0;
        setDialogHandler([&](QDialog &) {
            ++opened;
            return int(QDialog::Rejected);
        });
        browser->EditExtended();
        QCOMPARE(opened, 0);
        // The ordinary edit still shows its form.
        browser->actEdit->trigger();
        QCOMPARE(opened, 1);
    }

    // A designed form that leaves the category link unplaced: the register browser has it
    // generated as a lookup, as the register shows the link (its id field is hidden).
    void designedFormGeneratesWhatTheRegisterShows()
    {
        Fixture f;
        auto browser = f.books();
        browser->EditFormClass = [] { return new TFormEditTemplate; };
        QVERIFY(browser->grdRegister->locateId(3));
        QStringList shown;
        bool registerMode = false;
        setDialogHandler([&](QDialog &dialog) {
            auto &form = static_cast<TFormEditTemplate &>(dialog);
            shown = generated(form);
            registerMode = form.EditController->Options.RegisterMode;
            return int(QDialog::Rejected);
        });
        browser->actEdit->trigger();
        QVERIFY(registerMode);
        QVERIFY2(shown.contains(QStringLiteral("cbID_Category")), qPrintable(shown.join(',')));
        QVERIFY(shown.contains(QStringLiteral("edName")));
    }
};

LUMBREL_TEST(TestBrowserEditForms)
#include "tst_browser_edit_forms.moc"
