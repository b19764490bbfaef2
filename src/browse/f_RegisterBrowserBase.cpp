/*
 * A main-window register browser: a TRegisterQuery feeds a DatasetModel, which a subclass-supplied
 * IBrowseGrid displays. Filter, quick filter, notes, images and quick-info dock panels, tool bars,
 * menus and a status bar surround it. The constructor only builds widgets and wires actions. A
 * subclass must then call AssignGrid and Initialize; Initialize opens the register or prepares the
 * query, makes the edit-form generator and switches UpdateActions on. Rows are first read in
 * showEvent, and settings are loaded on first show and again on every reparenting. SetMode chooses
 * among modes 0 to 3, which decide the OK/Cancel panel, the status bar and how the current row is
 * recorded. Row changes refresh the quick info at once and the attachment panels after a 100 ms
 * single-shot delay.
 */
#include "f_RegisterBrowserBase.h"

#include "attach/f_Images.h"
#include "attach/f_Notes.h"
#include "edit/EditFormGenerator.h"
#include "f_Designer.h"
#include "f_Panels.h"
#include "f_QuickInfo.h"
#include "f_color_legenda.h"
#include "filter/fr_LinkFilterEditor.h"
#include "filter/fr_QuickLinkFilter.h"
#include "meta/MetaColumn.h"
#include "meta/MetaTable.h"
#include "output/GridExport.h"
#include "platform/db/BackgroundRead.h"
#include "platform/db/DbError.h"
#include "platform/messages/Messages.h"
#include "platform/ui/ActionCategory.h"
#include "platform/ui/DialogRunner.h"
#include "register/RegisterQuery.h"
#include "rights/ActionObjectLinker.h"
#include "rights/ActionReadOnly.h"
#include "rights/RightConstraints.h"
#include "shell/ConnectInfo.h"
#include "shell/dm_main.h"
#include "widgets/DatasetModel.h"
#include "widgets/GridBehaviour.h"
#include "widgets/RecordCard.h"
#include "widgets/SearchNotice.h"

#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Each dock starts with a placeholder widget. Callers that give it real content delete the
// placeholder and set their own.
QDockWidget *dockPanel(QMainWindow *form, const char *name, const QString &title,
                       Qt::DockWidgetArea area)
{
    auto *dock = new QDockWidget(title, form);
    dock->setObjectName(QLatin1String(name));
    dock->setWidget(new QWidget(dock));
    form->addDockWidget(area, dock);
    return dock;
}

// Tool bars may be moved to any edge of the window but never float as windows of their own.
QToolBar *fixedBar(QMainWindow *form, const char *name, const QString &title)
{
    auto *bar = new QToolBar(title, form);
    bar->setObjectName(QLatin1String(name));
    bar->setFloatable(false);
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea | Qt::LeftToolBarArea |
                         Qt::RightToolBarArea);
    form->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

} // namespace

TFormRegisterBrowserBase::TFormRegisterBrowserBase(QWidget *parent)
    : QMainWindow(parent), RegisterQuery(std::make_unique<TRegisterQuery>())
{
    setWindowTitle(QStringLiteral("Журнал"));
    resize(790, 618);
    RegisterQuery->SetLoading(true); // nothing to reload before a register is named
    RegisterQuery->SetSelectAll(true);
    RegisterQuery->SetLoading(false);
    RegisterQuery->RegisterOptions = TRegisterQuery::roBuildGrid |
                                     TRegisterQuery::roShowQuickFilter |
                                     TRegisterQuery::roRefreshSQL | TRegisterQuery::roFilterTree;
    m_dataset = new widgets::DatasetModel(this);
    m_dataset->setObjectName(QStringLiteral("dsRegister"));
    // The order matters: bars and menus add actions made in buildActions, and wireActions connects
    // widgets created in buildBars and buildDocks, such as edSearch, Filter, FrameQuickLinkFilter
    // and frmQuickInfo.
    buildActions();
    buildBars();
    buildDocks();
    buildMenus();
    wireActions();
    AOLinker = new TActionObjectLinker(this);
}

TFormRegisterBrowserBase::~TFormRegisterBrowserBase()
{
    // Teardown order: the quick info stops following the grid and dataset, the edit form and
    // generator go, then the filter frames, and finally the grid and dataset let go of the query.
    // All of this runs in the destructor body, before the RegisterQuery member itself is
    // destroyed.
    frmQuickInfo->Attach(nullptr, nullptr);
    m_editForm.reset();
    m_generator.reset();
    // Both hold the register's meta objects, which go with RegisterQuery.
    delete FrameQuickLinkFilter;
    delete Filter;
    if (m_grid)
        m_grid->setDataset(nullptr);
    m_dataset->setQuery(nullptr);
}

// Actions with keys are added to the window, so their shortcuts work anywhere inside it, and
// WidgetWithChildrenShortcut keeps them from firing in other windows. Actions without keys are
// reached only through menus and bars. A non-empty category is attached through setActionCategory.
QAction *TFormRegisterBrowserBase::makeAction(const char *name, const QString &caption,
                                              const QKeySequence &keys, const QString &category)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Menus are where a user learns the keys.
        action->setShortcutVisibleInContextMenu(true);
        addAction(action);
    }
    if (!category.isEmpty())
        setActionCategory(action, category);
    return action;
}

