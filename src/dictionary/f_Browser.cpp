/*
 * Shows a TDictionaryQuery's rows in a tree list, with a record card docked beside it and, when it
 * is a chooser, OK and Cancel buttons. OpenDictionary sets the connection, rebuilds the statement
 * from the caption, adds row restrictions, opens the query and builds the grid. Refresh applies
 * the restrictions again and reopens, keeping the shown rows when the server connection drops.
 * UpdateActions recomputes every action's state after focus, choice, reopen or mode changes, and
 * ends by applying the rights lock again. m_mode decides choosing: mode 0 has no OK, mode 1 needs
 * a focused id, and modes 2 and 3 choose rows by check marks.
 */
#include "f_Browser.h"

#include "DictionaryQuery.h"
#include "browse/BrowseGrid.h"
#include "browse/f_Designer.h"
#include "browse/f_Panels.h"
#include "browse/f_QuickInfo.h"
#include "edit/EditFormGenerator.h"
#include "meta/DictionarySql.h"
#include "meta/SqlText.h"
#include "output/GridExport.h"
#include "output/GridPrint.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/ActionCategory.h"
#include "platform/ui/DialogRunner.h"
#include "rights/ActionObjectLinker.h"
#include "rights/ActionReadOnly.h"
#include "shell/dm_main.h"
#include "shell/f_Layout.h"
#include "widgets/DatasetModel.h"
#include "widgets/SearchNotice.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

TFormBrowser::TFormBrowser(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormBrowser"));
    resize(640, 480);
    // The dataset and the actions must exist before CreateLayout, which puts the actions on
    // toolbars and attaches the card to the dataset.
    DictionaryQuery = new TDictionaryQuery(this);
    DictionaryQuery->setObjectName(QStringLiteral("DictionaryQuery"));
    Dataset = new widgets::DatasetModel(this);
    Dataset->setCellStyler(this);
    CreateActions();
    CreateLayout();
    AOLinker = new TActionObjectLinker(this);
}

TFormBrowser::~TFormBrowser()
{
    // The card outlives the grid adapter it reads from.
    frmQuickInfo->Attach(nullptr, nullptr);
    // The card's slots are cut from the tree, so signals sent while the widgets are torn down do
    // not reach the detached card.
    disconnect(tlMain, nullptr, frmQuickInfo, nullptr);
}

QAction *TFormBrowser::MakeAction(const char *name, const QString &category, const QString &caption,
                                  const QKeySequence &shortcut)
{
    // Each action is added to the dialog itself, so its shortcut works anywhere in the dialog and
    // UpdateActions finds it as a direct child. An empty shortcut is left unset.
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    setActionCategory(action, category);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    addAction(action);
    return action;
}

