/*
 * Covers the shell's smaller pieces: ThemeSwitcher and its dialog, the splash and about windows,
 * file-filter conversion, the nested wait cursor, Russian standard buttons, action categories and
 * home pictures. Theme tests read and write the name under themeSettingsKey, which init deletes so
 * each starts with nothing stored. Palette and style are shared by every later test, so tests that
 * change the theme switch back to the default at the end. Palette checks measure lightness in
 * rendered pixels as well as in colour roles.
 */
#include "TestRunner.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/ActionCategory.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/ThemeSwitcher.h"
#include "platform/ui/WidgetMessages.h"
#include "shell/f_About.h"
#include "shell/f_Splash.h"
#include "shell/f_dm_home.h"
#include "shell/f_switch_theme.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

namespace {

QString storedTheme()
{
    RegistryStore store;
    if (!store.openKey(themeSettingsKey(), false) ||
        !store.valueExists(QStringLiteral("DefaultThemeName")))
        return QStringLiteral("<none>");
    return store.readString(QStringLiteral("DefaultThemeName"));
}

// Creates the key if needed and writes the name as given, empty names included.
void storeTheme(const QString &name)
{
    RegistryStore store;
    store.openKey(themeSettingsKey(), true);
    store.writeString(QStringLiteral("DefaultThemeName"), name);
}

// Selecting an item applies that theme as a preview. A failing QVERIFY returns from this helper
// only, not from the calling test.
void selectInList(TFormSwitchTheme &dialog, const QString &name)
{
    const auto items = dialog.list->findItems(name, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    dialog.list->setCurrentItem(items.first());
}

} // namespace

class TestThemesAndBoxes : public QObject {
    Q_OBJECT
private slots:
    void init() { RegistryStore().deleteKey(themeSettingsKey()); }

    void defaultThemeIsVandrel()
    {
        ThemeSwitcher switcher;
        // There are at least three themes, and the default one comes first in the list.
        QVERIFY(switcher.themeNames().size() >= 3);
        QCOMPARE(switcher.themeNames().first(), QStringLiteral("Vandrel"));
        ApplyDefaultTheme(switcher);
        QCOMPARE(switcher.currentTheme(), QStringLiteral("Vandrel"));
        // Themes draw through a proxy that mends check boxes on dark colours.
        auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
        QVERIFY(proxy);
        QCOMPARE(proxy->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    }

    void storedThemeApplied_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("applied");
        QTest::newRow("known") << "Nocturne"
                               << "Nocturne";
        // An empty or unknown stored name falls back to the default theme.
        QTest::newRow("empty") << ""
                               << "Vandrel";
        QTest::newRow("unknown") << "Nowhere"
                                 << "Vandrel";
    }
    void storedThemeApplied()
    {
        QFETCH(QString, stored);
        QFETCH(QString, applied);
        storeTheme(stored);
        ThemeSwitcher switcher;
        ApplyDefaultTheme(switcher);
        QCOMPARE(switcher.currentTheme(), applied);
    }

    void themeDialogPreviewsAndCancelRestores()
    {
        ThemeSwitcher switcher;
        switcher.applyTheme(QStringLiteral("Vandrel"));
        const QColor before = QApplication::palette().color(QPalette::Window);
        // ChooseTheme hands the dialog to this callback instead of running it, and the returned
        // code stands for the dialog's result.
        const bool result = ChooseTheme(switcher, [&](QDialog &dialog) {
            auto &themes = static_cast<TFormSwitchTheme &>(dialog);
            // QCOMPARE and QVERIFY expand to a plain return on failure. Inside an immediately
            // called lambda that return stays in the lambda instead of clashing with the int the
            // callback returns.
            [&] { QCOMPARE(themes.list->currentItem()->text(0), QStringLiteral("Vandrel")); }();
            selectInList(themes, QStringLiteral("Nocturne"));
            [&] {
                QCOMPARE(switcher.currentTheme(), QStringLiteral("Nocturne"));
                QVERIFY(QApplication::palette().color(QPalette::Window) != before);
            }();
            return int(QDialog::Rejected);
        });
        // Rejecting undoes the preview: the theme and the window colour return to their values
        // before the dialog, and nothing is stored.
        QVERIFY(!result);
        QCOMPARE(switcher.currentTheme(), QStringLiteral("Vandrel"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), before);
        QCOMPARE(storedTheme(), QStringLiteral("<none>"));
    }

