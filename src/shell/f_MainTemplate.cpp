/*
 * Builds the tabbed main window, with one form per tab. A fixed toolbar holds a menu bar, and its
 * actions menu is rebuilt from the active form's pmActions menu plus the catalogue-wide actions.
 * OpenTab finds or creates the page for a form class, and TabHidden moves the selection off a
 * hidden tab. Both end in UpdateActionsMenu, and so does every change of the current tab. The
 * active form gets the first chance at a shortcut override; m_pendingAction, m_pendingKey and an
 * application-wide event filter link that override to the key press that follows.
 */
#include "f_MainTemplate.h"
#include "f_About.h"
#include "f_Layout.h"
#include "f_PageControl.h"
#include "f_switch_theme.h"
#include "platform/messages/Messages.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/ThemeSwitcher.h"
#include "rights/ActionObjectLinker.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The name is written in the theme's text colour: a fixed dark one vanished on a dark theme.
QPixmap makerLogo(const QColor &text)
{
    // The pixmap is the same 177x16 as the icon size set on the logo toolbar, so it is shown
    // unscaled. The text box starts at x 18, past the 12-pixel dot, and takes the remaining 159
    // pixels.
    QPixmap logo(177, 16);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x3d, 0x7a, 0xb8));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1, 2, 12, 12));
    painter.setPen(text);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(18, 0, 159, 16), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Pelko Software"));
    return logo;
}

QToolBar *fixedToolBar(QMainWindow *window, const QString &name)
{
    auto *bar = new QToolBar(window);
    bar->setObjectName(name);
    bar->setWindowTitle(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setAllowedAreas(Qt::TopToolBarArea);
    window->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

QAction *namedAction(QObject *owner, const QString &name, const QString &caption)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(name);
    return action;
}

} // namespace

TFormMainTemplate::TFormMainTemplate(QWidget *parent) : QMainWindow(parent)
{
    // A journal needs room: on first start take most of the screen; a saved position wins.
    resize(706, 509);
    // Example: a 1920x1040 available area gives 1536x832, centred in that area; the 706x509 floor
    // only wins on small screens. With no primary screen the plain 706x509 size stays.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(qMax(706, area.width() * 4 / 5), qMax(509, area.height() * 4 / 5));
        move(area.center() - rect().center());
    }

    actAbout = namedAction(this, QStringLiteral("actAbout"), QStringLiteral("О программе..."));
    ActSelectTheme =
        namedAction(this, QStringLiteral("ActSelectTheme"), QStringLiteral("Стиль оформления"));
    actPelko =
        namedAction(this, QStringLiteral("actPelko"), QStringLiteral("Сайт Pelko Software..."));
    connect(actAbout, &QAction::triggered, this, &TFormMainTemplate::about);
    connect(ActSelectTheme, &QAction::triggered, this, &TFormMainTemplate::selectTheme);
    connect(actPelko, &QAction::triggered, this, &TFormMainTemplate::openMakerSite);

    TBXToolBar1 = fixedToolBar(this, QStringLiteral("TBXToolBar1"));
    // The menu bar lives inside the first toolbar, not in QMainWindow's menu slot. Turning off the
    // native menu bar keeps it there on platforms that would otherwise move it to a global menu.
    menuLine = new QMenuBar(TBXToolBar1);
    menuLine->setObjectName(QStringLiteral("menuLine"));
    menuLine->setNativeMenuBar(false);
    TBXToolBar1->addWidget(menuLine);
    tbiActions = menuLine->addMenu(QStringLiteral("Действия"));
    tbiActions->setObjectName(QStringLiteral("tbiActions"));
    TBXOptions = menuLine->addMenu(QStringLiteral("Настройка"));
    TBXOptions->setObjectName(QStringLiteral("TBXOptions"));
    TBXOptions->addAction(ActSelectTheme);
    tbiHelp = menuLine->addMenu(QStringLiteral("Справка"));
    tbiHelp->setObjectName(QStringLiteral("tbiHelp"));
    tbiHelp->addAction(actPelko);
    tbiHelp->addAction(actAbout);

    tbxPelko = fixedToolBar(this, QStringLiteral("tbxPelko"));
    tbxPelko->setIconSize(QSize(177, 16));
    // The logo is painted in the palette's current text colour and repainted on each theme change.
    // Using logoAction as the context ends the connection when the action is destroyed.
    auto *logoAction = tbxPelko->addAction(
        QIcon(makerLogo(QApplication::palette().color(QPalette::WindowText))), actPelko->text());
    connect(&tbxSwitcher(), &ThemeSwitcher::themeChanged, logoAction, [logoAction] {
        logoAction->setIcon(QIcon(makerLogo(QApplication::palette().color(QPalette::WindowText))));
    });
    logoAction->setObjectName(QStringLiteral("tbiPelkoBtn"));
    connect(logoAction, &QAction::triggered, actPelko, &QAction::trigger);
    tbxPelko->hide();

    pcMain = new TPageControl(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pcMain->setTabWidth(200);
    pcMain->setDocumentMode(true);
    setCentralWidget(pcMain);
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { UpdateActionsMenu(); });

    AOLinker = new TActionObjectLinker(this);

    // This runs last, so a saved position and toolbar state override the size and centring chosen
    // above.
    restoreLayout();
}

