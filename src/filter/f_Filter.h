#pragma once
#include "f_FilterTreeModel.h"
#include "platform/db/FieldType.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSplitter;
class QTreeView;
class QVBoxLayout;
class TFrameFilterEditor;
class TFrameLinkFilterEditor;
class TMetaTable;
class TRegister;
class TRegisterQuery;
class TResultIDs;
namespace db {
class Query;
}

// The filter panel of a register browser: a tree of the register's tables and columns with
// check boxes, the editor of the focused node beside it, and the WHERE text of the checked
// conditions. Saved filters and per-column visibility are kept here too.
//
// A browser docks it, calls Prepare(query) once the register is loaded, appends
// GetWhereText() to the register's statement whenever it refreshes (on filterChanged),
// and saves and loads the settings under its own key + "\Filter".
class TFormFilter : public QWidget {
    Q_OBJECT
public:
    explicit TFormFilter(QWidget *parent = nullptr);
    ~TFormFilter() override;

    // Binds to the query's register, with the query's field types and its roFilterTree.
    void Prepare(TRegisterQuery &query);
    // Field types come from the query's kept fields, or, without a query, from the
    // register's statement opened with " where 1 = 0".
    void Bind(TRegister *reg, TRegisterQuery *query, bool filterTree);
    TRegister *Register() const { return m_register; }

    // " where 'Filter'<>''" [+ " and " + main alias + ".Del = 0"] + " and " + condition ...
    // With conditionsOnly only the conditions.
    QString GetWhereText(bool conditionsOnly = false) const;
    bool IncludeDeleted() const { return m_includeDeleted; }
    void SetIncludeDeleted(bool include);

    // Saved filters (`_FilterData`).
    void SaveFilterData(qint32 filterId);
    // True when every stored condition loaded; a damaged one is reported naming the
    // filter, the others still load. A condition of a column missing from the tree is
    // skipped without a message, and makes the result false.
    bool LoadFilterData(qint32 filterId);
    // The disjunction of saved filters for a row restriction; a filter that is missing or
    // does not load completely restricts to no rows rather than to fewer conditions. The
    // conditions are cleared afterwards and the columns' grouping is left as it was.
    QString RightsFilterText(const TResultIDs &filterIds);

    // Registry key of the browser + "\Filter".
    void SaveSettings(const QString &key);
    void LoadSettings(const QString &key);

    // The dialogs behind the menu; true when a filter was loaded or saved.
    bool LoadFilterDialog();
    bool SaveFilterDialog();
    bool ChooseFields();
    void ClearFilter();
    void RefreshFilter();
    void SwitchColumn(bool visible);

    // Nodes.
    TFilterTreeModel *Model() const { return m_model; }
    QTreeView *Tree() const { return vstTree; }
    std::vector<TFilterNode *> Nodes() { return m_model->Nodes(); }
    TFilterNode *FindNode(const QString &pathKey);
    QString PathKey(const TFilterNode *node) const;
    QString Caption(const TFilterNode *node) const;
    TFilterNode *FocusedNode() const;
    void FocusNode(TFilterNode *node);
    // The user's check; refused (false) when checking a node whose editor holds nothing.
    bool CheckNode(TFilterNode *node, bool on);
    TFrameFilterEditor *SecondEditor() const { return m_secondEditor; }
    bool SecondPanelShown() const;

    // Set when column visibility changed or settings were loaded; the browser resets it
    // after rebuilding its grid.
    bool Changed = false;
    // The editor made for date-time columns.
    std::function<TFrameFilterEditor *(QWidget *parent)> DateEditorClass;

    std::function<void(TFormFilter *)> OnTreeBuilt;
    std::function<void(TFrameLinkFilterEditor *, TMetaTable *)> OnLinkEditorPrepared;
    std::function<void(TFormFilter *)> OnFilterLoaded;

    QAction *actLoadFilter = nullptr;
    QAction *actSaveFilter = nullptr;
    QAction *actClearDates = nullptr;
    QAction *actHotFilter = nullptr;
    QAction *actIncludeParent = nullptr;
    QAction *actSwitchOff = nullptr;
    QAction *actSwitchOn = nullptr;
    QAction *actRefreshFilter = nullptr;
    QAction *actClearFilter = nullptr;
    QAction *actDesignerFilter = nullptr;
    QMenu *pmTree = nullptr;

signals:
    // The applied conditions may have changed: the browser refreshes.
    void filterChanged();

private:
    void BuildTree();
    void buildTable(TMetaTable *table, TFilterNode *parent, const QString &prefix, bool ownNode);
    TFilterNode *addNode(TFilterNode *parent, TMetaObject *object, int kind,
                         TFrameFilterEditor *editor, const QString &fieldName);
    TFrameFilterEditor *editorFor(db::FieldType type, int &kind);
    void readFieldTypes(TRegisterQuery *query);
    void editorChanged(TFrameFilterEditor *editor);
    void hotFilter(TFilterNode *node);
    void focusChanged();
    void updateSwitchActions();
    void resetLinkList(TFilterNode *node);
    QString listFor(TMetaTable *table) const;
    QString filterName(qint32 filterId) const;
    // A _RegistersFilters row or stored data exist for the id.
    bool filterExists(qint32 filterId) const;

    TRegister *m_register = nullptr;
    bool m_filterTree = true;
    bool m_includeDeleted = false;
    int m_editorCounter = 0;
    bool m_loading = false;
    QHash<QString, db::FieldType> m_fieldTypes; // upper-cased field name
    std::vector<TFrameFilterEditor *> m_editors;
    TFrameFilterEditor *m_secondEditor = nullptr;
    std::unique_ptr<db::Query> m_listQuery;

    TFilterTreeModel *m_model = nullptr;
    QTreeView *vstTree = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_editorPanel = nullptr;
    QWidget *m_secondPanel = nullptr;
    QVBoxLayout *m_editorLayout = nullptr;
    QVBoxLayout *m_secondLayout = nullptr;
};