void TFormRegisterBrowserBase::buildActions()
{
    const QString data = QStringLiteral("Data");
    actRefresh = makeAction("actRefresh", QStringLiteral("Обновить"), Qt::Key_F5);
    actAdd = makeAction("actAdd", QStringLiteral("Добавить"), Qt::CTRL | Qt::Key_Insert, data);
    actEdit = makeAction("actEdit", QStringLiteral("Изменить"), Qt::CTRL | Qt::Key_Return, data);
    actDel = makeAction("actDel", QStringLiteral("Удалить"), Qt::CTRL | Qt::Key_Delete, data);
    actExtEdit = makeAction("actExtEdit", QStringLiteral("Дополнительные параметры"), {}, data);
    actHistory = makeAction("actHistory", QStringLiteral("История"), Qt::CTRL | Qt::Key_H, data);
    actSelectAll = makeAction("actSelectAll", QStringLiteral("Выделить все"), Qt::CTRL | Qt::Key_A);
    actChangeLink = makeAction("actChangeLink", QStringLiteral("Сменить"), {}, data);
    actCopy = makeAction("actCopy", QStringLiteral("Копировать"), Qt::CTRL | Qt::Key_C);
    actFind = makeAction("actFind", QStringLiteral("Найти"));
    actFindNext = makeAction("actFindNext", QStringLiteral("Найти далее"), Qt::Key_F3);
    actShow = makeAction("actShow", QStringLiteral("Поиск..."), Qt::CTRL | Qt::Key_F);
    actHide = makeAction("actHide", QStringLiteral("Скрыть"), Qt::ALT | Qt::Key_F);
    actByColumn = makeAction("actByColumn", QStringLiteral("По колонке"));
    actReverse = makeAction("actReverse", QStringLiteral("Искать вверх"));
    actBestFit = makeAction("actBestFit", QStringLiteral("Колонки по ширине"));
    actFitInTree = makeAction("actFitInTree", QStringLiteral("Колонки в таблицу"));
    actTreeAutoHeight = makeAction("actTreeAutoHeight", QStringLiteral("Авто высота строк"),
                                   Qt::CTRL | Qt::ALT | Qt::Key_T);
    actQuickInfoAutoHeight =
        makeAction("actQuickInfoAutoHeight", QStringLiteral("Авто высота информации"),
                   Qt::CTRL | Qt::ALT | Qt::Key_I);
    actDesign = makeAction("actDesign", QStringLiteral("Настройка..."), Qt::CTRL | Qt::Key_D);
    actDesignPanels = makeAction("actDesignPanels", QStringLiteral("Панели..."));
    actLegend = makeAction("actLegend", QStringLiteral("Легенда..."));
    actSaveToReg = makeAction("actSaveToReg", QStringLiteral("Сохранить"), Qt::ALT | Qt::Key_S);
    actLoadFromReg = makeAction("actLoadFromReg", QStringLiteral("Загрузить"), Qt::ALT | Qt::Key_L);
    actToExcel = makeAction("actToExcel", QStringLiteral("Экспорт в Excel"));
    actToExcelAs = makeAction("actToExcelAs", QStringLiteral("Сохранить как..."));
    actToWord = makeAction("actToWord", QStringLiteral("Экспорт в Word..."));
    actGraphByGrid = makeAction("actGraphByGrid", QStringLiteral("График"), Qt::CTRL | Qt::Key_G);
    actCalc = makeAction("actCalc", QStringLiteral("Калькулятор"));
    actFavorites = makeAction("actFavorites", QStringLiteral("Избранное"));
    actWithChildren = makeAction("actWithChildren", QStringLiteral("Показывать подуровни"));
    actMoveToQuickFilter = makeAction("actMoveToQuickFilter", QStringLiteral("В быстрый фильтр"),
                                      Qt::CTRL | Qt::Key_Q);
    actClearFilter = makeAction("actClearFilter", QStringLiteral("Очистить фильтр"), Qt::Key_F8);
    actIncludeDeleted = makeAction("actIncludeDeleted", QStringLiteral("Показать удалённые"),
                                   Qt::CTRL | Qt::ALT | Qt::Key_D);
    actShowID =
        makeAction("actShowID", QStringLiteral("actShowID"), Qt::SHIFT | Qt::CTRL | Qt::Key_I);
    actSumGrid = makeAction("actSumGrid", QStringLiteral("Сумма"));
    actAvgGrid = makeAction("actAvgGrid", QStringLiteral("Среднее"));
    actMaxGrid = makeAction("actMaxGrid", QStringLiteral("Максимум"));
    actMinGrid = makeAction("actMinGrid", QStringLiteral("Минимум"));
    actCountGrid = makeAction("actCountGrid", QStringLiteral("Количество"));
    actNoneGrid = makeAction("actNoneGrid", QStringLiteral("Нет"));
    actOK = makeAction("actOK", QStringLiteral("ОК"));
    actCancel = makeAction("actCancel", QStringLiteral("Отмена"));

    // These toggles carry a state that UpdateActions or the handlers read back from the grid,
    // filter or card.
    for (QAction *toggle : {actByColumn, actReverse, actFitInTree, actTreeAutoHeight,
                            actQuickInfoAutoHeight, actWithChildren, actIncludeDeleted})
        toggle->setCheckable(true);
    // The footer functions are checkable so that pmFooter can mark the summary type that is
    // active.
    for (QAction *footer :
         {actSumGrid, actAvgGrid, actMaxGrid, actMinGrid, actCountGrid, actNoneGrid})
        footer->setCheckable(true);
    // actChangeLink becomes visible only through SetMode, and actLegend only through AddLegend.
    // actToWord and actCalc stay hidden here.
    actChangeLink->setVisible(false);
    actLegend->setVisible(false);
    actToWord->setVisible(false);
    actCalc->setVisible(false);
    actToWord->setEnabled(false);
    // UpdateActions enables this later when HasNumericData reports true.
    actGraphByGrid->setEnabled(false);
}

void TFormRegisterBrowserBase::buildBars()
{
    tbxTool = fixedBar(this, "tbxTool", QStringLiteral("Главная панель"));
    tbxTool->addActions({actRefresh, actAdd, actEdit, actDel});
    tbxTool->addSeparator();
    tbxTool->addActions({actDesignPanels, actLegend});
    tbxTool->addSeparator();
    tbxTool->addActions({actToExcel, actGraphByGrid, actCalc});
    AddSaveAsMenu(tbxTool, actToExcel, actToExcelAs);
    tbxTool->addSeparator();
    tbxTool->addActions({actBestFit, actFitInTree});
    tbxTool->addSeparator();
    tbxTool->addActions({actDesign, actSaveToReg, actLoadFromReg});
    // The action is kept visible, so its Alt+L shortcut, registered on the window by makeAction,
    // stays active while only its tool button is hidden.
    actLoadFromReg->setVisible(true);
    tbxTool->widgetForAction(actLoadFromReg)->hide();

    tbxSearch = fixedBar(this, "tbxSearch", QStringLiteral("Панель поиска"));
    edSearch = new QLineEdit(tbxSearch);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setFixedWidth(100);
    tbxSearch->addWidget(edSearch);
    tbxSearch->addActions({actFind, actFindNext});
    tbxSearch->addSeparator();
    tbxSearch->addActions({actByColumn, actReverse});
    SearchResult = new widgets::SearchNotice(edSearch, tbxSearch);
    // A row of its own: beside the tool bar it was squeezed to the text box alone.
    insertToolBarBreak(tbxSearch);
    // The search bar stays hidden until actShow shows it and actHide hides it again.
    tbxSearch->hide();

    tbxFavorites = fixedBar(this, "tbxFavorites", QStringLiteral("Избранное"));
    // The button is a separate action whose trigger is forwarded to actFavorites. Its caption is a
    // copy of that action's text taken now.
    tbiFavorites = tbxFavorites->addAction(actFavorites->text());
    tbiFavorites->setObjectName(QStringLiteral("tbiFavorites"));
    connect(tbiFavorites, &QAction::triggered, actFavorites, &QAction::trigger);

    auto *bar = statusBar();
    bar->setObjectName(QStringLiteral("sbRegister"));
    // Five labels: label 0 stretches on the left, and labels 1 to 4 are permanent on the right.
    // UpdateStatusBar fills 2 with the sum (drawn blue), 3 with the row count and 4 with the user,
    // and keeps 1 empty.
    for (int i = 0; i < 5; ++i) {
        sbPanels[i] = new QLabel(bar);
        sbPanels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        if (i == 0)
            bar->addWidget(sbPanels[i], 1);
        else
            bar->addPermanentWidget(sbPanels[i]);
    }
    sbPanels[2]->setStyleSheet(QStringLiteral("color: blue"));
}

