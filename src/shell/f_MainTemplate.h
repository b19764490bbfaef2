#pragma once
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QMenu;
class QMenuBar;
class QToolBar;
class QAction;
class TPageControl;
class TActionObjectLinker;
class TRightChecker;

// The tabbed main window: every tab holds one form, the "Действия" menu shows the actions
// of the active tab's form, keys go first to that form, and the toolbars and the window
// position are kept between sessions.
class TFormMainTemplate : public QMainWindow {
    Q_OBJECT
public:
    using FormFactory = std::function<QWidget *()>;

    explicit TFormMainTemplate(QWidget *parent = nullptr);
    ~TFormMainTemplate() override;

    // The page holding a form of `formClass` (the last one when several), made active;
    // created with the factory when none exists. A failing factory leaves the page empty.
    QWidget *OpenTab(const QString &formClass, const FormFactory &factory, const QString &caption);
    // Run after a page's tab was hidden.
    void TabHidden(QWidget *page);
    void UpdateActionsMenu();
    // Actions of the whole catalogue, shown in "Действия" below the active form's own.
    void AddCatalogueAction(QAction *action);

    // The form a page holds, or none.
    static QWidget *pageForm(QWidget *page);
    QWidget *activePage() const;

    // Checker applied to AOLinker whenever the window is shown.
    void setRightChecker(TRightChecker *checker) { m_rightChecker = checker; }

    // "\Software\Veltar\Forms\Application\" + the application title.
    static QString layoutKey();
    static QString makerSite();

    QToolBar *TBXToolBar1 = nullptr;
    QToolBar *tbxPelko = nullptr;
    QMenuBar *menuLine = nullptr;
    QMenu *tbiActions = nullptr;
    QMenu *TBXOptions = nullptr;
    QMenu *tbiHelp = nullptr;
    TPageControl *pcMain = nullptr;
    QAction *actAbout = nullptr;
    QAction *ActSelectTheme = nullptr;
    QAction *actPelko = nullptr;
    TActionObjectLinker *AOLinker = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void restoreLayout();
    QAction *formActionFor(const QKeySequence &keys) const;
    void about();
    void selectTheme();
    void openMakerSite();

    TRightChecker *m_rightChecker = nullptr;
    QPointer<QMenu> m_linkedMenu;
    QList<QAction *> m_catalogueActions;
    QPointer<QAction> m_pendingAction;
    QKeyCombination m_pendingKey;
};