void TFormBrowser::CreateActions()
{
    // Categories group the actions; UpdateActions looks them up by category.
    const QString main = QStringLiteral("Main"), search = QStringLiteral("Search"),
                  data = QStringLiteral("Data"), tree = QStringLiteral("Tree");
    actRefresh = MakeAction("actRefresh", main, QStringLiteral("Обновить"), Qt::Key_F5);
    actFind = MakeAction("actFind", search, QStringLiteral("Найти"));
    actFindNext = MakeAction("actFindNext", search, QStringLiteral("Найти далее"), Qt::Key_F3);
    actShow = MakeAction("actShow", search, QStringLiteral("Поиск..."), Qt::CTRL | Qt::Key_F);
    actHide = MakeAction("actHide", search, QStringLiteral("Скрыть"), Qt::ALT | Qt::Key_F);
    actByColumn = MakeAction("actByColumn", search, QStringLiteral("По колонке"));
    actByColumn->setCheckable(true);
    actReverse = MakeAction("actReverse", search, QStringLiteral("Искать вверх"));
    actReverse->setCheckable(true);
    actAdd = MakeAction("actAdd", data, QStringLiteral("Добавить"), Qt::CTRL | Qt::Key_Insert);
    actAddChild = MakeAction("actAddChild", data, QStringLiteral("Подуровень"));
    actEdit = MakeAction("actEdit", data, QStringLiteral("Изменить"), Qt::CTRL | Qt::Key_Return);
    actDel = MakeAction("actDel", data, QStringLiteral("Удалить"), Qt::CTRL | Qt::Key_Delete);
    actRestore = MakeAction("actRestore", data, QStringLiteral("Восстановить"));
    actShowDeleted = MakeAction("actShowDeleted", main, QStringLiteral("Показывать удалённые"));
    actShowDeleted->setCheckable(true);
    actHistory = MakeAction("actHistory", data, QStringLiteral("История"), Qt::CTRL | Qt::Key_H);
    actCutNodes = MakeAction("actCutNodes", data, QStringLiteral("Вырезать"), Qt::CTRL | Qt::Key_X);
    actPasteNodes =
        MakeAction("actPasteNodes", data, QStringLiteral("Вставить"), Qt::CTRL | Qt::Key_V);
    actPasteToRoot = MakeAction("actPasteToRoot", data, QStringLiteral("Вставить в корень"),
                                Qt::CTRL | Qt::ALT | Qt::Key_V);
    actExtEdit = MakeAction("actExtEdit", data, QStringLiteral("Дополнительные параметры"));
    actToExcel = MakeAction("actToExcel", main, QStringLiteral("Экспорт в Excel"));
    actToExcelAs = MakeAction("actToExcelAs", main, QStringLiteral("Сохранить как..."));
    actDesign = MakeAction("actDesign", main, QStringLiteral("Настройка..."), Qt::CTRL | Qt::Key_D);
    actDesignPanels = MakeAction("actDesignPanels", main, QStringLiteral("Панели..."));
    actLegend = MakeAction("actLegend", main, QStringLiteral("Легенда"));
    actLegend->setVisible(false);
    actSaveToReg =
        MakeAction("actSaveToReg", main, QStringLiteral("Сохранить"), Qt::ALT | Qt::Key_S);
    actLoadFromReg =
        MakeAction("actLoadFromReg", main, QStringLiteral("Загрузить"), Qt::ALT | Qt::Key_L);
    actBestFit = MakeAction("actBestFit", tree, QStringLiteral("Колонки по ширине"));
    actFitInTree = MakeAction("actFitInTree", tree, QStringLiteral("Колонки в дерево"));
    actFitInTree->setCheckable(true);
    // Column fitting starts on, but BuildGrid and UpdateActions set it again from the header's
    // real state.
    actFitInTree->setChecked(true);
    actTreeAutoHeight = MakeAction("actTreeAutoHeight", tree, QStringLiteral("Авто высота строк"),
                                   Qt::CTRL | Qt::ALT | Qt::Key_T);
    actTreeAutoHeight->setCheckable(true);
    actQuickInfoAutoHeight =
        MakeAction("actQuickInfoAutoHeight", tree, QStringLiteral("Авто высота информации"),
                   Qt::CTRL | Qt::ALT | Qt::Key_I);
    actQuickInfoAutoHeight->setCheckable(true);
    actSelectAll =
        MakeAction("actSelectAll", tree, QStringLiteral("Выделить всё"), Qt::CTRL | Qt::Key_A);
    // This action has no caption and no toolbar place, so it is reached through its shortcut.
    actShowID = MakeAction("actShowID", QStringLiteral("System"), QString(),
                           Qt::CTRL | Qt::SHIFT | Qt::Key_I);
    ActPrint = MakeAction("ActPrint", QStringLiteral("Print"), QStringLiteral("Печать"),
                          Qt::CTRL | Qt::Key_P);
    actOK = MakeAction("actOK", QStringLiteral("ModalResult"), QStringLiteral("ОК"));
    actCancel = MakeAction("actCancel", QStringLiteral("ModalResult"), QStringLiteral("Отмена"));

    connect(actRefresh, &QAction::triggered, this, &TFormBrowser::Refresh);
    connect(actShow, &QAction::triggered, this, [this] {
        tbSearch->show();
        edSearch->setFocus();
    });
    connect(actHide, &QAction::triggered, this, [this] { tbSearch->hide(); });
    // Find starts from the top and Find next from the current row; the notice next to the edit box
    // reports the outcome.
    auto find = [this](bool fromStart) {
        SearchResult->showResult(edSearch->text(),
                                 tlMain->find(edSearch->text(), actByColumn->isChecked(),
                                              actReverse->isChecked(), fromStart));
    };
    connect(actFind, &QAction::triggered, this, [find] { find(true); });
    connect(actFindNext, &QAction::triggered, this, [find] { find(false); });
    connect(actAdd, &QAction::triggered, this, &TFormBrowser::Add);
    connect(actAddChild, &QAction::triggered, this, &TFormBrowser::AddChild);
    connect(actEdit, &QAction::triggered, this, &TFormBrowser::Edit);
    connect(actDel, &QAction::triggered, this, &TFormBrowser::Delete);
    connect(actRestore, &QAction::triggered, this, &TFormBrowser::Restore);
    // Toggling this changes ShowDeleted, and the refresh builds the statement again with or
    // without the Del filter.
    connect(actShowDeleted, &QAction::toggled, this, [this](bool on) {
        ShowDeleted = on;
        Refresh();
    });
    connect(actHistory, &QAction::triggered, this, &TFormBrowser::History);
    connect(actCutNodes, &QAction::triggered, this, &TFormBrowser::CutNodes);
    connect(actPasteNodes, &QAction::triggered, this, [this] { PasteNodes(false); });
    connect(actPasteToRoot, &QAction::triggered, this, [this] { PasteNodes(true); });
    connect(actSaveToReg, &QAction::triggered, this, &TFormBrowser::SaveSettings);
    connect(actLoadFromReg, &QAction::triggered, this, &TFormBrowser::LoadSettings);
    connect(actBestFit, &QAction::triggered, this, [this] {
        for (int c = 0; c < tlMain->view()->header()->count(); ++c)
            tlMain->view()->resizeColumnToContents(c);
    });
    connect(actFitInTree, &QAction::triggered, this, [this](bool on) {
        ApplyAutoWidth(on);
        UpdateActions();
    });
    connect(actTreeAutoHeight, &QAction::toggled, this, [this](bool on) {
        tlMain->view()->setUniformRowHeights(!on);
        tlMain->view()->setWordWrap(on);
    });
    connect(actDesign, &QAction::triggered, this, &TFormBrowser::DesignColumns);
    connect(actDesignPanels, &QAction::triggered, this, &TFormBrowser::DesignPanels);
    connect(actSelectAll, &QAction::triggered, this, [this] { Dataset->checkAll(); });
    connect(actShowID, &QAction::triggered, this, &TFormBrowser::ShowId);
    connect(actOK, &QAction::triggered, this, [this] {
        // The actions are checked again first, so OK accepts only when the current choice still
        // allows it.
        UpdateActions();
        if (actOK->isEnabled())
            accept();
    });
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);
    connect(actToExcel, &QAction::triggered, this,
            [this] { ExportGridToExcel(tlMain, windowTitle(), this); });
    connect(actToExcelAs, &QAction::triggered, this,
            [this] { ExportGridToExcel(tlMain, windowTitle(), this, true); });
    connect(ActPrint, &QAction::triggered, this,
            [this] { PrintGrid(tlMain, windowTitle(), this); });
}