void TFormRegisterBrowserBase::buildDocks()
{
    panMain = new QWidget(this);
    panMain->setObjectName(QStringLiteral("panMain"));
    auto *main = new QVBoxLayout(panMain);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    panGrid = new QWidget(panMain);
    panGrid->setObjectName(QStringLiteral("panGrid"));
    auto *grid = new QVBoxLayout(panGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    main->addWidget(panGrid, 1);

    panBottom = new QWidget(panMain);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    auto *buttons = new QHBoxLayout(panBottom);
    buttons->addStretch();
    btnOK = new QPushButton(actOK->text(), panBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(actCancel->text(), panBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    // Clicks are forwarded to the actions, so the CanConfirm check in the actOK handler applies to
    // the button as well.
    connect(btnOK, &QPushButton::clicked, actOK, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    // Only OK follows its action's enabled state; Cancel is never disabled here.
    connect(actOK, &QAction::enabledChanged, btnOK, &QWidget::setEnabled);
    main->addWidget(panBottom);
    // UpdateBottomPanel shows this panel only in modes 1 and 2, and only while the browser is a
    // window of its own.
    panBottom->hide();
    setCentralWidget(panMain);

    panFilter = dockPanel(this, "panFilter", QStringLiteral("Фильтр"), Qt::TopDockWidgetArea);
    Filter = new TFormFilter(panFilter);
    // The placeholder from dockPanel is deleted first, because setWidget does not delete a dock's
    // previous widget.
    delete panFilter->widget();
    panFilter->setWidget(Filter);
    // Every filter change restarts this single-shot timer, so a burst of edits within 100 ms leads
    // to a single OnFilterTimer call.
    tmrFilter = new QTimer(this);
    tmrFilter->setSingleShot(true);
    tmrFilter->setInterval(100);
    panQuickFilter =
        dockPanel(this, "panQuickFilter", QStringLiteral("Быстрый фильтр"), Qt::LeftDockWidgetArea);
    FrameQuickLinkFilter = new TFrameQuickLinkFilter(panQuickFilter);
    FrameQuickLinkFilter->setObjectName(QStringLiteral("FrameQuickLinkFilter"));
    delete panQuickFilter->widget();
    panQuickFilter->setWidget(FrameQuickLinkFilter);
    panQuickFilter->hide();
    // A disabled dock is left out of the Panels dialog, because dockablePanels collects only
    // enabled docks.
    panQuickFilter->setEnabled(false);
    panNotes = dockPanel(this, "panNotes", QStringLiteral("Примечания"), Qt::RightDockWidgetArea);
    panImages =
        dockPanel(this, "panImages", QStringLiteral("Изображения"), Qt::RightDockWidgetArea);
    panQuickInfo =
        dockPanel(this, "panQuickInfo", QStringLiteral("Информация"), Qt::RightDockWidgetArea);
    frmQuickInfo = new TFormQuickInfo(panQuickInfo);
    frmQuickInfo->setObjectName(QStringLiteral("frmQuickInfo"));
    insQuickInfo = frmQuickInfo->insQuickInfo;
    panQuickInfo->setWidget(frmQuickInfo);
    // The side panels start hidden at a width of 216. Notes and images get their real content only
    // the first time they are shown.
    for (QDockWidget *side : {panNotes, panImages, panQuickInfo}) {
        side->hide();
        resizeDocks({side}, {216}, Qt::Horizontal);
    }
    resizeDocks({panFilter}, {156}, Qt::Vertical);
    // The timer coalesces row changes: every restart postpones UpdateAttachments until 100 ms
    // after the last one.
    TimerDelayedAfterScroll = new QTimer(this);
    TimerDelayedAfterScroll->setObjectName(QStringLiteral("TimerDelayedAfterScroll"));
    TimerDelayedAfterScroll->setSingleShot(true);
    TimerDelayedAfterScroll->setInterval(100);
    connect(TimerDelayedAfterScroll, &QTimer::timeout, this,
            &TFormRegisterBrowserBase::UpdateAttachments);
    // A hidden tab hides the panels too; only a panel's own state counts.
    connect(panImages, &QDockWidget::visibilityChanged, this,
            [this] { panImagesVisibleChanged(!panImages->isHidden()); });
    connect(panNotes, &QDockWidget::visibilityChanged, this,
            [this] { panNotesVisibleChanged(!panNotes->isHidden()); });
    // The quick info is refreshed on becoming visible, because afterRowChange updates it only
    // while it is visible and may have skipped rows in the meantime.
    connect(panQuickInfo, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            updateQuickInfo();
    });
}

void TFormRegisterBrowserBase::buildMenus()
{
    pmRegister = new QMenu(this);
    pmRegister->setObjectName(QStringLiteral("pmRegister"));
    pmRegister->addActions({actAdd, actEdit, actExtEdit, actDel, actSelectAll});
    pmRegister->addSeparator();
    // The submenu is filled by RegisterLoaded each time the register loads.
    tbiChangeLink = new QMenu(actChangeLink->text(), pmRegister);
    tbiChangeLink->setObjectName(QStringLiteral("tbiChangeLink"));
    actChangeLink->setMenu(tbiChangeLink);
    pmRegister->addAction(actChangeLink);
    pmRegister->addSeparator();
    pmRegister->addAction(actHistory);
    pmRegister->addSeparator();
    tbiTable = pmRegister->addMenu(QStringLiteral("Таблица"));
    tbiTable->setObjectName(QStringLiteral("tbiTable"));
    tbiTable->addActions({actFitInTree, actBestFit});
    tbiTable->addSeparator();
    tbiTable->addActions({actTreeAutoHeight, actQuickInfoAutoHeight});
    tbiTable->addSeparator();
    tbiTable->addActions({actLegend, actDesign});
    pmRegister->addSeparator();
    pmRegister->addActions({actDesignPanels, actShow, actToExcel, actToExcelAs, actToWord});
    pmRegister->addSeparator();
    pmRegister->addActions({actClearFilter, actIncludeDeleted});

    pmFooter = new QMenu(this);
    pmFooter->setObjectName(QStringLiteral("pmFooter"));
    pmFooter->addActions(
        {actSumGrid, actAvgGrid, actMaxGrid, actMinGrid, actCountGrid, actNoneGrid});
    // Recomputed every time the menu opens. Sum, average, maximum and minimum need a numeric
    // column inside the dataset's range, while count and none are always allowed. The check mark
    // follows the group summary when the menu was opened for a group footer, and the grid footer
    // otherwise.
    connect(pmFooter, &QMenu::aboutToShow, this, [this] {
        const int column = footerColumn();
        const bool numeric =
            column >= 0 && column < m_dataset->columnCount() && m_dataset->isNumeric(column);
        for (QAction *a : {actSumGrid, actAvgGrid, actMaxGrid, actMinGrid})
            a->setEnabled(numeric);
        const auto type = column < 0                 ? widgets::SummaryType::None
                          : m_footerGroupColumn >= 0 ? m_grid->groupSummary(column)
                                                     : m_grid->footerSummary(column);
        // The array is indexed by int(type), so each action's position is the SummaryType value it
        // stands for: index 0 is checked for None, 1 for Sum, 2 for Min, 3 for Max, 4 for Count
        // and 5 for Average.
        QAction *byType[] = {actNoneGrid, actSumGrid,   actMinGrid,
                             actMaxGrid,  actCountGrid, actAvgGrid};
        for (int i = 0; i < 6; ++i)
            byType[i]->setChecked(int(type) == i);
    });

    pmActions = new QMenu(this);
    pmActions->setObjectName(QStringLiteral("pmActions"));
    pmActions->addActions({actAdd, actEdit, actDel});
    pmActions->addSeparator();
    pmActions->addAction(actRefresh);
    // Deleted rows can be brought back only when they can be seen.
    pmActions->addSeparator();
    pmActions->addAction(actIncludeDeleted);
}

void TFormRegisterBrowserBase::wireActions()
{
    connect(actRefresh, &QAction::triggered, this, &TFormRegisterBrowserBase::Refresh);
    connect(actAdd, &QAction::triggered, this, &TFormRegisterBrowserBase::AddRecord);
    connect(actEdit, &QAction::triggered, this, &TFormRegisterBrowserBase::EditRecord);
    connect(actDel, &QAction::triggered, this, &TFormRegisterBrowserBase::DeleteRecord);
    connect(actSelectAll, &QAction::triggered, this, &TFormRegisterBrowserBase::SelectAll);
    connect(actHistory, &QAction::triggered, this, &TFormRegisterBrowserBase::ShowHistory);
    connect(actShowID, &QAction::triggered, this, &TFormRegisterBrowserBase::ShowIdColumn);
    connect(actCalc, &QAction::triggered, this, &TFormRegisterBrowserBase::RunCalculator);
    connect(actToWord, &QAction::triggered, this, &TFormRegisterBrowserBase::ExportToWord);
    connect(actGraphByGrid, &QAction::triggered, this, &TFormRegisterBrowserBase::ShowGraph);
    // The flag chooses plain export or the save-as variant.
    connect(actToExcel, &QAction::triggered, this, [this] { ExportToExcel(false); });
    connect(actToExcelAs, &QAction::triggered, this, [this] { ExportToExcel(true); });
    connect(actCopy, &QAction::triggered, this, [this] {
        if (m_grid)
            m_grid->copySelection();
    });
    // The find action and Return in the box search from the start, while F3 continues from the
    // last hit.
    connect(actFind, &QAction::triggered, this, [this] { Find(true); });
    connect(actFindNext, &QAction::triggered, this, [this] { Find(false); });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { Find(true); });
    connect(actShow, &QAction::triggered, this, [this] {
        tbxSearch->show();
        edSearch->setFocus();
    });
    connect(actHide, &QAction::triggered, tbxSearch, &QWidget::hide);
    connect(actBestFit, &QAction::triggered, this, [this] {
        if (m_grid)
            m_grid->bestFit();
    });
    // triggered carries the new check state. UpdateActions then reads autoWidth back into the
    // check mark and disables best fit while auto width is on.
    connect(actFitInTree, &QAction::triggered, this, [this](bool on) {
        if (m_grid)
            m_grid->setAutoWidth(on);
        UpdateActions();
    });
    connect(actTreeAutoHeight, &QAction::triggered, this, [this](bool on) {
        if (m_grid)
            m_grid->setAutoHeight(on);
    });
    connect(actQuickInfoAutoHeight, &QAction::triggered, frmQuickInfo,
            &TFormQuickInfo::SetAutoHeight);
    connect(actDesignPanels, &QAction::triggered, this, &TFormRegisterBrowserBase::DesignPanels);
    connect(actDesign, &QAction::triggered, this, &TFormRegisterBrowserBase::DesignColumns);
    connect(actLegend, &QAction::triggered, this, &TFormRegisterBrowserBase::ShowLegend);
    connect(actFavorites, &QAction::triggered, this, &TFormRegisterBrowserBase::ChooseFavorites);
    connect(actSaveToReg, &QAction::triggered, this, &TFormRegisterBrowserBase::SaveSettings);
    connect(actLoadFromReg, &QAction::triggered, this, &TFormRegisterBrowserBase::LoadSettings);
    // The flag goes into the filter before the refresh, so the query that is re-read includes or
    // leaves out deleted rows.
    connect(actIncludeDeleted, &QAction::triggered, this, [this](bool on) {
        Filter->SetIncludeDeleted(on);
        Refresh();
    });
    connect(actClearFilter, &QAction::triggered, this, [this] {
        Filter->ClearFilter();
        Refresh();
    });
    connect(actExtEdit, &QAction::triggered, this, &TFormRegisterBrowserBase::EditExtended);
    // A hidden tab hides the panel too; only the panel's own state counts.
    connect(panQuickFilter, &QDockWidget::visibilityChanged, this,
            [this] { panQuickFilterVisibleChanged(!panQuickFilter->isHidden()); });
    connect(actMoveToQuickFilter, &QAction::triggered, this,
            &TFormRegisterBrowserBase::MoveToQuickFilter);
    // toggled is used rather than triggered, so programmatic setChecked calls, such as the one in
    // the grouping subclass constructor, reach the quick filter as well.
    connect(actWithChildren, &QAction::toggled, FrameQuickLinkFilter,
            &TFrameQuickLinkFilter::SetWithChildren);
    // Quick filter edits cause a refresh only while quickFilterShown reports true.
    connect(FrameQuickLinkFilter, &TFrameFilterEditor::changed, this, [this] {
        if (quickFilterShown())
            Refresh();
    });
    // qOverload<> selects the argument-less start, which restarts the timer with its 100 ms
    // interval.
    connect(Filter, &TFormFilter::filterChanged, tmrFilter, qOverload<>(&QTimer::start));
    connect(tmrFilter, &QTimer::timeout, this, &TFormRegisterBrowserBase::OnFilterTimer);
    const std::pair<QAction *, widgets::SummaryType> footers[] = {
        {actSumGrid, widgets::SummaryType::Sum},     {actAvgGrid, widgets::SummaryType::Average},
        {actMaxGrid, widgets::SummaryType::Max},     {actMinGrid, widgets::SummaryType::Min},
        {actCountGrid, widgets::SummaryType::Count}, {actNoneGrid, widgets::SummaryType::None}};
    // type = type is an init capture, needed because a structured binding cannot be captured by
    // name before C++20.
    for (const auto &[action, type] : footers)
        connect(action, &QAction::triggered, this,
                [this, type = type] { SetFooterFunction(type); });
    // OK emits accepted only when CanConfirm holds, while Cancel forwards rejected
    // unconditionally.
    connect(actOK, &QAction::triggered, this, [this] {
        if (CanConfirm())
            emit accepted();
    });
    connect(actCancel, &QAction::triggered, this, &TFormRegisterBrowserBase::rejected);
}

void TFormRegisterBrowserBase::Initialize(const QString &localName)
{
    // Called by subclasses after AssignGrid.
    RegisterQuery->SetConnection(ConnectInfo.Connection);
    // The change-link submenu is rebuilt on every register load.
    RegisterQuery->Register().OnLoad = [this](TRegister *) { RegisterLoaded(); };
    m_selectAll = RegisterQuery->SelectAll();
    // A given name opens that register. With no name, PrepareQuery runs on the query as it already
    // stands, with m_selectAll taken from it.
    if (!localName.isEmpty())
        OpenRegister(localName, m_selectAll);
    else
        PrepareQuery();
    // OpenRegister makes the generator but PrepareQuery does not, so one is made here when none
    // exists yet.
    if (!m_generator)
        createGenerator();
    if (!RegisterQuery->isOpen())
        OpenEmpty();
    // Until this flag is set, UpdateActions returns at once, so the many calls fired while
    // building have no effect.
    m_initialized = true;
    UpdateActions();
    AfterCreate();
}

void TFormRegisterBrowserBase::AssignGrid(std::unique_ptr<IBrowseGrid> grid)
{
    m_grid = std::move(grid);
    QWidget *widget = m_grid->widget();
    panGrid->layout()->addWidget(widget);
    // The container gets no menu; each view gets its own custom menu in setUpViews below.
    widget->setContextMenuPolicy(Qt::NoContextMenu);
    // The browser's actions carry the grid's keys; the grid's own shortcuts would be ambiguous.
    for (QObject *child : widget->findChildren<QObject *>())
        if (child->metaObject()->className() == QByteArray("QShortcut"))
            child->setProperty("enabled", false);
    // The dataset is set before Attach, so the quick info computes its rows against a grid already
    // showing this dataset.
    m_grid->setDataset(m_dataset);
    m_grid->setSummaryMenuHandler([this](int column, bool forGroup, const QPoint &pos) {
        ShowFooterMenu(column, forGroup, pos);
    });
    frmQuickInfo->Attach(m_grid.get(), m_dataset);
    // The views of a grid share one selection model, so the current row has one signal.
    connect(m_grid->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { afterRowChange(); });
    // The callback is applied to each view the grid owns.
    m_grid->setUpViews([this](QAbstractItemView *view) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
            const QModelIndex cell = view->indexAt(pos);
            const QPoint global = view->viewport()->mapToGlobal(pos);
            // A group footer's cell gets the footer functions of its group summary.
            if (cell.isValid() &&
                cell.data(widgets::RowKindRole).toInt() == int(widgets::RowKind::GroupFooter)) {
                // The current row is kept but moved to the clicked column, so the view's current
                // cell matches the column the footer menu acts on.
                const QModelIndex current = view->currentIndex();
                if (current.isValid() && current.column() != cell.column())
                    view->setCurrentIndex(current.siblingAtColumn(cell.column()));
                ShowFooterMenu(cell.column(), true, global);
                return;
            }
            // A plain right-click clears both footer columns, so a footer function chosen later
            // falls back to the view's current column.
            m_footerGroupColumn = m_footerMenuColumn = -1;
            pmRegister->popup(global);
        });
        // A double click edits only on a real row and only when actEdit is enabled, which respects
        // mode and read-only rights.
        connect(view, &QAbstractItemView::doubleClicked, this, [this] {
            if (m_grid->currentRow() >= 0 && actEdit->isEnabled())
                actEdit->trigger();
        });
        // Only a header dropped among the headers moves its section; one dropped outside or
        // on the group panel is the grid's business.
        connect(widgets::columnHeaderOf(view), &QHeaderView::sectionMoved, frmQuickInfo,
                &TFormQuickInfo::RebuildRows);
    });
    connect(m_dataset, &widgets::DatasetModel::chosenChanged, this,
            &TFormRegisterBrowserBase::UpdateActions);
    connect(m_dataset, &QAbstractItemModel::modelReset, this, [this] {
        // The grid's selection model is replaced with a new model only; keep listening.
        UpdateActions();
        // After a reset the attachment panels rebind to whatever row is now current, after the
        // usual 100 ms delay.
        TimerDelayedAfterScroll->start();
    });
}

