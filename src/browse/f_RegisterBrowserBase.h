#pragma once
#include "BrowseGrid.h"
#include "BrowserFilter.h"
#include "dictionary/BrowserInfo.h"
#include "filter/f_Filter.h"
#include "meta/ResultIDs.h"
#include "shell/f_Layout.h"

#include <QColor>
#include <QFont>
#include <QMainWindow>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QDockWidget;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class TEditFormGenerator;
class TFormLegenda;
class TFormQuickInfo;
class TFormImages;
class TFormNotes;
class TFormSelectIdLink;
class TFrameLinkFilterEditor;
class TMetaLink;
class TMetaRegisterTable;
class TMetaTable;
class TFrameQuickLinkFilter;
class TActionObjectLinker;
class QTimer;
class TRegister;
class TRegisterQuery;

namespace db {
class BackgroundRead;
class DbError;
} // namespace db

namespace widgets {
class DatasetModel;
class RecordCard;
class SearchNotice;
} // namespace widgets

// The browse window of a register (journal): the register's rows in a grid a descendant
// supplies, refreshed on demand; adding, editing, soft deletion and restoring, a link set on
// many checked rows at once, the choosing modes, the search bar, the status bar, and the
// layout kept per user under SettingsKey().
class TFormRegisterBrowserBase : public QMainWindow, public ILayoutPersistent {
    Q_OBJECT
public:
    explicit TFormRegisterBrowserBase(QWidget *parent = nullptr);
    ~TFormRegisterBrowserBase() override;

    using EditFormFactory = std::function<QDialog *()>;

    // (Re)binds the browser to the register with that caption.
    void OpenRegister(const QString &localName, bool selectAll);
    TRegisterQuery *Query() const { return RegisterQuery.get(); }

    // The first open of a large journal on a catalogue file shows the rows that come first by
    // these fields (ascending, as the grid will sort them) before the others are read: those
    // are read on another thread meanwhile, and the program's next input waits for them.
    void SetQuickStartOrder(const QStringList &fields) { m_quickStartOrder = fields; }
    // Rows of the main table from which a journal opens that way.
    static int &QuickStartRows();
    // Rows are still being read after such a start.
    bool IsReadingRows() const { return m_fullRead != nullptr; }
    // Waits for them and shows them all.
    void FinishReadingRows();
    TRegister &Register() const;
    widgets::DatasetModel *Dataset() const { return m_dataset; }
    IBrowseGrid *Grid() const { return m_grid.get(); }

    int Mode() const { return m_mode; }
    void SetMode(int mode);
    // The OK/Cancel strip: shown in modes 1 and 2 while the browser is a window of its own.
    void UpdateBottomPanel();
    void SetPrepareLock(bool lock);
    bool PrepareLock() const { return m_prepareLock; }
    TResultIDs &Chosen();
    bool CanConfirm() const;

    // The browser's class as its settings know it: the "formClass" property when set (a
    // browser standing in for a journal form), else the class name.
    QString ClassName() const;
    QString SettingsKey() const;
    QString FavoritesKey() const;
    // The saved-filter ids of the favourite buttons, in toolbar order.
    QList<qint32> FavoriteIds() const;

