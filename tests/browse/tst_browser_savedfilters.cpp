// Saved filters from the "Книги" browser's filter panel: saved through the chooser, loaded
// back into the rows, deleted, and the field chooser rebuilding the panel's tree.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "browse/f_Favorites.h"
#include "filter/f_DesignerFilter.h"
#include "filter/f_FilterName.h"
#include "filter/f_FilterSave.h"
#include "filter/fr_TextFilterEditor.h"
#include "meta/MetaColumn.h"
#include "meta/ResultIDs.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace browsetest;

namespace {

// Walks the panel's nodes in order and returns the first column node whose displayed caption
// equals `caption`. It returns nullptr when none matches, which fieldChooserRebuildsThePanel
// relies on to show that a column has left the panel.
TFilterNode *columnNode(TFormFilter &filter, const QString &caption)
{
    for (TFilterNode *n : filter.Nodes())
        if (n->IsColumn() && filter.Caption(n) == caption)
            return n;
    return nullptr;
}

TFrameTextFilterEditor *authorEditor(TFormFilter &filter)
{
    TFilterNode *n = columnNode(filter, QStringLiteral("Автор"));
    // Gives nullptr both when the "Автор" column is absent and when its editor is not a text
    // editor. Callers dereference the result unchecked, so the books register must keep that
    // column as a text filter.
    return n ? dynamic_cast<TFrameTextFilterEditor *>(n->Editor) : nullptr;
}

// Answers the filter chooser (and the name prompt it opens): `act` works on the chooser,
// then OK.
DialogHandler answerChooser(QString name, std::function<void(TFormFilterSave &)> act)
{
    // `name` and `act` are captured by value, so the handler outlives this call and can answer
    // every dialog opened while it is installed.
    return [=](QDialog &dialog) {
        // The name prompt is tested first because the chooser opens it from inside `act` (through
        // Add) while this same handler is installed. The prompt gets the name and OK.
        if (auto *prompt = dynamic_cast<TFormFilterName *>(&dialog)) {
            prompt->edName->setText(name);
            prompt->accept();
            return prompt->result();
        }
        auto *chooser = dynamic_cast<TFormFilterSave *>(&dialog);
        // Any other dialog is rejected, so an unexpected dialog cannot be confirmed by accident.
        if (!chooser)
            return int(QDialog::Rejected);
        // `act` runs before OK so that the chooser's current filter or list is set up for OK to
        // act on.
        act(*chooser);
        chooser->accept();
        return chooser->result();
    };
}

} // namespace

class TestBrowserSavedFilters : public QObject {
    Q_OBJECT
private slots:
    // Clears the handler after each test, because its lambdas capture locals by reference that are
    // gone once the test returns.
    void cleanup() { setDialogHandler({}); }