TRegister &TFormRegisterBrowserBase::Register() const
{
    return RegisterQuery->Register();
}

// A reference into the dataset's chosen set, so writes through it change the dataset directly.
TResultIDs &TFormRegisterBrowserBase::Chosen()
{
    return m_dataset->chosen();
}

QString TFormRegisterBrowserBase::mainAlias() const
{
    // Empty when the register has no main table.
    return Register().MainTable ? Register().MainTable->GetAliasSQL() : QString();
}

// SetSelectAll is wrapped in SetLoading, as in the constructor, while the local name is empty, and
// the new name is set only afterwards. BaseSQL is read after the name is set, then the filter and
// quick filter are prepared, and only then is the dataset bound and the generator rebuilt for the
// new main table.
void TFormRegisterBrowserBase::OpenRegister(const QString &localName, bool selectAll)
{
    setWindowTitle(localName);
    RegisterQuery->SetLocalName(QString());
    RegisterQuery->SetLoading(true);
    RegisterQuery->SetSelectAll(selectAll);
    RegisterQuery->SetLoading(false);
    RegisterQuery->SetLocalName(localName);
    BaseSQL = RegisterQuery->sql();
    CreateFilterWindow();
    SetupQuickFilter();
    m_selectAll = selectAll;
    bindDataset();
    createGenerator();
}

