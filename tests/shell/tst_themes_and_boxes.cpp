#include "TestRunner.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/ActionCategory.h"
#include "platform/ui/ThemeSwitcher.h"
#include "platform/ui/WidgetMessages.h"
#include "shell/f_About.h"
#include "shell/f_Splash.h"
#include "shell/f_dm_home.h"
#include "shell/f_switch_theme.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTimer>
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

void storeTheme(const QString &name)
{
    RegistryStore store;
    store.openKey(themeSettingsKey(), true);
    store.writeString(QStringLiteral("DefaultThemeName"), name);
}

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
        QVERIFY(switcher.themeNames().size() >= 3);
        QCOMPARE(switcher.themeNames().first(), QStringLiteral("Vandrel"));
        ApplyDefaultTheme(switcher);
        QCOMPARE(switcher.currentTheme(), QStringLiteral("Vandrel"));
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    }

    void storedThemeApplied_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("applied");
        QTest::newRow("known") << "Nocturne"
                               << "Nocturne";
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
        const bool result = ChooseTheme(switcher, [&](QDialog &dialog) {
            auto &themes = static_cast<TFormSwitchTheme &>(dialog);
            [&] { QCOMPARE(themes.list->currentItem()->text(0), QStringLiteral("Vandrel")); }();
            selectInList(themes, QStringLiteral("Nocturne"));
            [&] {
                QCOMPARE(switcher.currentTheme(), QStringLiteral("Nocturne"));
                QVERIFY(QApplication::palette().color(QPalette::Window) != before);
            }();
            return int(QDialog::Rejected);
        });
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
        switcher.applyTheme(QStringLiteral("Vandrel"));
    }

    void splashShowsVersionAndTitleThenCloses()
    {
        QPointer<TFormSplash> splash = new TFormSplash;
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
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(about.isHidden());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void fileFiltersConverted_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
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

    void actionCategoryIsAProperty()
    {
        QAction action;
        QCOMPARE(actionCategory(&action), QString());
        setActionCategory(&action, QStringLiteral("Data"));
        QCOMPARE(action.property("category").toString(), QStringLiteral("Data"));
        QVERIFY(hasActionCategory(&action, QStringLiteral("DATA")));
        QVERIFY(!hasActionCategory(&action, QStringLiteral("VIEW")));
    }

    void homePicturesAreTwo()
    {
        TdmHome home;
        QCOMPARE(home.ilHL.size(), 2);
        QCOMPARE(TdmHome::givePicture().size(), QSize(16, 16));
        QVERIFY(TdmHome::givePicture().toImage() != TdmHome::takeBackPicture().toImage());
    }
};
LUMBREL_TEST(TestThemesAndBoxes)
#include "tst_themes_and_boxes.moc"