    virtual void UpdateCustomActions() {}
    virtual void ApplyReadOnly();
    virtual void UpdateStatusBar();
    virtual void SetupKeyField() {}
    // Gives the filter window its hooks, binds it to the register and takes the user's row
    // restriction from it.
    virtual void CreateFilterWindow();
    // Hooks of the filter window: its tree was built, a saved filter was loaded.
    virtual void FilterTreeBuilt(TFormFilter *filter) { Q_UNUSED(filter); }
    virtual void FilterLoaded(TFormFilter *filter) { Q_UNUSED(filter); }
    // Hook of the filter window whenever it sets a link editor's list text: the levels of a
    // "_CONFIRMLEVELS" table are listed for the table that links to it only.
    virtual void PrepareLinkEditorSQL(TFrameLinkFilterEditor *editor, TMetaTable *table);
    virtual void BeforeReopen() {}
    virtual void AfterCreate() {}
    virtual void RegisterLoaded();
    virtual void MarkChildrenDeleted(qint64 id);
    virtual void PrepareQuery();
    virtual void UpdateActions();
    virtual void SaveSettings();
    virtual void LoadSettings();
    // Met inside another form's layout walk: keeps its settings under its own key.
    void saveLayout(RegistryStore &store, const QString &parentKey) override;
    void loadLayout(RegistryStore &store, const QString &parentKey) override;
    virtual void AddRecord();
    virtual void AddChildRecord();
    virtual void EditRecord();
    // "Дополнительные параметры": the current record's extended columns in a generated form,
    // shown only when the register has such a column.
    virtual void EditExtended();
    virtual void DeleteRecord();
    virtual void OpenEmpty();
    virtual void Refresh();
    // The debounce timer's slot: refreshes with the filter window's conditions.
    void OnFilterTimer();
    // Binds the quick link filter to the register table named by QuickFilterTable.
    void SetupQuickFilter();
    void ShowQuickFilter(bool visible);
    // The user closed or reopened the quick filter panel.
    void panQuickFilterVisibleChanged(bool visible);
    // "В быстрый фильтр": the filter window's focused register table.
    void MoveToQuickFilter();
    void OpenCurrentOnly();
    void ChangeLink(TMetaLink *link);
    // Points the images and notes panels, once created, at the current record; (-1, -1) when
    // there is none. Runs 100 ms after the current row last changed.
    virtual void UpdateAttachments();
    // The panels' windows are created when their panels are first shown.
    void panImagesVisibleChanged(bool visible);
    void panNotesVisibleChanged(bool visible);
    void ToggleCheck(int sourceRow, bool onlyThisRow);
    void SelectAll();
    void SetCurrentRecord();
    void Find(bool fromStart);
    // pmFooter for a column's footer summary, or for its group summary (forGroup).
    void ShowFooterMenu(int column, bool forGroup, const QPoint &globalPos);
    void SetFooterFunction(widgets::SummaryType type);
    // "История": the change history of the current record, modally.
    void ShowHistory();
    // Shows the record ids as the grid's first column, width 100, unless a column shows them.
    void ShowIdColumn();
    // "Калькулятор": the calculator command of the settings.
    void RunCalculator();
    // "Экспорт в Word...": the current row's display texts into a template the user picks.
    void ExportToWord();
    // "График": the browsed rows copied into a matrix and drawn in the chart window, modally.
    void ShowGraph();
    // A visible number column in a non-empty result: something a chart can draw.
    bool HasNumericData() const;
    // "Экспорт в Excel": the grid's workbook, opened; saveAs: saved where the user chooses.
    void ExportToExcel(bool saveAs);

    // Side windows: the panel chooser, the column designer over the grid, and the colour
    // legend, shown only when its filler gave it at least one entry.
    void DesignPanels();
    void DesignColumns();
    void ShowLegend();
    // "Избранное": the favourite buttons chosen in the favourites dialog.
    void ChooseFavorites();
    // A favourite's click: the filter window loads that saved filter, then the rows follow.
    void ApplyFavorite(qint32 filterId);
    // A colour the browser's rows use and what it means; shows the legend action.
    void AddLegend(const QColor &color, const QString &text,
                   const std::optional<QFont> &font = std::nullopt);
    // The default legend filler: the entries given to AddLegend.
    virtual void FillLegend(TFormLegenda &legend);

    // Components, named as the form names them.
    std::unique_ptr<TRegisterQuery> RegisterQuery;
    QString BaseSQL;
    bool MultiDeleteEnabled = false;
    bool SettingsLoaded = false;
    bool ChangeLinkAllowed = true;
    EditFormFactory EditFormClass;
    TFormFilter *Filter = nullptr;
    // Debounces the filter window's changes into one refresh.
    QTimer *tmrFilter = nullptr;
    // Restarted by every change of the current row; the attachment panels follow when it fires.
    QTimer *TimerDelayedAfterScroll = nullptr;
    TFormImages *frmImages = nullptr;
    TFormNotes *frmNotes = nullptr;
    TFrameQuickLinkFilter *FrameQuickLinkFilter = nullptr;
    QString ConstraintText;
    TBrowserInfo BrowserInfo;
    // Which actions need a right on which object; applied whenever the window is shown.
    TActionObjectLinker *AOLinker;
    std::function<void(QWidget *form, int mode)> OnBeforeEditForm;
    std::function<void(QWidget *form, int mode)> OnAfterEditForm;
    std::function<void(TMetaLink *link, bool &allow)> OnAddChangeLink;
    // Fills the legend in place of FillLegend when set.
    std::function<void(TFormRegisterBrowserBase *form, TFormLegenda &legend)> OnFillLegend;