void TFormRegisterBrowserBase::createGenerator()
{
    // The old generator always goes. Without a main table no new one is made, and actExtEdit then
    // stays disabled.
    m_generator.reset();
    if (Register().MainTable) {
        m_generator =
            std::make_unique<TEditFormGenerator>(Register().MainTable, RegisterQuery.get());
        m_generator->RegisterModeOption = true;
    }
}

void TFormRegisterBrowserBase::PrepareQuery()
{
    RegisterQuery->LoadRegister();
    BaseSQL = RegisterQuery->sql();
    CreateFilterWindow();
    SetupQuickFilter();
    bindDataset();
}

void TFormRegisterBrowserBase::CreateFilterWindow()
{
    // The callbacks are installed before Prepare, so they are in place while it runs.
    // ConstraintText is computed only afterwards, from the prepared filter and the register's
    // constraints.
    ConstraintText.clear();
    Filter->OnTreeBuilt = [this](TFormFilter *filter) { FilterTreeBuilt(filter); };
    Filter->OnLinkEditorPrepared = [this](TFrameLinkFilterEditor *editor, TMetaTable *table) {
        PrepareLinkEditorSQL(editor, table);
    };
    Filter->OnFilterLoaded = [this](TFormFilter *filter) { FilterLoaded(filter); };
    Filter->Prepare(*RegisterQuery);
    ConstraintText = TBrowserFilter::RightsConstraintText(*Filter, Register().Constraints.get());
}