void TFormBrowser::CreateLayout()
{
    frame = new QMainWindow(this);
    frame->setWindowFlags(Qt::Widget); // a main window always starts as a window of its own
    frame->setObjectName(QStringLiteral("frame"));
    tbMain = new QToolBar(QStringLiteral("Главная панель"), frame);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    // One toolbar gathers the commands for data, view and layout.
    for (QAction *action :
         {actRefresh, actAdd, actAddChild, actEdit, actDel, actRestore, actHistory, actCutNodes,
          actPasteNodes, actPasteToRoot, actShow, actToExcel, ActPrint, actDesign, actDesignPanels,
          actSaveToReg, actShowDeleted})
        tbMain->addAction(action);
    AddSaveAsMenu(tbMain, actToExcel, actToExcelAs);
    frame->addToolBar(Qt::TopToolBarArea, tbMain);
    tbSearch = new QToolBar(QStringLiteral("Панель поиска"), frame);
    tbSearch->setObjectName(QStringLiteral("tbSearch"));
    edSearch = new QLineEdit(tbSearch);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setFixedWidth(100);
    tbSearch->addWidget(edSearch);
    for (QAction *action : {actFind, actFindNext, actByColumn, actReverse, actHide})
        tbSearch->addAction(action);
    SearchResult = new widgets::SearchNotice(edSearch, tbSearch);
    frame->addToolBar(Qt::TopToolBarArea, tbSearch);
    // The search bar stays hidden until actShow, and actHide hides it again.
    tbSearch->hide();
    // Enter in the search box runs a search from the top.
    connect(edSearch, &QLineEdit::returnPressed, actFind, &QAction::trigger);

    tlMain = new widgets::TreeList(frame);
    tlMain->setObjectName(QStringLiteral("tlMain"));
    frame->setCentralWidget(tlMain);
    tlMain->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(tlMain, &widgets::TreeList::currentRowChanged, this, &TFormBrowser::FocusChanged);
    connect(tlMain->view(), &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) {
                const int row = tlMain->model()->sourceRow(index);
                // Only a row without children opens the editor on double click, and only while
                // editing is enabled. Rows with children are left to the tree view.
                if (row >= 0 && !HasChildren(row) && actEdit->isEnabled())
                    actEdit->trigger();
            });
    connect(Dataset, &widgets::DatasetModel::chosenChanged, this, &TFormBrowser::ChosenChanged);

    // "Информация": the focused row as a record card, docked on the right of the tree.
    panQuickInfo = new QDockWidget(QStringLiteral("Информация"), frame);
    panQuickInfo->setObjectName(QStringLiteral("panQuickInfo"));
    frmQuickInfo = new TFormQuickInfo(panQuickInfo);
    frmQuickInfo->setObjectName(QStringLiteral("frmQuickInfo"));
    panQuickInfo->setWidget(frmQuickInfo);
    frame->addDockWidget(Qt::RightDockWidgetArea, panQuickInfo);
    // The adapter is kept in a member because the card reads from it. The destructor detaches the
    // card from it first.
    m_browseGrid = browseGridOf(tlMain);
    frmQuickInfo->Attach(m_browseGrid.get(), Dataset);
    connect(tlMain, &widgets::TreeList::currentRowChanged, frmQuickInfo,
            &TFormQuickInfo::ShowCurrent);
    // Moving a column rebuilds the card so its rows follow the new column order.
    connect(tlMain->view()->header(), &QHeaderView::sectionMoved, frmQuickInfo,
            &TFormQuickInfo::RebuildRows);
    connect(actQuickInfoAutoHeight, &QAction::triggered, frmQuickInfo,
            &TFormQuickInfo::SetAutoHeight);

    panBottom = new QWidget(this);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    btnOK = new QPushButton(QStringLiteral("ОК"), panBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), panBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout(panBottom);
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    connect(btnOK, &QPushButton::clicked, actOK, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    // Hidden until UpdateBottomPanel finds a chooser mode in a window of its own.
    panBottom->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The inner window takes all the spare height; the button row keeps its own.
    layout->addWidget(frame, 1);
    layout->addWidget(panBottom);
}