TFormMainTemplate::~TFormMainTemplate()
{
    // A shortcut override whose key press never came leaves the application-wide filter installed,
    // so it is removed here.
    if (m_pendingAction)
        qApp->removeEventFilter(this);
}

QString TFormMainTemplate::layoutKey()
{
    return QStringLiteral("\\Software\\Veltar\\Forms\\Application\\") +
           QCoreApplication::applicationName();
}

QString TFormMainTemplate::makerSite()
{
    return QStringLiteral("https://veltar.example/");
}

void TFormMainTemplate::restoreLayout()
{
    RegistryStore store;
    LoadDockLayout(store, this, layoutKey());
    LoadFormPosition(store, this, layoutKey() + QStringLiteral("\\MainForm"));
}

// findChild with an empty name and direct children only returns the page's first child widget. The
// page's QVBoxLayout is not a widget, so the form that OpenTab placed there is what comes back.
QWidget *TFormMainTemplate::pageForm(QWidget *page)
{
    if (!page)
        return nullptr;
    return page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

QWidget *TFormMainTemplate::activePage() const
{
    return pcMain->activePage();
}

QWidget *TFormMainTemplate::OpenTab(const QString &formClass, const FormFactory &factory,
                                    const QString &caption)
{
    QWidget *page = nullptr;
    // A form matches when its meta-object inherits formClass or its formClass property equals it.
    // The scan does not stop at the first match.
    for (int i = 0; i < pcMain->count(); ++i) {
        QWidget *form = pageForm(pcMain->widget(i));
        if (form && (form->inherits(formClass.toLatin1().constData()) ||
                     form->property("formClass").toString() == formClass))
            page = pcMain->widget(i);
    }
    if (!page) {
        page = new QWidget(pcMain);
        page->setObjectName(QStringLiteral("tab") + formClass);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        // A journal that fails to build leaves its tab empty, and the user learns why.
        QWidget *form = nullptr;
        try {
            // An empty factory, or one that returns nullptr, also leaves the page empty, and the
            // tab is still added.
            form = factory ? factory() : nullptr;
        } catch (const std::exception &error) {
            ShowError(error);
        }
        if (form) {
            try {
                form->setParent(page); // docked: it reads its settings and rows again
                form->setWindowFlags(Qt::Widget);
                layout->addWidget(form);
                form->show();
            } catch (const std::exception &error) {
                ShowError(error);
            }
        }
        pcMain->addTab(page, caption);
    }
    // The tab may be hidden, so it is shown and made current. UpdateActionsMenu runs explicitly
    // because currentChanged does not fire when the page was already current, for instance a
    // current but hidden tab.
    const int index = pcMain->indexOf(page);
    pcMain->setTabVisible(index, true);
    pcMain->setCurrentIndex(index);
    page->show();
    UpdateActionsMenu();
    return page;
}

// Nothing happens unless the page is in pcMain and its tab really is hidden. Example: with tabs 0
// to 3, tab 0 hidden and current tab 2 now hidden, the scan picks tab 1.
void TFormMainTemplate::TabHidden(QWidget *page)
{
    const int index = pcMain->indexOf(page);
    if (index < 0 || pcMain->isTabVisible(index))
        return;
    if (pcMain->currentIndex() == index) {
        int first = -1;
        for (int i = 0; i < pcMain->count() && first < 0; ++i)
            if (pcMain->isTabVisible(i))
                first = i;
        if (first >= 0)
            pcMain->setCurrentIndex(first);
        else
            page->hide(); // no active page: show nothing
    }
    UpdateActionsMenu();
}

// The previous form menu stops being watched, and the menu is cleared and refilled from the
// pmActions menu found at any depth under the active form. With no active page, whether hidden or
// absent, only the catalogue actions remain.
void TFormMainTemplate::UpdateActionsMenu()
{
    if (m_linkedMenu)
        m_linkedMenu->removeEventFilter(this);
    m_linkedMenu = nullptr;
    tbiActions->clear();
    QWidget *form = pageForm(activePage());
    auto *menu = form ? form->findChild<QMenu *>(QStringLiteral("pmActions")) : nullptr;
    if (menu) {
        // The form's own actions, not copies, so later changes of their state show here too.
        tbiActions->addActions(menu->actions());
        m_linkedMenu = menu;
        menu->installEventFilter(this);
    }
    if (!m_catalogueActions.isEmpty()) {
        if (menu)
            tbiActions->addSeparator();
        tbiActions->addActions(m_catalogueActions);
    }
}

void TFormMainTemplate::AddCatalogueAction(QAction *action)
{
    m_catalogueActions.append(action);
    addAction(action); // its shortcut works whichever tab is active
    UpdateActionsMenu();
}

// This searches the form's own actions and every QAction below it. The first enabled one whose
// shortcut list contains keys wins, so a disabled action leaves the key to the window.
QAction *TFormMainTemplate::formActionFor(const QKeySequence &keys) const
{
    QWidget *form = pageForm(activePage());
    if (!form)
        return nullptr;
    QList<QAction *> actions = form->actions();
    actions += form->findChildren<QAction *>();
    for (QAction *action : std::as_const(actions))
        if (action->isEnabled() && action->shortcuts().contains(keys))
            return action;
    return nullptr;
}

bool TFormMainTemplate::event(QEvent *event)
{
    // Keys are offered to the active tab's form before the window's own actions see them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead of
        // firing a window shortcut. eventFilter then runs the form's action when that press
        // arrives.
        if (QAction *action = formActionFor(QKeySequence(key->keyCombination()))) {
            // The filter is installed only once, even if several overrides come before a press;
            // the last override's action and key are kept.
            if (!m_pendingAction)
                qApp->installEventFilter(this);
            m_pendingAction = action;
            m_pendingKey = key->keyCombination();
            key->accept();
            return true;
        }
    }
    return QMainWindow::event(event);
}