void TFormRegisterBrowserBase::PrepareLinkEditorSQL(TFrameLinkFilterEditor *editor,
                                                    TMetaTable *table)
{
    // Only a link editor for the _CONFIRMLEVELS register table is narrowed, compared
    // case-insensitively through toUpper. Its list is cut down to rows whose table_id is the id of
    // the linked column's table.
    auto *reg = dynamic_cast<TMetaRegisterTable *>(table);
    if (!editor || !reg || !reg->LinkColumn || !reg->LinkColumn->Table ||
        reg->Name.toUpper() != QLatin1String("_CONFIRMLEVELS"))
        return;
    const QString holder = QString::number(reg->LinkColumn->Table->Id);
    if (!editor->ListSQL.contains(QLatin1String("/*Filter*/")))
        editor->ListSQL += QStringLiteral(" /*Filter*/ where table_id = ") + holder;
    else
        editor->ListSQL += QStringLiteral(" and table_id = ") + holder;
}

void TFormRegisterBrowserBase::bindDataset()
{
    m_dataset->setQuery(RegisterQuery.get());
}

void TFormRegisterBrowserBase::RegisterLoaded()
{
    // clear deletes the items that addAction created on the previous load.
    tbiChangeLink->clear();
    TMetaTable *main = Register().MainTable;
    if (!main)
        return;
    // Only links with a target table and no calculated SQL are offered, and only those
    // OnAddChangeLink does not veto by setting allow to false.
    for (int i = 0; i < main->Links.count(); ++i) {
        TMetaLink *link = main->Links.at(i);
        if (!link->LinkTable || !link->CalcSQL.trimmed().isEmpty())
            continue;
        bool allow = true;
        if (OnAddChangeLink)
            OnAddChangeLink(link, allow);
        if (!allow)
            continue;
        QAction *item = tbiChangeLink->addAction(link->LocalName);
        item->setObjectName(QStringLiteral("tbiSubChangeLink") + QString::number(i));
        item->setData(i);
        // The item keeps the link's index and looks the link up again when triggered. A link list
        // that has since shrunk is caught by the bounds check instead of reaching a dangling
        // pointer.
        connect(item, &QAction::triggered, this, [this, i] {
            TMetaTable *table = Register().MainTable;
            if (table && i < table->Links.count())
                ChangeLink(table->Links.at(i));
        });
    }
}

QString TFormRegisterBrowserBase::ClassName() const
{
    // A non-empty formClass property overrides the meta-object class name.
    const QString formClass = property("formClass").toString();
    return formClass.isEmpty() ? QString::fromLatin1(metaObject()->className()) : formClass;
}

QString TFormRegisterBrowserBase::SettingsKey() const
{
    // The parent's object name is part of the key, so the same register hosted in different
    // parents keeps separate settings.
    const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
    return QStringLiteral("\\Software\\Veltar\\Forms\\Register\\") + Register().Name +
           QLatin1Char('_') + ClassName() + QLatin1Char('_') + parentName;
}

QString TFormRegisterBrowserBase::FavoritesKey() const
{
    // Favorites are kept per local name, independent of class and parent.
    return QStringLiteral("\\Software\\Veltar\\Favorites\\Register\\") + RegisterQuery->LocalName();
}

void TFormRegisterBrowserBase::SetMode(int mode)
{
    // Setting the same mode again does nothing.
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_dataset->setMode(mode);
    // Change link appears only in modes 2 and 3, and only when ChangeLinkAllowed is set. The
    // status bar is shown only in modes 0 and 3.
    actChangeLink->setVisible((mode == 2 || mode == 3) && ChangeLinkAllowed);
    UpdateBottomPanel();
    statusBar()->setVisible(mode == 0 || mode == 3);
    // With rows, focus goes to the first row; in modes 0 and 1 with no focused id yet (-1), that
    // row is recorded as current. Without rows, OpenCurrentOnly runs instead.
    if (m_grid && m_grid->hasRows()) {
        m_grid->focusFirstRow();
        if ((mode == 0 || mode == 1) && Chosen().FocusedId == -1)
            SetCurrentRecord();
    } else {
        OpenCurrentOnly();
    }
    UpdateActions();
}