TMetaTable *TFormBrowser::MainTable() const
{
    return DictionaryQuery->Dictionary->MainTable.get();
}

TResultIDs &TFormBrowser::Chosen()
{
    return Dataset->chosen();
}

void TFormBrowser::OpenDictionary(const QString &caption)
{
    setWindowTitle(caption);
    Caption = caption;
    DictionaryQuery->SetConnection(ConnectInfo.Connection);
    // Rebuild loads the dictionary and its row constraints, which the rights lock then reads.
    Rebuild();
    ApplyRightsLock();
    try {
        if (!DictionaryQuery->sql().isEmpty())
            OpenQuery();
    } catch (const std::exception &error) {
        // The window opens all the same, empty, and says why.
        DictionaryQuery->close();
        ShowError(error);
    }
    // The generator is made even when opening failed, from whatever main table the dictionary
    // loaded.
    Generator = std::make_unique<TEditFormGenerator>(MainTable(), DictionaryQuery);
    // Every open starts in mode 0 with OnlyLeaves off, before the grid reads the mode.
    m_mode = 0;
    OnlyLeaves = false;
    BuildGrid();
    UpdateActions();
}

void TFormBrowser::Rebuild()
{
    BaseSQL.clear();
    // SetLocalName does nothing for the caption already stored. Clearing it first forces the
    // second call to reload even for the same caption.
    DictionaryQuery->SetLocalName(QString());
    DictionaryQuery->SetLocalName(Caption);
    if (!DictionaryQuery->sql().isEmpty()) {
        // BaseSQL keeps the unrestricted text, so each ApplyRestrictions starts from it instead of
        // piling conditions on the last result.
        BaseSQL = DictionaryQuery->sql();
        ApplyRestrictions();
    }
}