    void themeDialogOkStoresTheChoice()
    {
        ThemeSwitcher switcher;
        switcher.applyTheme(QStringLiteral("Vandrel"));
        const bool result = ChooseTheme(switcher, [](QDialog &dialog) {
            selectInList(static_cast<TFormSwitchTheme &>(dialog), QStringLiteral("Nocturne"));
            return int(QDialog::Accepted);
        });
        QVERIFY(result);
        QCOMPARE(switcher.currentTheme(), QStringLiteral("Nocturne"));
        QCOMPARE(storedTheme(), QStringLiteral("Nocturne"));
        // Puts the default theme back. The stored choice is removed by init of the next test.
        switcher.applyTheme(QStringLiteral("Vandrel"));
    }

    // Every theme draws disabled commands greyed and keeps a selection colour in an unfocused
    // window; the colours reach the real widgets of the application.
    void everyThemeHasACompletePalette()
    {
        ThemeSwitcher switcher;
        QWidget window;
        auto *enabled = new QPushButton(QStringLiteral("Печать"), &window);
        auto *disabled = new QPushButton(QStringLiteral("Экспорт в Excel"), &window);
        disabled->setEnabled(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const QString &name : switcher.themeNames()) {
            QVERIFY(switcher.applyTheme(name));
            // The palette is read from the disabled button itself, so it reflects what reached a
            // real widget.
            const QPalette shown = disabled->palette();
            for (QPalette::ColorRole role :
                 {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
                const int active = shown.color(QPalette::Active, role).lightness();
                const int greyed = shown.color(QPalette::Disabled, role).lightness();
                // Disabled text must differ from active text by at least 40 of 255 in lightness.
                QVERIFY2(qAbs(active - greyed) >= 40, qPrintable(name));
            }
            QVERIFY2(shown.color(QPalette::Inactive, QPalette::Highlight) !=
                         shown.color(QPalette::Inactive, QPalette::Base),
                     qPrintable(name));
            QVERIFY2(shown.color(QPalette::ToolTipText) != shown.color(QPalette::ToolTipBase),
                     qPrintable(name));
            QVERIFY2(shown.color(QPalette::Link) != shown.color(QPalette::Base), qPrintable(name));
            // The group panel's hint is drawn in BrightText on Dark.
            QVERIFY2(qAbs(shown.color(QPalette::Active, QPalette::BrightText).lightness() -
                          shown.color(QPalette::Active, QPalette::Dark).lightness()) >= 100,
                     qPrintable(name));
            // What the user sees: the disabled caption is drawn lighter (or darker) than the
            // enabled one.
            const auto darkest = [](QWidget *button) {
                const QImage image = button->grab().toImage();
                int found = 255;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        found = qMin(found, QColor(image.pixel(x, y)).lightness());
                return found;
            };
            // Skips a 2-pixel margin at every edge, so only the inner area counts.
            const auto lightest = [](QWidget *button) {
                const QImage image = button->grab().toImage();
                int found = 0;
                for (int y = 2; y < image.height() - 2; ++y)
                    for (int x = 2; x < image.width() - 2; ++x)
                        found = qMax(found, QColor(image.pixel(x, y)).lightness());
                return found;
            };
            // On a light face (lightness 128 or more) the caption is the darkest ink, and the
            // disabled one must be over 30 lighter: enabled 20 needs disabled above 50. On a dark
            // face the lightest pixels are compared the other way.
            if (shown.color(QPalette::Button).lightness() >= 128)
                QVERIFY2(darkest(disabled) > darkest(enabled) + 30, qPrintable(name));
            else
                QVERIFY2(lightest(disabled) + 30 < lightest(enabled), qPrintable(name));
        }
        switcher.applyTheme(ThemeSwitcher::defaultThemeName());
    }

    // An unticked check box stands out from a dark base, in a tree and as a button.
    void checkBoxesVisibleOnEveryTheme()
    {
        ThemeSwitcher switcher;
        for (const QString &name : switcher.themeNames()) {
            QVERIFY(switcher.applyTheme(name));
            const QPalette palette = QApplication::palette();
            // The indicator is drawn at 14 by 14 inside a 20 by 20 base-coloured image. The
            // largest lightness distance from base over all pixels must reach 60.
            QImage image(20, 20, QImage::Format_RGB32);
            image.fill(palette.color(QPalette::Base));
            QStyleOptionViewItem option;
            option.palette = palette;
            option.rect = QRect(2, 2, 14, 14);
            // An unticked box has no check mark, so only its frame can give the contrast.
            option.state = QStyle::State_Enabled | QStyle::State_Off;
            {
                // The painter is scoped so it has finished before the pixels are read.
                QPainter painter(&image);
                QApplication::style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &option,
                                                     &painter);
            }
            int contrast = 0;
            const int base = palette.color(QPalette::Base).lightness();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    contrast = qMax(contrast, qAbs(QColor(image.pixel(x, y)).lightness() - base));
            QVERIFY2(contrast >= 60, qPrintable(name));
        }
        switcher.applyTheme(ThemeSwitcher::defaultThemeName());
    }