// A browser docked in a tab is no chooser: OK and Cancel belong to its modal window only.
void TFormRegisterBrowserBase::UpdateBottomPanel()
{
    // isWindow turns false once the browser is docked. event calls this again on every parent
    // change.
    panBottom->setVisible((m_mode == 1 || m_mode == 2) && isWindow());
}

bool TFormRegisterBrowserBase::CanConfirm() const
{
    // Mode 0 never confirms, mode 1 needs a focused id, and modes 2 and 3 always can. Example: in
    // mode 1, FocusedId 57 gives true and -1 gives false.
    return m_mode != 0 && (m_mode != 1 || m_dataset->chosen().FocusedId != -1);
}

void TFormRegisterBrowserBase::SetPrepareLock(bool lock)
{
    // An unchanged lock skips the action update. A changed one reaches ApplyReadOnly through
    // UpdateActions.
    if (lock == m_prepareLock)
        return;
    m_prepareLock = lock;
    UpdateActions();
}

void TFormRegisterBrowserBase::SetCurrentRecord()
{
    // -1 when there is no grid. In mode 1 the id goes through the dataset's setFocusedId;
    // otherwise it is written straight into the chosen set, converted to qint32.
    const qint64 id = m_grid ? m_grid->currentId() : -1;
    if (m_mode == 1)
        m_dataset->setFocusedId(id);
    else
        Chosen().FocusedId = qint32(id);
    UpdateActions();
}

void TFormRegisterBrowserBase::afterRowChange()
{
    // Modes 2 and 3 keep their choice untouched when the row moves, so only the actions are
    // updated.
    if (m_mode != 2 && m_mode != 3)
        SetCurrentRecord();
    else
        UpdateActions();
    if (panQuickInfo->isVisible())
        updateQuickInfo();
    // Scrolling stays smooth: the panels follow once the row has settled.
    TimerDelayedAfterScroll->start();
}

void TFormRegisterBrowserBase::UpdateAttachments()
{
    // Stopped first because this also runs directly, from the panels' first show, and a pending
    // timeout would only repeat the work.
    TimerDelayedAfterScroll->stop();
    TMetaTable *main = Register().MainTable;
    // When nothing is open, there are no rows or no grid, or the current id is negative, both ids
    // become -1 and the panels bind to nothing.
    const bool empty = !isOpenNotEmpty() || !m_grid || m_grid->currentId() < 0;
    const int tableId = main && !empty ? main->Id : -1;
    const int lineId = main && !empty ? int(m_grid->currentId()) : -1;
    // Images are bound only with a main table, while notes are bound even without one, then with
    // -1 ids.
    if (frmImages && main) {
        const TRightConstraints *constraints = Register().Constraints.get();
        // Images are read-only when nothing is bound, while the prepare lock is on, or when the
        // constraints' object level is below 2.
        frmImages->ReadOnly =
            tableId == -1 || m_prepareLock || (constraints && constraints->ObjectLevel < 2);
        frmImages->Bind(tableId, lineId);
    }
    if (frmNotes)
        frmNotes->Bind(tableId, lineId);
}

void TFormRegisterBrowserBase::panImagesVisibleChanged(bool visible)
{
    // Panels are built lazily on their first show. The images form starts read-only and bound to
    // nothing, and UpdateAttachments then binds it to the current row.
    if (!visible || frmImages)
        return;
    frmImages = new TFormImages(panImages);
    frmImages->ReadOnly = true;
    frmImages->Bind(-1, -1);
    delete panImages->widget();
    panImages->setWidget(frmImages);
    UpdateAttachments();
}

void TFormRegisterBrowserBase::panNotesVisibleChanged(bool visible)
{
    if (!visible || frmNotes)
        return;
    // Same lazy creation as the images panel, without the read-only flag.
    frmNotes = new TFormNotes(panNotes);
    frmNotes->Bind(-1, -1);
    delete panNotes->widget();
    panNotes->setWidget(frmNotes);
    UpdateAttachments();
}

void TFormRegisterBrowserBase::updateQuickInfo()
{
    frmQuickInfo->ShowCurrent();
}

bool TFormRegisterBrowserBase::isOpenNotEmpty() const
{
    return RegisterQuery->isOpen() && RegisterQuery->recordCount() > 0;
}

bool TFormRegisterBrowserBase::hasField(const QString &name) const
{
    return RegisterQuery->isOpen() && RegisterQuery->findField(name);
}

bool TFormRegisterBrowserBase::currentDeleted() const
{
    const int row = m_grid ? m_grid->currentRow() : -1;
    // False when there is no grid or no current row.
    return row >= 0 && m_dataset->isDeleted(row);
}

void TFormRegisterBrowserBase::UpdateActions()
{
    if (!m_initialized)
        return;
    // Read-only is cleared first so that ApplyReadOnly at the end can reapply it from the current
    // constraints and lock. Reversing the order would leave actions locked after the lock is
    // lifted.
    SetDataActionsReadOnly(this, false);
    const bool open = RegisterQuery->isOpen();
    const bool notEmpty = isOpenNotEmpty();
    if (m_grid) {
        actFitInTree->setChecked(m_grid->autoWidth());
        actTreeAutoHeight->setChecked(m_grid->autoHeight());
    }
    actBestFit->setEnabled(!actFitInTree->isChecked());
    actQuickInfoAutoHeight->setChecked(frmQuickInfo->AutoHeight());
    actAdd->setEnabled(open);
    // Delete works in modes 2 and 3 even without a current row, while edit always needs a current
    // row.
    const bool onRecord = notEmpty && m_grid && (m_grid->currentRow() >= 0 || m_mode >= 2);
    actEdit->setEnabled(notEmpty && m_grid && m_grid->currentRow() >= 0);
    actExtEdit->setVisible(hasExtendedColumns());
    // Extended editing also needs the query to select all columns and a generator to exist.
    actExtEdit->setEnabled(actEdit->isEnabled() && RegisterQuery->SelectAll() && m_generator);
    actDel->setEnabled(onRecord);
    actHistory->setEnabled(historyAvailable());
    actSelectAll->setVisible(m_mode == 2 || m_mode == 3);
    actOK->setEnabled(m_mode != 0 && CanConfirm());
    // Change link is enabled only while at least one row is chosen.
    actChangeLink->setEnabled(Chosen().GetCount() > 0);
    actToWord->setEnabled(notEmpty);
    actGraphByGrid->setEnabled(HasNumericData());
    const bool gridRows = m_grid && m_grid->hasRows();
    actToExcel->setEnabled(gridRows);
    actToExcelAs->setEnabled(gridRows);
    // For a register with a Del field, the delete action is relabelled to restore while the
    // current row is marked deleted.
    if (notEmpty && hasField(QStringLiteral("Del")))
        actDel->setText(currentDeleted() ? QStringLiteral("Восстановить")
                                         : QStringLiteral("Удалить"));
    UpdateCustomActions();
    ApplyReadOnly();
    UpdateStatusBar();
}