void TFormBrowser::ApplyRestrictions()
{
    if (BaseSQL.isEmpty())
        return;
    DictionaryQuery->close();
    QString text = BaseSQL;
    TMetaTable *table = MainTable();
    const QString alias = table ? table->GetAliasSQL() : QString();
    if (ShowDeleted)
        text.replace(QStringLiteral(" and ") + alias + QStringLiteral(".[Del] = 0 "), QString());
    // Each piece goes on its own line, and the text ends with CRLF after every append.
    auto append = [&text](const QString &piece) {
        if (!text.endsWith(CRLF))
            text += CRLF;
        text += piece + CRLF;
    };
    TRightConstraints &rights = DictionaryQuery->Dictionary->Constraints;
    // Constraints are loaded again only when the right name has changed since the last load.
    if (rights.RightName != Info.RightName)
        rights.LoadForName(Info.RightName);
    // Below named level 2 the rights add a row condition on the alias.
    if (rights.NamedLevel < 2)
        append(rights.RowCondition(alias));
    // A fixed column limits the rows to one value, inlined as a number.
    if (!Info.FixedColumn.isEmpty())
        append(QStringLiteral(" and (") + alias + QStringLiteral(".") +
               QuoteName(Info.FixedColumn) + QStringLiteral(" = ") +
               QString::number(Info.FixedValue) + QStringLiteral(")"));
    // A value of -1 in either field means no constraint by column.
    if (Info.ConstraintColumnId != -1 && Info.ConstraintValue != -1)
        append(QStringLiteral(" and (") + alias +
               QStringLiteral(".[id] in (select column_id from dbo._ConstraintByColumn cc ") +
               QStringLiteral(" join _objects o on o.id = cc.object_id ") +
               QStringLiteral(" where object_id = ") + QString::number(Info.ConstraintColumnId) +
               QStringLiteral(" and Source_column_id = ") + QString::number(Info.ConstraintValue) +
               QStringLiteral("))"));
    // The history browser joins its text with the current row's and keeps the union's order.
    if (!DictionaryQuery->History)
        text += DictionaryRowOrder(table);
    // The query was closed above, so the new text takes effect at the next open.
    DictionaryQuery->setSql(text);
}

void TFormBrowser::OpenQuery()
{
    // A dictionary that needs preparing sets PrepareLock and makes the data actions read-only
    // before the query opens.
    if (DictionaryQuery->Dictionary->NeedPrepare()) {
        PrepareLock = true;
        ApplyRightsLock();
    }
    DictionaryQuery->SetActive(true);
}

void TFormBrowser::ApplyRightsLock()
{
    // This only locks: below object level 2, or while PrepareLock is set, the data actions become
    // read-only. Unlocking comes from UpdateActions enabling them first.
    if (DictionaryQuery->Dictionary->Constraints.ObjectLevel < 2 || PrepareLock)
        SetDataActionsReadOnly(this, true);
}

void TFormBrowser::BuildGrid()
{
    Dataset->setQuery(DictionaryQuery);
    Dataset->setMode(m_mode);
    tlMain->setDataset(Dataset);
    // The view shows a tree only when the open result has a Parent_ID column; the same test shows
    // or hides Add child.
    const bool tree =
        DictionaryQuery->isOpen() && DictionaryQuery->findField(QStringLiteral("Parent_ID"));
    tlMain->view()->setRootIsDecorated(tree);
    actAddChild->setVisible(tree);
    UpdateBottomPanel();
    // Fewer than five columns stretch to fit the view. With five or more, columns are resized by
    // the user and column 0 is sized to its contents.
    const bool fit = tlMain->view()->header()->count() < 5;
    actFitInTree->setChecked(fit);
    ApplyAutoWidth(fit);
    // The first row is expanded, and in mode 0 it also becomes current.
    if (tlMain->model()->rowCount() > 0) {
        const QModelIndex first = tlMain->model()->index(0, 0);
        tlMain->view()->expand(first);
        // A chooser of one row starts with nothing chosen: the user picks the row.
        if (m_mode == 0)
            tlMain->view()->setCurrentIndex(first);
    }
    if (!fit)
        tlMain->view()->resizeColumnToContents(0);
    frmQuickInfo->RebuildRows();
}

void TFormBrowser::ApplyAutoWidth(bool on)
{
    tlMain->view()->header()->setSectionResizeMode(on ? QHeaderView::Stretch
                                                      : QHeaderView::Interactive);
}

qint64 TFormBrowser::CurrentId() const
{
    return tlMain->currentId();
}

bool TFormBrowser::LocateId(qint64 id)
{
    return tlMain->locateId(id);
}