    void saveLoadAndDeleteFromTheBrowser()
    {
        Fixture f;
        auto browser = f.books();
        authorEditor(*browser->Filter)->edText->setText(QStringLiteral("Пушкин"));
        // Setting the editor's text does not reopen the rows by itself, so the debounce slot is
        // called directly instead of waiting for the timer. Rows 3 and 4 are the books whose
        // author matches.
        browser->OnFilterTimer();
        QCOMPARE(ids(*browser), (QList<qint64>{3, 4}));

        QString caption;
        setDialogHandler(answerChooser(QStringLiteral("Пушкин"), [&](TFormFilterSave &chooser) {
            caption = chooser.windowTitle();
            // Add opens the name prompt, which the same handler answers with "Пушкин" before the
            // chooser gets its OK.
            chooser.Add();
        }));
        browser->Filter->actSaveFilter->trigger();
        QCOMPARE(caption, QStringLiteral("Сохранение фильтра"));
        // The query pins the name, creator user 1 and register 2580, so a filter saved under
        // another user or register would not be found and `id` would be 0.
        const qint32 id = f.scalar("select id from _RegistersFilters where Name = 'Пушкин' and "
                                   "Creator = 1 and Register_id = 2580")
                              .toInt();
        QVERIFY(id > 0);
        // Exactly one condition row is stored, one for the single filled editor.
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from _FilterData where "
                                         "RegisterFilter_id = %1")
                              .arg(id))
                     .toInt(),
                 1);

        // Clearing reopens the rows at once, without the debounce, so all five books are back.
        browser->actClearFilter->trigger();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        QStringList listed;
        // No name is passed because loading opens no name prompt. SetCurrentId picks the saved
        // filter, so the OK loads it.
        setDialogHandler(answerChooser({}, [&](TFormFilterSave &chooser) {
            caption = chooser.windowTitle();
            for (const auto &row : chooser.Model()->Rows())
                listed.append(row.Name);
            chooser.SetCurrentId(id);
        }));
        browser->Filter->actLoadFilter->trigger();
        QCOMPARE(caption, QStringLiteral("Загрузка фильтра"));
        QCOMPARE(listed, QStringList{"Пушкин"});
        // Loading starts the browser's debounce; its slot reopens the rows.
        QVERIFY(browser->tmrFilter->isActive());
        browser->OnFilterTimer();
        // Loading also restores the editor's text, so both the rows and the panel show the saved
        // condition.
        QCOMPARE(ids(*browser), (QList<qint64>{3, 4}));
        QCOMPARE(authorEditor(*browser->Filter)->edText->text(), QStringLiteral("Пушкин"));

        // Deleted through the chooser in save mode: no longer offered anywhere.
        f.messages.answers.enqueue(true);
        // Delete asks for confirmation, which is answered by the queued `true`. The list is read
        // after the delete, so `listed` holds what the chooser still offers.
        setDialogHandler(answerChooser({}, [&](TFormFilterSave &chooser) {
            chooser.SetCurrentId(id);
            chooser.Delete();
            listed.clear();
            for (const auto &row : chooser.Model()->Rows())
                listed.append(row.Name);
        }));
        browser->Filter->actSaveFilter->trigger();
        QCOMPARE(f.messages.questions.last(), QStringLiteral("Вы хотите удалить фильтр?"));
        QVERIFY(listed.isEmpty());
        // The delete keeps the row and sets its Del flag, which is why the flag can still be read
        // by id.
        QVERIFY(f.scalar(QStringLiteral("select Del from _RegistersFilters where id = %1").arg(id))
                    .toBool());
        // The last message text is the prompt to choose a filter, which appears when OK is pressed
        // after the delete has left no filter chosen.
        QCOMPARE(f.messages.texts().last(), QStringLiteral("Выберите фильтр!"));
        // A new favourites dialog for the same register offers nothing, so the deleted filter is
        // gone from that list as well.
        TFormFavorites favorites(browser->Register().Id, TResultIDs());
        QCOMPARE(favorites.AllModel()->rowCount(), 0);
    }

    void fieldChooserRebuildsThePanel()
    {
        Fixture f;
        auto browser = f.books();
        TFilterNode *author = columnNode(*browser->Filter, QStringLiteral("Автор"));
        QVERIFY(author);
        // The static_cast assumes that column nodes carry a TMetaColumn as their MetaObject.
        auto *column = static_cast<TMetaColumn *>(author->MetaObject);
        QString caption;
        setDialogHandler([&](QDialog &dialog) {
            auto *designer = dynamic_cast<TFormDesignerFilter *>(&dialog);
            if (!designer)
                return int(QDialog::Rejected);
            caption = designer->windowTitle();
            // Unchecks the author column in the designer's model. The OK then applies the change
            // to the panel.
            designer->Model()->SetChecked(designer->Model()->NodeOf(column), false);
            designer->accept();
            return designer->result();
        });
        browser->Filter->actDesignerFilter->trigger();
        QCOMPARE(caption, QStringLiteral("Настройки фильтра"));
        QVERIFY(!column->VisibleInFilter);
        QVERIFY(!columnNode(*browser->Filter, QStringLiteral("Автор")));
        QVERIFY(columnNode(*browser->Filter, QStringLiteral("Название")));
        // One hidden-column setting is stored for user 1. This stored setting is what lets the
        // browser created later build its panel without "Автор".
        QCOMPARE(f.scalar("select count(*) from _RegistersColumnsUserSettings where User_ID = 1 "
                          "and Visible = 0")
                     .toInt(),
                 1);
        // The rows are still all there and the next browser keeps the choice.
        browser->OnFilterTimer();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        // A new browser builds its panel from the stored choice, not from the first browser's
        // state.
        auto next = f.books();
        QVERIFY(!columnNode(*next->Filter, QStringLiteral("Автор")));
    }
};

LUMBREL_TEST(TestBrowserSavedFilters)
#include "tst_browser_savedfilters.moc"
