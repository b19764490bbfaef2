/*
 * Exercises the layout helpers of f_Layout against RegistryStore. They cover a form's position and
 * size, the toolbar and dock state of a main window, and the saveLayout and loadLayout hooks of
 * child widgets. Each test saves from one window, loads into a fresh one, and checks both the
 * stored values and the widgets. Tests write under a scratch key whose parent init deletes first.
 * Form gives named bars and a dock, because the saved subkeys carry those names.
 */
#include "TestRunner.h"
#include "platform/settings/RegistryStore.h"
#include "shell/f_Layout.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>
#include <QtTest>

namespace {

// Every test writes below this key. init deletes its parent, so values left from an earlier run
// cannot satisfy a check.
const QString key = QStringLiteral("\\Software\\Veltar\\Forms\\Test\\Layout");

// A main window with two toolbars and a dock widget, all named.
struct Form : QMainWindow {
    Form()
    {
        first = addToolBar(QStringLiteral("first"));
        first->setObjectName(QStringLiteral("first"));
        second = addToolBar(QStringLiteral("second"));
        second->setObjectName(QStringLiteral("second"));
        panel = new QDockWidget(QStringLiteral("panel"), this);
        panel->setObjectName(QStringLiteral("panel"));
        panel->setWidget(new QWidget);
        addDockWidget(Qt::LeftDockWidgetArea, panel);
        setCentralWidget(new QWidget);
        resize(640, 480);
    }
    QToolBar *first, *second;
    QDockWidget *panel;
};

// Records each save and load call with its object name and the key passed in, so the walk order
// can be compared.
struct Persistent : QWidget, ILayoutPersistent {
    explicit Persistent(QWidget *parent, QStringList *log) : QWidget(parent), log(log) {}
    void saveLayout(RegistryStore &, const QString &parentKey) override
    {
        *log << QStringLiteral("save ") + objectName() + QLatin1Char(' ') + parentKey;
    }
    void loadLayout(RegistryStore &, const QString &parentKey) override
    {
        *log << QStringLiteral("load ") + objectName() + QLatin1Char(' ') + parentKey;
    }
    QStringList *log;
};

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void init() { RegistryStore().deleteKey(QStringLiteral("\\Software\\Veltar\\Forms\\Test")); }

    void formPositionRoundTrip()
    {
        QWidget form;
        form.move(33, 44);
        form.resize(321, 234);
        RegistryStore store;
        // The values are read back into a different widget, so they must come from the store
        // rather than from the source widget.
        SaveFormPosition(store, &form, key);
        QWidget other;
        LoadFormPosition(store, &other, key);
        QCOMPARE(other.pos(), QPoint(33, 44));
        QCOMPARE(other.size(), QSize(321, 234));
        QVERIFY(store.openKey(key, false));
        // The plain window stores State 0, and the key ends up with exactly five values.
        QCOMPARE(store.readInteger(QStringLiteral("State")), 0);
        QCOMPARE(store.valueNames().size(), 5);
    }

    void missingKeySkippedMissingValueRaises()
    {
        RegistryStore store;
        QWidget form;
        form.resize(100, 100);
        // With no key at all, the load is skipped and the size stays 100 by 100.
        LoadFormPosition(store, &form, key);
        QCOMPARE(form.size(), QSize(100, 100));
        // A key that holds only Left is incomplete, and loading it throws RegistryError instead of
        // falling back to defaults.
        store.openKey(key, true);
        store.writeInteger(QStringLiteral("Left"), 1);
        store.closeKey();
        QVERIFY_THROWS_EXCEPTION(RegistryError, LoadFormPosition(store, &form, key));
    }

    void toolbarValuesAndVisibility()
    {
        RegistryStore store;
        {
            Form form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // Hidden after it was shown, so second is saved as not visible while first is saved as
            // visible.
            form.second->hide();
            SaveDockLayout(store, &form, key);
        }
        QVERIFY(store.openKey(key + "\\first", false));
        for (const char *name : {"Height", "Width", "Visible", "Left", "Top", "DockPos", "DockRow",
                                 "Floating", "DockName"})
            QVERIFY2(store.valueExists(QLatin1String(name)), name);
        // DockedWidth belongs to dock widgets only, so a toolbar's key lacks it.
        QVERIFY(!store.valueExists(QStringLiteral("DockedWidth")));
        // A toolbar in the default top area is saved with dock name DockTop, and the left dock
        // widget is saved with DockLeft.
        QCOMPARE(store.readString(QStringLiteral("DockName")), QStringLiteral("DockTop"));
        QVERIFY(store.readBool(QStringLiteral("Visible")));
        QVERIFY(store.openKey(key + "\\panel", false));
        for (const char *name : {"DockedWidth", "DockedHeight", "SplitWidth", "SplitHeight"})
            QVERIFY2(store.valueExists(QLatin1String(name)), name);
        QCOMPARE(store.readString(QStringLiteral("DockName")), QStringLiteral("DockLeft"));
        store.closeKey();

        // A fresh window takes the saved state, so the toolbar hidden before saving is hidden
        // again.
        Form next;
        LoadDockLayout(store, &next, key);
        QVERIFY(!next.first->isHidden());
        QVERIFY(next.second->isHidden());
    }

    void disabledToolbarStaysHidden()
    {
        RegistryStore store;
        {
            Form form;
            SaveDockLayout(store, &form, key);
        }
        Form next;
        // Disabled before loading, so it stays hidden even though it was saved as visible.
        next.first->setEnabled(false);
        LoadDockLayout(store, &next, key);
        QVERIFY(next.first->isHidden());
        QVERIFY(!next.second->isHidden());
    }

    void dockAreaAndRowsRestored()
    {
        RegistryStore store;
        {
            Form form;
            // The break starts a new toolbar line, so second is saved with DockRow 1.
            form.addToolBarBreak();
            form.addToolBar(Qt::TopToolBarArea, form.second); // second line
            form.addDockWidget(Qt::RightDockWidgetArea, form.panel);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            SaveDockLayout(store, &form, key);
        }
        store.openKey(key + "\\second", false);
        QCOMPARE(store.readInteger(QStringLiteral("DockRow")), 1);
        store.closeKey();
        Form next;
        LoadDockLayout(store, &next, key);
        // Shown so the toolbars get real geometry; second must then sit lower than first.
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QCOMPARE(next.dockWidgetArea(next.panel), Qt::RightDockWidgetArea);
        QVERIFY(next.toolBarBreak(next.second));
        QVERIFY(next.second->y() > next.first->y());
    }

    void controlLayoutsWalkChildren()
    {
        QStringList log;
        QWidget root;
        auto *a = new Persistent(&root, &log);
        a->setObjectName(QStringLiteral("a"));
        auto *box = new QWidget(&root);
        // b sits inside a plain QWidget, so the walk must descend through children that do not
        // implement the interface.
        auto *b = new Persistent(box, &log);
        b->setObjectName(QStringLiteral("b"));
        RegistryStore store;
        SaveControlLayouts(store, &root, QStringLiteral("K"));
        LoadControlLayouts(store, &root, QStringLiteral("K"));
        // Saving visits a before b and loading visits them in reverse. Both calls pass the same
        // parent key K.
        QCOMPARE(log, (QStringList{"save a K", "save b K", "load b K", "load a K"}));
    }
};
LUMBREL_TEST(TestLayout)
#include "tst_layout.moc"