bool TFormBrowser::HasChildren(int sourceRow) const
{
    return sourceRow >= 0 &&
           tlMain->model()->hasChildren(tlMain->model()->indexOfSourceRow(sourceRow));
}

void TFormBrowser::FocusChanged()
{
    const int row = tlMain->currentSourceRow();
    // Moves the query's current record to the focused row, so record-level reads see that row.
    if (row >= 0 && DictionaryQuery->isOpen())
        DictionaryQuery->setRecNo(row);
    // In modes 2 and 3, focus never chooses a row; check marks do.
    if (m_mode != 2 && m_mode != 3) {
        qint64 id = row >= 0 ? Dataset->idAt(row) : -1;
        // With OnlyLeaves set, a row with children gives -1, so nothing is focused and mode 1
        // keeps OK disabled.
        if (OnlyLeaves && HasChildren(row))
            id = -1;
        Dataset->setFocusedId(id);
    }
    UpdateActions();
}

void TFormBrowser::ChosenChanged()
{
    // A check carried down a subtree may reach rows that cannot be chosen; they keep their
    // check mark so that unchecking them takes the subtree back.
    if (OnlyLeaves && (m_mode == 2 || m_mode == 3) && !m_filteringChosen) {
        // The flag stops this handler from running again if setCheckedNotChosen emits
        // chosenChanged itself.
        m_filteringChosen = true;
        for (int row = 0; row < Dataset->rowCount(); ++row)
            if (HasChildren(row) && Chosen().Contains(qint32(Dataset->idAt(row))))
                Dataset->setCheckedNotChosen(row);
        m_filteringChosen = false;
    }
    UpdateActions();
}

void TFormBrowser::Reopen(qint64 id)
{
    // The shown rows are set aside before closing, so a failed reopen can put them back.
    Reopen(id, DictionaryQuery->setRowsAside());
}

void TFormBrowser::Reopen(qint64 id, db::RowsAside &&shown)
{
    try {
        WaitCursor wait;
        DictionaryQuery->close();
        if (!DictionaryQuery->sql().isEmpty())
            OpenQuery();
    } catch (const db::DbError &error) {
        // A database error may keep the old rows; any other error leaves the list closed.
        ShowFailedReopen(error, std::move(shown), id);
        return;
    } catch (const std::exception &error) {
        ShowClosed(error);
        return;
    }
    // The list reloads and goes back to the given id where it can.
    tlMain->refresh(id);
    if (m_mode == 1) {
        // A refresh before any pick leaves the choice to the user.
        if (id < 0)
            tlMain->view()->setCurrentIndex(QModelIndex());
        // In mode 1 the chosen id follows the new current row.
        FocusChanged();
    }
    UpdateActions();
}

void TFormBrowser::Refresh()
{
    if (DictionaryQuery->sql().isEmpty())
        return;
    // The current id is read before the statement changes, so Reopen can return to it.
    const qint64 id = CurrentId();
    // What the list shows stays while the statement runs again.
    db::RowsAside shown = DictionaryQuery->setRowsAside();
    try {
        ApplyRestrictions();
    } catch (const db::DbError &error) {
        ShowFailedReopen(error, std::move(shown), id);
        return;
    } catch (const std::exception &error) {
        ShowClosed(error);
        return;
    }
    // The rows set aside above pass through to Reopen instead of being set aside a second time.
    Reopen(id, std::move(shown));
}

// When the connection to the server dropped, the list keeps the rows it showed and its
// current row, and says why; any other failure leaves it closed.
void TFormBrowser::ShowFailedReopen(const db::DbError &error, db::RowsAside &&shown, qint64 id)
{
    // An empty RowsAside means nothing was kept, so the list closes even after a lost connection.
    if (error.kind() != db::DbErrorKind::ConnectionLost || !shown) {
        ShowClosed(error);
        return;
    }
    // The old rows come back into the query, and the list goes back to the same id.
    DictionaryQuery->putRowsBack(std::move(shown));
    tlMain->refresh(id);
    if (m_mode == 1)
        FocusChanged();
    UpdateActions();
    ShowError(error.message());
}

// A reopen that failed leaves the query closed and the list empty, and says why.
void TFormBrowser::ShowClosed(const std::exception &error)
{
    // After closing, -1 refreshes the list with no row to return to.
    DictionaryQuery->close();
    tlMain->refresh(-1);
    if (m_mode == 1)
        FocusChanged();
    UpdateActions();
    ShowError(error);
}