void TFormRegisterBrowserBase::ApplyReadOnly()
{
    const TRightConstraints *constraints = Register().Constraints.get();
    const bool lowLevel = Register().MainTable && constraints && constraints->ObjectLevel < 2;
    if (lowLevel || m_prepareLock)
        SetDataActionsReadOnly(this, true);
}

void TFormRegisterBrowserBase::UpdateStatusBar()
{
    // A hidden status bar is not refreshed. SetMode hides it in modes 1 and 2.
    if (statusBar()->isHidden())
        return;
    sbPanels[4]->setText(QStringLiteral("Пользователь: ") + ConnectInfo.Login);
    const int count = RegisterQuery->isOpen() ? RegisterQuery->recordCount() : 0;
    sbPanels[3]->setText(count > 0 ? QStringLiteral("Строк: ") + QString::number(count)
                                   : QString());
    const double sum = m_grid ? m_grid->rangeSum() : 0;
    // A zero sum, including no grid, leaves the label empty. Otherwise the sum is shown with two
    // decimals in the current locale.
    sbPanels[2]->setText(sum != 0 ? QStringLiteral("Сумма: ") + QLocale().toString(sum, 'f', 2)
                                  : QString());
    sbPanels[1]->clear();
    // Each right-hand label's minimum width is its text width plus 10 pixels, never less than 50.
    // For example, a 120-pixel text gives 130 and an empty label gives 50.
    for (int i = 1; i < 5; ++i)
        sbPanels[i]->setMinimumWidth(
            qMax(sbPanels[i]->fontMetrics().horizontalAdvance(sbPanels[i]->text()) + 10, 50));
}

void TFormRegisterBrowserBase::Find(bool fromStart)
{
    // The search options come from the two check actions. SearchNotice shows the outcome beside
    // the search box.
    if (m_grid)
        SearchResult->showResult(edSearch->text(),
                                 m_grid->find(edSearch->text(), actByColumn->isChecked(),
                                              actReverse->isChecked(), fromStart));
}

int TFormRegisterBrowserBase::footerColumn() const
{
    // The column a right-click menu was opened for wins. Otherwise the view's current column is
    // used, or -1 without a grid.
    if (m_footerMenuColumn >= 0)
        return m_footerMenuColumn;
    return m_grid ? m_grid->view()->currentIndex().column() : -1;
}

void TFormRegisterBrowserBase::ShowFooterMenu(int column, bool forGroup, const QPoint &globalPos)
{
    if (!m_grid || column < 0)
        return;
    // m_footerGroupColumn at -1 means the menu acts on the grid footer; any other value means the
    // group footer summary.
    m_footerGroupColumn = forGroup ? column : -1;
    m_footerMenuColumn = column;
    pmFooter->popup(globalPos);
}

void TFormRegisterBrowserBase::SetFooterFunction(widgets::SummaryType type)
{
    const int column = footerColumn();
    if (!m_grid || column < 0)
        return;
    // The wait cursor covers the grid's recomputation of the summary.
    WaitCursor wait;
    if (m_footerGroupColumn >= 0)
        m_grid->setGroupSummary(column, type);
    else
        m_grid->setFooterSummary(column, type);
    // Cleared so that a menu opened later without a clicked column falls back to the current
    // column.
    m_footerGroupColumn = m_footerMenuColumn = -1;
}

void TFormRegisterBrowserBase::DesignPanels()
{
    // A modal dialog on the stack. Its Cancel restores the panels that were shown when Fill ran.
    TFormPanels panels(this);
    panels.Fill(this);
    runDialog(panels);
}

void TFormRegisterBrowserBase::DesignColumns()
{
    if (!m_grid)
        return;
    TFormDesigner designer(this);
    designer.Load({m_grid->view(), m_grid->header(), m_dataset, m_grid->fixedColumns()});
    runDialog(designer);
    // Once the designer closes, columns may have been moved, hidden or recaptioned, so the range
    // is cleared and the quick info rebuilt.
    m_grid->clearRange();
    frmQuickInfo->RebuildRows();
}

void TFormRegisterBrowserBase::ShowLegend()
{
    TFormLegenda legend(this);
    // OnFillLegend replaces the entries collected by AddLegend rather than adding to them. The
    // dialog is shown only when it ends up with entries.
    if (OnFillLegend)
        OnFillLegend(this, legend);
    else
        FillLegend(legend);
    if (legend.Count() > 0) {
        legend.LayOut();
        runDialog(legend);
    }
}

void TFormRegisterBrowserBase::AddLegend(const QColor &color, const QString &text,
                                         const std::optional<QFont> &font)
{
    m_legend.push_back({color, text, font});
    // The legend action is hidden until the first entry is added.
    actLegend->setVisible(true);
}

void TFormRegisterBrowserBase::FillLegend(TFormLegenda &legend)
{
    for (const LegendEntry &entry : m_legend)
        legend.AddEntry(entry.color, entry.text, entry.font);
}

void TFormRegisterBrowserBase::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
}

void TFormRegisterBrowserBase::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Settings are loaded on the first show after Initialize. The rights links are applied again
    // on every show.
    if (!SettingsLoaded && m_initialized)
        LoadSettings();
    if (dmMain && dmMain->RightChecker)
        ApplyLinks(*dmMain->RightChecker, *AOLinker);
    // Rows are read when the user first sees the browser: a docked tab never opened costs
    // nothing.
    if (m_initialized && !m_rowsAsked)
        Refresh();
}

void TFormRegisterBrowserBase::ShowDataError(const db::DbError &error)
{
    ShowError(error.message());
}

bool TFormRegisterBrowserBase::event(QEvent *event)
{
    // The base handles the event first, so parentWidget and isWindow already reflect the new
    // parent.
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::ParentChange)
        UpdateBottomPanel();
    // The settings key ends with the parent's name: read them again under the new one.
    if (event->type() == QEvent::ParentChange && parentWidget() && m_initialized)
        LoadSettings();
    return result;
}