bool TFormMainTemplate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_linkedMenu &&
        (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved)) {
        // Queued, so the rebuild runs after the form's menu has finished changing and not inside
        // its own add or remove call.
        QMetaObject::invokeMethod(this, &TFormMainTemplate::UpdateActionsMenu,
                                  Qt::QueuedConnection);
    } else if (m_pendingAction && event->type() == QEvent::KeyPress) {
        // The key press that follows an override taken for the form runs the form's action.
        auto *key = static_cast<QKeyEvent *>(event);
        QPointer<QAction> action = m_pendingAction;
        const bool match = key->keyCombination() == m_pendingKey;
        // The first key press anywhere ends the wait, matched or not. After an override for
        // Ctrl+F, a press of Ctrl+G removes the filter and goes on untouched.
        m_pendingAction = nullptr;
        qApp->removeEventFilter(this);
        if (match && action) {
            action->trigger();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMainTemplate::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Rights are applied to AOLinker on every show, so a checker set after construction still
    // takes effect.
    if (m_rightChecker)
        ApplyLinks(*m_rightChecker, *AOLinker);
    tbxPelko->show();
}

void TFormMainTemplate::closeEvent(QCloseEvent *event)
{
    RegistryStore store;
    SaveDockLayout(store, this, layoutKey());
    SaveFormPosition(store, this, layoutKey() + QStringLiteral("\\MainForm"));
    QMainWindow::closeEvent(event);
}

void TFormMainTemplate::about()
{
    TFormAbout about(this);
    about.exec();
}

void TFormMainTemplate::selectTheme()
{
    ChooseTheme(tbxSwitcher(), {}, this);
}

void TFormMainTemplate::openMakerSite()
{
    QDesktopServices::openUrl(QUrl(makerSite()));
}