void TFormBrowser::SetMode(int mode)
{
    m_mode = mode;
    // The dataset takes the mode too, because it handles check marks and the chosen ids.
    Dataset->setMode(mode);
    UpdateBottomPanel();
    // Nobody is chosen when choosing starts; OK waits for the user's own pick.
    if (mode == 1)
        tlMain->view()->setCurrentIndex(QModelIndex());
    // Modes 0 and 1 take the focused row as the choice at once.
    if (mode != 2 && mode != 3)
        FocusChanged();
    else
        Dataset->setFocusedId(-1); // choosing several leaves no single row chosen
    UpdateActions();
}

void TFormBrowser::UpdateActions()
{
    // Every DATA action is enabled first so that a lock from an earlier call does not stay.
    // ApplyRightsLock at the end disables them again when rights or preparation require it.
    const QList<QAction *> all = findChildren<QAction *>(Qt::FindDirectChildrenOnly);
    for (QAction *action : all)
        if (hasActionCategory(action, QStringLiteral("DATA")))
            action->setEnabled(true);
    const bool open = DictionaryQuery->isOpen();
    const bool rows = open && !DictionaryQuery->isEmpty();
    const bool focused = rows && tlMain->currentSourceRow() >= 0;
    const bool deleted = focused && Dataset->isDeleted(tlMain->currentSourceRow());
    TMetaTable *table = MainTable();
    // The fit check follows the header, so it stays right after a layout load or a designer
    // change.
    actFitInTree->setChecked(tlMain->view()->header()->count() > 0 &&
                             tlMain->view()->header()->sectionResizeMode(0) ==
                                 QHeaderView::Stretch);
    actBestFit->setEnabled(!actFitInTree->isChecked());
    actAdd->setEnabled(open);
    // Edit and delete need a focused row that is not marked deleted; restore needs one that is.
    actEdit->setEnabled(focused && !deleted);
    actDel->setEnabled(focused && !deleted);
    actRestore->setEnabled(focused && deleted);
    actRestore->setVisible(ShowDeleted);
    // Add child needs rows and a parent column, and it is hidden when there is no parent column.
    const bool child = rows && DictionaryQuery->findField(QStringLiteral("parent_id"));
    actAddChild->setEnabled(child && !deleted);
    actAddChild->setVisible(child);
    actTreeAutoHeight->setChecked(tlMain->view()->wordWrap());
    actQuickInfoAutoHeight->setChecked(frmQuickInfo->AutoHeight());
    actExtEdit->setEnabled(false);
    const bool nodes = tlMain->model()->rowCount() > 0;
    actToExcel->setEnabled(nodes);
    actToExcelAs->setEnabled(nodes);
    // Printing to a PDF needs no printer, so the action stays enabled without one.
    ActPrint->setEnabled(true);
    // Only mode 1 needs a focused chosen id. Mode 0 never enables OK.
    const bool chosen = m_mode != 1 || Chosen().FocusedId >= 0;
    actOK->setEnabled(m_mode != 0 && chosen);
    btnOK->setEnabled(actOK->isEnabled());
    // History needs a main table that has history and a focused row.
    actHistory->setEnabled(table && table->HaveHistory && rows && focused);
    actCutNodes->setEnabled(table && table->IsTree && focused);
    // Paste into a node needs cut ids and a focused target; paste to the root needs only cut ids.
    actPasteNodes->setEnabled(CutIds.GetCount() > 0 && focused);
    actPasteToRoot->setEnabled(CutIds.GetCount() > 0);
    actSelectAll->setVisible(m_mode == 2 || m_mode == 3);
    ApplyRightsLock();
}

void TFormBrowser::DesignColumns()
{
    TFormDesigner designer(this);
    designer.Load({tlMain->view(), tlMain->view()->header(), Dataset, {}});
    runDialog(designer);
    // Column changes from the designer reach the card through a rebuild.
    frmQuickInfo->RebuildRows();
}

// The panels live in the inner main window, which the panel walk does not enter from outside.
void TFormBrowser::DesignPanels()
{
    TFormPanels panels(this);
    // Fill is given the inner main window, where the toolbars and the dock live.
    panels.Fill(frame);
    runDialog(panels);
}