    void splashShowsVersionAndTitleThenCloses()
    {
        // The QPointer turns null once the splash deletes itself, which is how its closing is
        // observed.
        QPointer<TFormSplash> splash = new TFormSplash;
        // The close timer starts only when the splash is shown.
        QVERIFY(!splash->timer->isActive());
        splash->show();
        QCOMPARE(splash->lbVersion->text(), QStringLiteral("Version 2.5"));
        QCOMPARE(splash->lbProductName->text(), QStringLiteral("Lumbrel"));
        QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash->timer->interval(), 2000);
        QVERIFY(splash->timer->isActive());
        splash->timer->start(0); // when the timer fires, the window closes and frees itself
        QTRY_VERIFY(splash.isNull());
    }

    void aboutClosesOnEscape()
    {
        TFormAbout about;
        QCOMPARE(about.size(), QSize(450, 300));
        QVERIFY(about.lbVersion->text().contains(QStringLiteral("Версия:")));
        QVERIFY(about.lbVersion->text().contains(QStringLiteral("2.5")));
        QVERIFY(about.lbSupport->text().contains(QStringLiteral("Служба технической поддержки")));
        QVERIFY(about.lbSupport->text().contains(QStringLiteral("mailto:")));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // Escape closes this dialog with Accepted, where a plain QDialog would reject.
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(about.isHidden());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void fileFiltersConverted_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        // Description and patterns alternate, separated by pipes. Here "A|*.a|B|*.b" becomes "A
        // (*.a);;B (*.b)", and patterns separated by semicolons become space-separated inside the
        // parentheses.
        QTest::newRow("one") << "Excel|*.xlsx"
                             << "Excel (*.xlsx)";
        QTest::newRow("two") << "A|*.a|B|*.b"
                             << "A (*.a);;B (*.b)";
        QTest::newRow("patterns") << "Pictures|*.jpg;*.bmp"
                                  << "Pictures (*.jpg *.bmp)";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fileFiltersConverted()
    {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(qtFileFilter(filter), qt);
    }

    void waitCursorNests()
    {
        WidgetMessages messages;
        // Waits nest: the override cursor goes away only after as many endWait calls as beginWait
        // calls.
        messages.beginWait();
        messages.beginWait();
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        messages.endWait();
        QVERIFY(QGuiApplication::overrideCursor());
        messages.endWait();
        QVERIFY(!QGuiApplication::overrideCursor());
        messages.endWait(); // unbalanced: nothing to restore, nothing else is touched
        QCOMPARE(messages.waitDepth(), 0);
    }

    // The question box of the program answers in Russian once Qt's translations are in.
    void standardButtonsSpeakRussian()
    {
        // Skipped rather than failed when the Qt translation files are absent.
        if (QLibraryInfo::path(QLibraryInfo::TranslationsPath).isEmpty() ||
            !QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_ru.qm")))
            QSKIP("Qt's Russian translations are not installed (scripts/setup-deps.sh)");
        QVERIFY(InstallQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia)));
        WidgetMessages messages;
        QStringList shown;
        // ask blocks in the modal box, so this timer reads the button texts from inside it and
        // answers No.
        QTimer::singleShot(0, qApp, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton *button : box->buttons())
                shown << button->text().remove(QLatin1Char('&'));
            box->button(QMessageBox::No)->click();
        });
        // Answering No makes ask return false.
        QVERIFY(!messages.ask(QStringLiteral("Удаление"), QStringLiteral("Удалить?")));
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
        // Deletes the translators owned by the application, undoing the install for later tests.
        qDeleteAll(qApp->findChildren<QTranslator *>());
    }

    void actionCategoryIsAProperty()
    {
        QAction action;
        // An action without the property yields a null QString.
        QCOMPARE(actionCategory(&action), QString());
        setActionCategory(&action, QStringLiteral("Data"));
        QCOMPARE(action.property("category").toString(), QStringLiteral("Data"));
        // The category is stored in the category property exactly as given, and hasActionCategory
        // matches it regardless of case.
        QVERIFY(hasActionCategory(&action, QStringLiteral("DATA")));
        QVERIFY(!hasActionCategory(&action, QStringLiteral("VIEW")));
    }

    void homePicturesAreTwo()
    {
        TdmHome home;
        QCOMPARE(home.ilHL.size(), 2);
        // givePicture is 16 by 16 and differs from takeBackPicture.
        QCOMPARE(TdmHome::givePicture().size(), QSize(16, 16));
        QVERIFY(TdmHome::givePicture().toImage() != TdmHome::takeBackPicture().toImage());
    }
};
LUMBREL_TEST(TestThemesAndBoxes)
#include "tst_themes_and_boxes.moc"
