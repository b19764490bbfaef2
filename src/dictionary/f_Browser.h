#pragma once
#include "BrowserInfo.h"
#include "meta/ResultIDs.h"
#include "shell/f_Layout.h"
#include "widgets/ICellStyler.h"

#include <QDialog>
#include <exception>
#include <functional>
#include <memory>

class IBrowseGrid;
class QAction;
class QDockWidget;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QToolBar;
class TActionObjectLinker;
class TDictionaryQuery;
class TEditFormGenerator;
class TFormQuickInfo;
class TMetaTable;

namespace db {
class DbError;
class RowsAside;
} // namespace db

namespace widgets {
class DatasetModel;
class TreeList;
class SearchNotice;
} // namespace widgets

// The window of one dictionary: a flat list or, over Parent_ID, a hierarchy. It adds, edits,
// deletes and restores rows through generated edit forms, moves rows between parents,
// searches, keeps its layout per user, and picks one row (mode 1) or several with check
// marks (modes 2 and 3) when opened as a chooser.
class TFormBrowser : public QDialog, public widgets::ICellStyler, public ILayoutPersistent {
    Q_OBJECT
public:
    explicit TFormBrowser(QWidget *parent = nullptr);
    ~TFormBrowser() override;

    // Creates a browser of class T for the dictionary caption and opens it.
    template <class T = TFormBrowser>
    static T *CreateBrowser(const QString &caption, const TBrowserInfo &info = {},
                            QWidget *parent = nullptr)
    {
        auto *browser = new T(parent);
        browser->Info = info;
        browser->OpenDictionary(caption);
        return browser;
    }

    virtual void OpenDictionary(const QString &caption);
    virtual void Rebuild();
    void ApplyRestrictions();
    virtual void Refresh();
    void SetMode(int mode);
    virtual void UpdateActions();
    void SaveSettings();
    void LoadSettings();
    // Met inside another form's layout walk: keeps its layout under its own key.
    void saveLayout(RegistryStore &store, const QString &parentKey) override;
    void loadLayout(RegistryStore &store, const QString &parentKey) override;
    // Loads the layout on first use, then runs the window modally.
    int ShowModal();

    // "\Software\Veltar\Forms\Dictionary\" + table + "_" + class (+ "_" + parent when docked).
    QString LayoutKey() const;
    TMetaTable *MainTable() const;
    qint64 CurrentId() const; // the focused row's id, -1 for none
    Q_INVOKABLE bool LocateId(qint64 id);
    TResultIDs &Chosen();
    int Mode() const { return m_mode; }

    // Cut rows are drawn on silver.
    void styleCell(int sourceRow, int column, bool selected,
                   widgets::CellStyle &style) const override;

    QString BaseSQL;
    QString Caption;
    TBrowserInfo Info;
    bool OnlyLeaves = false;
    TResultIDs CutIds;
    bool PrepareLock = false;
    bool SettingsLoaded = false;
    bool ShowDeleted = false; // deleted rows listed too, so that they can be restored
    // A dedicated edit form used instead of generated ones; made once and kept.
    std::function<QDialog *(QWidget *parent)> EditFormClass;
    std::function<void(QDialog *form, int)> OnEditFormCreated;

    TDictionaryQuery *DictionaryQuery;
    // Which actions need a right on which object; applied whenever the window is shown.
    TActionObjectLinker *AOLinker;
    std::unique_ptr<TEditFormGenerator> Generator;
    widgets::DatasetModel *Dataset;
    QMainWindow *frame;
    QToolBar *tbMain;
    QToolBar *tbSearch;
    QLineEdit *edSearch;
    widgets::SearchNotice *SearchResult; // the bar's not-found state
    widgets::TreeList *tlMain;
    QDockWidget *panQuickInfo;
    TFormQuickInfo *frmQuickInfo;
    QWidget *panBottom;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    QAction *actRefresh, *actFind, *actFindNext, *actShow, *actHide, *actByColumn, *actReverse;
    QAction *actAdd, *actAddChild, *actEdit, *actDel, *actRestore, *actShowDeleted, *actHistory;
    QAction *actCutNodes, *actPasteNodes, *actPasteToRoot, *actExtEdit;
    QAction *actToExcel, *actDesign, *actDesignPanels, *actLegend, *actSaveToReg, *actLoadFromReg;
    QAction *actBestFit, *actFitInTree, *actTreeAutoHeight, *actQuickInfoAutoHeight;
    QAction *actSelectAll, *actShowID, *ActPrint, *actOK, *actCancel;
    QAction *actToExcelAs; // "Сохранить как...": the export saved where the user chooses

protected:
    // Builds the tree over the open query; descendants adjust it afterwards.
    virtual void BuildGrid();
    // Reopens the query, goes to the row of id (else the first), refocuses in mode 1.
    void Reopen(qint64 id);
    // The same with the rows the list showed before, set aside (Query::setRowsAside).
    void Reopen(qint64 id, db::RowsAside &&shown);
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void CreateActions();
    void CreateLayout();
    QAction *MakeAction(const char *name, const QString &category, const QString &caption,
                        const QKeySequence &shortcut = {});
    void OpenQuery();
    void ShowClosed(const std::exception &error);
    void ShowFailedReopen(const db::DbError &error, db::RowsAside &&shown, qint64 id);
    void ApplyRightsLock();
    void ApplyActionRights();
    void FocusChanged();
    void ChosenChanged();
    bool HasChildren(int sourceRow) const;
    void ApplyAutoWidth(bool on);
    void ShowId();
    void DesignColumns();
    void DesignPanels();
    void UpdateBottomPanel();

    // Data changes (f_BrowserEdit.cpp).
    void Add();
    void AddChild();
    void Edit();
    void RunEditForm(int mode, qint32 parentId);
    void Delete();
    void Restore();
    void SetDeleted(bool deleted, qint64 returnTo);
    void CutNodes();
    void PasteNodes(bool toRoot);
    void History();

    int m_mode = 0;
    bool m_filteringChosen = false;
    std::unique_ptr<IBrowseGrid> m_browseGrid; // the tree as the quick info sees it
    QDialog *m_editForm = nullptr;             // the dedicated edit form, when EditFormClass is set
};

// The browser of class T for a dictionary opened from the main window; a link column, when
// given, is fixed to 0.
template <class T = TFormBrowser>
T *CreateDictionaryBrowser(const QString &linkColumn, const QString &name)
{
    TBrowserInfo info;
    if (!linkColumn.isEmpty()) {
        info.FixedColumn = linkColumn;
        info.FixedValue = 0;
    }
    return TFormBrowser::CreateBrowser<T>(name, info);
}