void TFormBrowser::ShowId()
{
    db::Field *id =
        DictionaryQuery->isOpen() ? DictionaryQuery->findField(QStringLiteral("id")) : nullptr;
    // Nothing happens when there is no id column or it is already shown, so a second call does
    // nothing.
    if (!id || id->isVisible())
        return;
    const qint64 current = CurrentId();
    id->setVisible(true);
    // The id becomes the first field, and the dataset and the list are rebuilt to show it.
    DictionaryQuery->setFieldPosition(*id, 0);
    Dataset->refresh();
    tlMain->setDataset(Dataset);
    // Moves the header section with logical index 0 to the first visual place and gives it a width
    // of 100.
    tlMain->view()->header()->moveSection(tlMain->view()->header()->visualIndex(0), 0);
    tlMain->view()->header()->resizeSection(0, 100);
    // The row that was current before the rebuild becomes current again by its id.
    tlMain->locateId(current);
    frmQuickInfo->RebuildRows();
}

QString TFormBrowser::LayoutKey() const
{
    TMetaTable *table = MainTable();
    // The key joins the main table's name and the class name. A browser inside another widget also
    // adds the parent's object name, so each place keeps its own layout.
    QString key = QStringLiteral("\\Software\\Veltar\\Forms\\Dictionary\\") +
                  (table ? table->Name : QString()) + QLatin1Char('_') +
                  QLatin1String(metaObject()->className());
    if (!isWindow() && parentWidget())
        key += QLatin1Char('_') + parentWidget()->objectName();
    return key;
}

void TFormBrowser::SaveSettings()
{
    RegistryStore store;
    const QString key = LayoutKey();
    SaveFormPosition(store, this, key + QStringLiteral("\\Form"));
    const QString controls = key + QStringLiteral("\\Controls");
    // The old control entries are removed first, so settings of controls that no longer exist do
    // not remain.
    store.deleteKey(controls);
    SaveDockLayout(store, frame, controls);
    SaveControlLayouts(store, this, controls);
}

void TFormBrowser::LoadSettings()
{
    // The flag is set first, so showEvent and ShowModal do not load a second time.
    SettingsLoaded = true;
    RegistryStore store;
    const QString key = LayoutKey();
    // Only a browser in a window of its own restores its position.
    if (isWindow())
        LoadFormPosition(store, this, key + QStringLiteral("\\Form"));
    const QString controls = key + QStringLiteral("\\Controls");
    // With no saved controls, the current layout is kept as it is.
    if (store.keyExists(controls)) {
        LoadDockLayout(store, frame, controls);
        LoadControlLayouts(store, this, controls);
    }
    actFitInTree->setChecked(tlMain->view()->header()->count() > 0 &&
                             tlMain->view()->header()->sectionResizeMode(0) ==
                                 QHeaderView::Stretch);
    frmQuickInfo->RebuildRows();
    UpdateActions();
}

void TFormBrowser::saveLayout(RegistryStore &, const QString &)
{
    // A browser in a window of its own (a modal history or chooser) is not inside the form.
    if (!isWindow())
        SaveSettings();
}

void TFormBrowser::loadLayout(RegistryStore &, const QString &)
{
    // Only a browser inside another form loads with it.
    if (!isWindow())
        LoadSettings();
}

int TFormBrowser::ShowModal()
{
    // Settings load before the dialog runs, and rights are applied to the actions before it shows.
    if (!SettingsLoaded)
        LoadSettings();
    ApplyActionRights();
    return runDialog(*this);
}

// Docked in a tab the browser is no chooser: OK and Cancel belong to its modal window only.
void TFormBrowser::UpdateBottomPanel()
{
    // Only modes 1 and 2, in a window of its own, show OK and Cancel.
    panBottom->setVisible((m_mode == 1 || m_mode == 2) && isWindow());
}

bool TFormBrowser::event(QEvent *event)
{
    // The base class handles the event first, so the new parent is in place before the panel is
    // checked.
    const bool result = QDialog::event(event);
    if (event->type() == QEvent::ParentChange)
        UpdateBottomPanel();
    return result;
}

void TFormBrowser::showEvent(QShowEvent *event)
{
    // Layout and rights are applied before the first paint, so the window shows already arranged.
    if (!SettingsLoaded)
        LoadSettings();
    ApplyActionRights();
    QDialog::showEvent(event);
}

void TFormBrowser::ApplyActionRights()
{
    // With no right checker, the links between actions and objects are left as they are.
    if (dmMain && dmMain->RightChecker)
        ApplyLinks(*dmMain->RightChecker, *AOLinker);
}