    QToolBar *tbxTool, *tbxSearch, *tbxFavorites;
    QLineEdit *edSearch;
    widgets::SearchNotice *SearchResult; // the bar's not-found state
    QAction *tbiFavorites;
    QDockWidget *panFilter, *panQuickFilter, *panNotes, *panImages, *panQuickInfo;
    QWidget *panMain, *panGrid, *panBottom;
    QPushButton *btnOK, *btnCancel;
    QLabel *sbPanels[5];
    TFormQuickInfo *frmQuickInfo;
    widgets::RecordCard *insQuickInfo; // frmQuickInfo's card
    QMenu *pmRegister, *pmFooter, *pmActions, *tbiChangeLink, *tbiTable;

    QAction *actRefresh, *actAdd, *actEdit, *actDel, *actExtEdit, *actHistory, *actSelectAll,
        *actChangeLink, *actCopy, *actFind, *actFindNext, *actShow, *actHide, *actByColumn,
        *actReverse, *actBestFit, *actFitInTree, *actTreeAutoHeight, *actQuickInfoAutoHeight,
        *actDesign, *actDesignPanels, *actLegend, *actSaveToReg, *actLoadFromReg, *actToExcel,
        *actToWord, *actGraphByGrid, *actCalc, *actFavorites, *actWithChildren,
        *actMoveToQuickFilter, *actClearFilter, *actIncludeDeleted, *actShowID, *actSumGrid,
        *actAvgGrid, *actMaxGrid, *actMinGrid, *actCountGrid, *actNoneGrid, *actOK, *actCancel;
    QAction *actToExcelAs; // "Сохранить как...": the export saved where the user chooses

signals:
    void accepted();
    void rejected();

protected:
    // Steps of construction that need the descendant's grid: a descendant's constructor
    // ends with Initialize(localName).
    void Initialize(const QString &localName);
    // Puts the descendant's grid into panGrid and wires it.
    void AssignGrid(std::unique_ptr<IBrowseGrid> grid);
    QAction *makeAction(const char *name, const QString &caption, const QKeySequence &keys = {},
                        const QString &category = {});
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    // Tells the user why a change of rows failed: the engine's own words unless the journal
    // knows better.
    virtual void ShowDataError(const db::DbError &error);

private:
    void buildActions();
    void buildBars();
    void buildDocks();
    void buildMenus();
    void wireActions();
    void bindDataset();
    void bindQuickFilter(TMetaRegisterTable *table, bool treeForm);
    bool quickFilterShown() const;
    void createGenerator();
    void openStripped(const QString &sql);
    // Opens the first rows of a quick start; false when the journal opens as usual.
    bool openFirstScreen(const QString &sql, const QString &text);
    void showClosed(const std::exception &error);
    void reopenKeeping(qint64 id);
    QString mainAlias() const;
    bool isOpenNotEmpty() const;
    bool hasField(const QString &name) const;
    bool currentDeleted() const;
    bool historyAvailable() const;
    bool hasExtendedColumns() const;
    // After every open: the id field the user asked to see stays visible, last in field order
    // so that the grid's other columns keep their places.
    void keepIdFieldShown();
    bool runEditForm(int mode, qint32 parentId);
    void deleteMany();
    void deleteOne();
    void afterRowChange();
    void updateQuickInfo();
    // The column pmFooter acts on: the group footer's column, else the focused column.
    int footerColumn() const;
    QAction *addFavoriteButton(qint32 id, const QString &caption);
    void clearFavoriteButtons();
    void saveFavorites(class RegistryStore &store);
    void loadFavorites(class RegistryStore &store);

    widgets::DatasetModel *m_dataset = nullptr;
    // The summary under the last right click: its column, and the column again when it was
    // a group footer's (-1 otherwise).
    int m_footerMenuColumn = -1;
    int m_footerGroupColumn = -1;
    std::unique_ptr<IBrowseGrid> m_grid;
    std::unique_ptr<TEditFormGenerator> m_generator;
    std::unique_ptr<QDialog> m_editForm;
    TFormSelectIdLink *m_linkChooser = nullptr;
    int m_mode = 0;
    bool m_prepareLock = false;
    bool m_selectAll = true;
    bool m_initialized = false;
    bool m_idShown = false;
    // The quick filter panel as ShowQuickFilter last left it.
    bool m_quickFilterOpen = false;
    // A refresh has been asked for: rows are loaded on first show, not when docked.
    bool m_rowsAsked = false;
    struct LegendEntry {
        QColor color;
        QString text;
        std::optional<QFont> font;
    };
    std::vector<LegendEntry> m_legend;
    QStringList m_quickStartOrder;
    std::unique_ptr<db::BackgroundRead> m_fullRead; // all rows, while the first are shown
};
