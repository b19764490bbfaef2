// The filter window: its tree, the editors and the reaction to their changes.
#include "f_Filter.h"

#include "f_DesignerFilter.h"
#include "fr_BitFilterEditor.h"
#include "fr_LinkFilterEditor.h"
#include "fr_MultiDateFilterEditor.h"
#include "fr_NumericFilterEditor.h"
#include "fr_TextFilterEditor.h"
#include "meta/MetaPath.h"
#include "meta/MetaTable.h"
#include "meta/SqlText.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "platform/ui/DialogRunner.h"
#include "register/RegisterQuery.h"
#include "shell/ConnectInfo.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// True only for register tables reached through a link column; these are the nodes whose list
// editor hotFilter and ClearFilter rebuild.
bool isLinkedRegisterTable(const TMetaObject *object)
{
    auto table = dynamic_cast<const TMetaRegisterTable *>(object);
    return table && table->LinkColumn;
}

QAction *checkable(QAction *action, bool checked)
{
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

} // namespace

TFormFilter::TFormFilter(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Фильтр"));
    // Default factory for date editors, called by editorFor; it can be replaced before the tree is
    // built.
    DateEditorClass = [](QWidget *owner) { return new TFrameMultiDateFilterEditor(owner); };
    m_model = new TFilterTreeModel(this);
    // Captions and check-box clicks are routed from the model back into this form.
    m_model->Caption = [this](const TFilterNode *node) { return Caption(node); };
    // CheckNode's return value tells the model whether the click was accepted.
    m_model->OnCheckRequest = [this](TFilterNode *node, bool on) { return CheckNode(node, on); };
    m_model->SwitchedOffIcon = style()->standardIcon(QStyle::SP_DialogCancelButton);

    auto layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(this);
    vstTree = new QTreeView(m_splitter);
    vstTree->setObjectName(QStringLiteral("vstTree"));
    vstTree->setHeaderHidden(true);
    vstTree->setModel(m_model);
    vstTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The editor on the right is the focused node's, however the node got the focus.
    connect(vstTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { focusChanged(); });
    m_editorPanel = new QWidget(m_splitter);
    m_editorLayout = new QVBoxLayout(m_editorPanel);
    m_editorLayout->setContentsMargins(0, 0, 0, 0);
    m_secondPanel = new QWidget(m_splitter);
    m_secondPanel->setObjectName(QStringLiteral("pnlSecond"));
    m_secondPanel->setMinimumWidth(50);
    m_secondLayout = new QVBoxLayout(m_secondPanel);
    m_secondLayout->setContentsMargins(0, 0, 0, 0);
    // The second panel stays hidden until focusChanged puts the parent's editor in it.
    m_secondPanel->hide();
    layout->addWidget(m_splitter);

    pmTree = new QMenu(this);
    actLoadFilter = pmTree->addAction(QStringLiteral("Загрузить фильтр"));
    actSaveFilter = pmTree->addAction(QStringLiteral("Сохранить фильтр"));
    pmTree->addSeparator();
    actClearDates = checkable(pmTree->addAction(QStringLiteral("Очищать даты")), true);
    actHotFilter = checkable(pmTree->addAction(QStringLiteral("Фильтрация справочников")), true);
    actIncludeParent =
        checkable(pmTree->addAction(QStringLiteral("Показывать следующий уровень")), false);
    pmTree->addSeparator();
    actSwitchOff = pmTree->addAction(QStringLiteral("Отключить"));
    actSwitchOn = pmTree->addAction(QStringLiteral("Включить"));
    pmTree->addSeparator();
    actRefreshFilter = pmTree->addAction(QStringLiteral("Обновить фильтр"));
    actRefreshFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    actClearFilter = pmTree->addAction(QStringLiteral("Очистить фильтр"));
    actDesignerFilter = pmTree->addAction(QStringLiteral("Выбор полей в фильтр"));
    // Adding the menu actions to the widget makes their shortcuts, such as Ctrl+F5, work while the
    // menu is closed.
    addActions(pmTree->actions());

    connect(vstTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Refreshed before the popup so the switch items fit the focused node.
        updateSwitchActions();
        pmTree->popup(vstTree->viewport()->mapToGlobal(pos));
    });
    connect(actLoadFilter, &QAction::triggered, this, [this] { LoadFilterDialog(); });
    connect(actSaveFilter, &QAction::triggered, this, [this] { SaveFilterDialog(); });
    // Toggling the hot filter runs RefreshFilter, which unchecks every node.
    connect(actHotFilter, &QAction::toggled, this, [this] { RefreshFilter(); });
    // Re-runs focusChanged so the second panel appears or disappears at once.
    connect(actIncludeParent, &QAction::toggled, this, [this] { focusChanged(); });
    connect(actSwitchOff, &QAction::triggered, this, [this] { SwitchColumn(false); });
    connect(actSwitchOn, &QAction::triggered, this, [this] { SwitchColumn(true); });
    connect(actRefreshFilter, &QAction::triggered, this, [this] { RefreshFilter(); });
    connect(actClearFilter, &QAction::triggered, this, [this] { ClearFilter(); });
    connect(actDesignerFilter, &QAction::triggered, this, [this] { ChooseFields(); });
}

TFormFilter::~TFormFilter() = default;

void TFormFilter::Prepare(TRegisterQuery &query)
{
    // roFilterTree decides whether linked tables nest under their link's node or go to the top
    // level.
    Bind(&query.Register(), &query, (query.RegisterOptions & TRegisterQuery::roFilterTree) != 0);
}

void TFormFilter::Bind(TRegister *reg, TRegisterQuery *query, bool filterTree)
{
    m_register = reg;
    m_filterTree = filterTree;
    m_listQuery = std::make_unique<db::Query>(ConnectInfo.Connection);
    m_listQuery->setParamCheck(false);
    // Field types must be read before BuildTree, because buildTable skips columns whose type is
    // unknown.
    readFieldTypes(query);
    BuildTree();
}

// Uses the query's fields when there are any. Otherwise it opens the register's SQL with "where 1
// = 0", which returns the field list but no rows. Names are upper-cased so the lookup in
// buildTable ignores case.
void TFormFilter::readFieldTypes(TRegisterQuery *query)
{
    m_fieldTypes.clear();
    if (query && !query->Fields().isEmpty()) {
        for (const TRegisterField &field : query->Fields())
            m_fieldTypes.insert(field.FieldName.toUpper(), field.Type);
        return;
    }
    if (!m_register || !m_register->MainTable)
        return;
    db::Query probe(ConnectInfo.Connection);
    probe.setParamCheck(false);
    probe.setSql(
        StripComments(m_register->BuildSQL(false) + CRLF + QStringLiteral(" where 1 = 0")));
    probe.open();
    for (int i = 0; i < probe.fieldCount(); ++i)
        m_fieldTypes.insert(probe.field(i).name().toUpper(), probe.field(i).type());
    probe.close();
}

void TFormFilter::BuildTree()
{
    // m_secondEditor is cleared first because it points at one of the editors deleted next. The
    // editors and nodes are rebuilt inside the model's reset.
    m_model->Reset([this] {
        m_secondEditor = nullptr;
        for (TFrameFilterEditor *editor : m_editors)
            delete editor;
        m_editors.clear();
        m_model->Root().Children.clear();
        if (m_register && m_register->MainTable)
            buildTable(m_register->MainTable, &m_model->Root(), QString(), false);
    });
    vstTree->expandAll();
    const auto nodes = Nodes();
    // Focusing the first node also shows its editor through focusChanged.
    if (!nodes.empty())
        FocusNode(nodes.front());
    if (OnTreeBuilt)
        OnTreeBuilt(this);
}

QString TFormFilter::listFor(TMetaTable *table) const
{
    return table->GetListSQL(true, true);
}

// With ownNode set, the table gets its own Table node holding a link editor, and its elements go
// under that node. Without it, the elements attach directly to parent. The prefix is prepended to
// the node's field name.
void TFormFilter::buildTable(TMetaTable *table, TFilterNode *parent, const QString &prefix,
                             bool ownNode)
{
    TFilterNode *node = parent;
    if (ownNode) {
        auto editor = new TFrameLinkFilterEditor(m_editorPanel);
        editor->SetQuery(m_listQuery.get());
        editor->ListSQL = listFor(table);
        auto reg = dynamic_cast<TMetaRegisterTable *>(table);
        // Limits the list to records referenced from the parent table's rows with Del = 0, plus
        // records that have children when the table is a tree. For example, alias T, link column
        // Client_ID and parent Orders give "T.id in (select Client_ID from Orders where Del = 0
        // )". No condition is added when the link column is calculated.
        if (reg && reg->LinkColumn && reg->LinkColumn->CalcSQL.isEmpty() && reg->ParentTable) {
            QString exists = table->GetAliasSQL() + QStringLiteral(".id in (select ") +
                             reg->LinkColumn->Name + QStringLiteral(" from ") +
                             reg->ParentTable->Name + QStringLiteral(" where Del = 0 )");
            if (table->IsTree)
                exists = QLatin1Char('(') + exists + QStringLiteral(" or exists(select id from ") +
                         QuoteName(table->Name) + QStringLiteral(" where Parent_ID = ") +
                         table->GetAliasSQL() + QStringLiteral(".id))");
            editor->SetExistsCondition(exists);
        }
        node = addNode(parent, table, TFilterNode::Table, editor,
                       prefix + table->GetAliasSQL() + QStringLiteral(".id"));
        if (OnLinkEditorPrepared)
            OnLinkEditorPrepared(editor, table);
    }

    // Columns, selectors and links by Ord; equal Ord keeps that order.
    QList<TMetaColumn *> elements;
    for (TMetaColumn *column : table->Columns)
        InsertByOrd(elements, column);
    for (TMetaSelector *selector : table->Selectors)
        InsertByOrd(elements, selector);
    for (TMetaLink *link : table->Links)
        InsertByOrd(elements, link);

    for (TMetaColumn *element : elements) {
        // Each target table of a selector gets its own Table node, with prefix "<expr> = <id> and
        // ". For example, expression X and target id 7 give "X = 7 and T.id".
        if (auto selector = dynamic_cast<TMetaSelector *>(element)) {
            if (!selector->VisibleInFilter)
                continue;
            auto editor = new TFrameLinkFilterEditor(m_editorPanel);
            editor->SetQuery(m_listQuery.get());
            editor->ListSQL = selector->GetSQL();
            const QString expression = selector->GetValueSQL();
            TFilterNode *selectorNode =
                addNode(node, selector, TFilterNode::Selector, editor, expression);
            for (TMetaTable *target : selector->Tables)
                buildTable(target, selectorNode,
                           expression + QStringLiteral(" = ") + QString::number(target->Id) +
                               QStringLiteral(" and "),
                           true);
        } else if (auto link = dynamic_cast<TMetaLink *>(element)) {
            // Links are always followed. VisibleInFilter only decides whether the linked table
            // gets its own node or merges its columns into the current one; without filterTree it
            // goes under the root.
            if (link->LinkTable)
                buildTable(link->LinkTable, m_filterTree ? node : &m_model->Root(), QString(),
                           link->VisibleInFilter);
        } else if (element->VisibleInFilter) {
            // Columns whose type was not read, or whose type has no editor, get no node.
            const auto type = m_fieldTypes.constFind(::GetPathName(element).toUpper());
            if (type == m_fieldTypes.constEnd())
                continue;
            int kind = 0;
            TFrameFilterEditor *editor = editorFor(*type, kind);
            if (!editor)
                continue;
            auto calc = dynamic_cast<TMetaCalcColumn *>(element);
            // Calc columns filter on their SQL expression, other columns on their value SQL.
            addNode(node, element, kind, editor, calc ? calc->GetSQL() : element->GetValueSQL());
        }
    }
}

// Memo counts as text. For any other unlisted type it returns null and leaves kind untouched.
TFrameFilterEditor *TFormFilter::editorFor(db::FieldType type, int &kind)
{
    if (db::isNumericType(type)) {
        kind = TFilterNode::Number;
        return new TFrameNumericFilterEditor(m_editorPanel);
    }
    if (db::isStringType(type) || type == db::FieldType::Memo) {
        kind = TFilterNode::Text;
        return new TFrameTextFilterEditor(m_editorPanel);
    }
    if (type == db::FieldType::DateTime) {
        kind = TFilterNode::Date;
        return DateEditorClass(m_editorPanel);
    }
    if (type == db::FieldType::Boolean) {
        kind = TFilterNode::YesNo;
        return new TFrameBitFilterEditor(m_editorPanel);
    }
    return nullptr;
}

TFilterNode *TFormFilter::addNode(TFilterNode *parent, TMetaObject *object, int kind,
                                  TFrameFilterEditor *editor, const QString &fieldName)
{
    // The counter is never reset, so object names stay unique across rebuilds.
    editor->setObjectName(QStringLiteral("Frame") + QString::number(m_editorCounter++));
    editor->SetFieldName(fieldName);
    editor->hide();
    m_editorLayout->addWidget(editor);
    connect(editor, &TFrameFilterEditor::changed, this, &TFormFilter::editorChanged);
    // m_editors owns the editor until BuildTree deletes it.
    m_editors.push_back(editor);
    auto node = std::make_unique<TFilterNode>();
    node->MetaObject = object;
    node->Kind = kind;
    node->Editor = editor;
    node->Parent = parent;
    parent->Children.push_back(std::move(node));
    return parent->Children.back().get();
}

QString TFormFilter::Caption(const TFilterNode *node) const
{
    // A linked register table is captioned with its link column's name.
    if (auto reg = dynamic_cast<const TMetaRegisterTable *>(node->MetaObject);
        reg && reg->LinkColumn)
        return reg->LinkColumn->LocalName;
    return node->MetaObject->LocalName;
}

QString TFormFilter::PathKey(const TFilterNode *node) const
{
    return GetIdPath(node->MetaObject);
}

TFilterNode *TFormFilter::FindNode(const QString &pathKey)
{
    // First node whose id path matches, by linear search.
    for (TFilterNode *node : Nodes())
        if (PathKey(node) == pathKey)
            return node;
    return nullptr;
}

TFilterNode *TFormFilter::FocusedNode() const
{
    return m_model->NodeAt(vstTree->currentIndex());
}

void TFormFilter::FocusNode(TFilterNode *node)
{
    vstTree->setCurrentIndex(m_model->IndexOf(node));
    focusChanged();
}

bool TFormFilter::CheckNode(TFilterNode *node, bool on)
{
    // Focuses the node first so its editor is shown. Checking is refused while the editor holds no
    // active condition, but unchecking is always allowed.
    vstTree->setCurrentIndex(m_model->IndexOf(node));
    focusChanged();
    if (on && !node->Editor->IsActive())
        return false;
    if (node->Checked != on) {
        node->Checked = on;
        if (actHotFilter->isChecked())
            hotFilter(node);
        emit filterChanged();
    }
    // Redrawn even when the tick is unchanged.
    m_model->Redraw();
    return true;
}

void TFormFilter::editorChanged(TFrameFilterEditor *editor)
{
    TFilterNode *node = nullptr;
    for (TFilterNode *candidate : Nodes())
        if (candidate->Editor == editor) {
            node = candidate;
            break;
        }
    if (!node)
        return;
    const bool was = node->Checked;
    // The tick follows the editor's active state. filterChanged fires only if the node was or now
    // is checked, so an edit that leaves the condition inactive emits nothing.
    node->Checked = editor->IsActive();
    if (actHotFilter->isChecked())
        hotFilter(node);
    m_model->Redraw();
    if (was || node->Checked)
        emit filterChanged();
}

// The record list of a linked table shows only the records that meet the conditions set
// on that table's own columns and the tables below it.
void TFormFilter::hotFilter(TFilterNode *node)
{
    TFilterNode *parent = node->Parent;
    // Acts only for nodes whose parent is a linked register table; the rest return at once.
    if (!parent || parent == &m_model->Root() || !isLinkedRegisterTable(parent->MetaObject))
        return;
    auto editor = static_cast<TFrameLinkFilterEditor *>(parent->Editor);
    auto table = static_cast<TMetaRegisterTable *>(parent->MetaObject);
    editor->Clear();
    QString text = table->GetListSQL(true, false);
    QString conditions;
    for (const auto &child : parent->Children)
        child->Walk([&](TFilterNode *below) {
            if (isLinkedRegisterTable(below->MetaObject) &&
                (below->Checked || below->HasCheckedBelow()))
                text +=
                    QLatin1Char(' ') +
                    static_cast<TMetaRegisterTable *>(below->MetaObject)->LinkColumn->GetJoinSQL();
            if (below->Checked) {
                const QString condition = below->Editor->GetFilterText();
                if (!condition.isEmpty())
                    conditions += QStringLiteral(" and ") + condition;
            }
        });
    if (!conditions.isEmpty())
        text += QStringLiteral("/*Filter*/ where 1 = 1 ") + conditions;
    editor->ListSQL = text;
    if (OnLinkEditorPrepared)
        OnLinkEditorPrepared(editor, table);
    // Marked unprepared so it reloads the next time it is shown; a visible editor reloads now.
    editor->SetPrepared(false);
    if (editor->isVisible())
        editor->Prepare();
}

// Restores the unfiltered list. The focused editor reloads now; the others reload when they are
// next shown.
void TFormFilter::resetLinkList(TFilterNode *node)
{
    auto editor = static_cast<TFrameLinkFilterEditor *>(node->Editor);
    auto table = static_cast<TMetaTable *>(node->MetaObject);
    editor->ListSQL = listFor(table);
    if (OnLinkEditorPrepared)
        OnLinkEditorPrepared(editor, table);
    if (node == FocusedNode())
        editor->Prepare();
    else
        editor->SetPrepared(false);
}

void TFormFilter::RefreshFilter()
{
    // Unchecks every node without clearing the editors; Table nodes get their default lists back.
    for (TFilterNode *node : Nodes()) {
        node->Checked = false;
        if (node->Kind == TFilterNode::Table)
            resetLinkList(node);
    }
    m_model->Redraw();
    emit filterChanged();
}

void TFormFilter::ClearFilter()
{
    const bool hot = actHotFilter->isChecked();
    {
        // The blocker stops the toggle from calling RefreshFilter. With the hot filter off, any
        // editorChanged raised by Clear skips hotFilter.
        const QSignalBlocker block(actHotFilter);
        actHotFilter->setChecked(false);
        for (TFilterNode *node : Nodes()) {
            node->Editor->Clear();
            node->Checked = false;
        }
        actHotFilter->setChecked(hot);
    }
    for (TFilterNode *node : Nodes())
        if (node->Kind == TFilterNode::Table && isLinkedRegisterTable(node->MetaObject))
            resetLinkList(node);
    m_model->Redraw();
    emit filterChanged();
}

void TFormFilter::focusChanged()
{
    m_secondPanel->hide();
    // The borrowed parent editor returns to the main panel before the hiding loop below.
    if (m_secondEditor) {
        m_secondEditor->hide();
        m_secondEditor->setParent(m_editorPanel);
        m_editorLayout->addWidget(m_secondEditor);
        m_secondEditor = nullptr;
    }
    TFilterNode *node = FocusedNode();
    for (TFrameFilterEditor *editor : m_editors)
        if (!node || editor != node->Editor)
            editor->hide();
    if (!node)
        return;
    if (!node->Editor->Prepared())
        node->Editor->Prepare();
    node->Editor->show();
    TFilterNode *parent = node->Parent;
    // Shows the parent's editor only for a Table node whose parent is neither the root nor a
    // Selector node.
    if (actIncludeParent->isChecked() && node->Kind == TFilterNode::Table && parent &&
        parent != &m_model->Root() && parent->Kind != TFilterNode::Selector) {
        m_secondEditor = parent->Editor;
        if (!m_secondEditor->Prepared())
            m_secondEditor->Prepare();
        m_secondEditor->setParent(m_secondPanel);
        m_secondLayout->addWidget(m_secondEditor);
        m_secondEditor->show();
        m_secondPanel->show();
    }
    updateSwitchActions();
}

bool TFormFilter::SecondPanelShown() const
{
    return !m_secondPanel->isHidden();
}

void TFormFilter::updateSwitchActions()
{
    actSwitchOff->setEnabled(false);
    actSwitchOn->setEnabled(false);
    TFilterNode *node = FocusedNode();
    if (!node || !node->IsColumn())
        return;
    auto column = static_cast<TMetaColumn *>(node->MetaObject);
    // Plain columns of the main table cannot be switched; other columns offer whichever action
    // flips their Visible.
    const bool topPlain =
        column->Table == m_register->MainTable && !dynamic_cast<TMetaCalcColumn *>(column);
    if (topPlain)
        return;
    actSwitchOff->setEnabled(column->Visible);
    actSwitchOn->setEnabled(!column->Visible);
}

void TFormFilter::SwitchColumn(bool visible)
{
    // Re-evaluated because a shortcut can fire without the menu being opened.
    updateSwitchActions();
    QAction *action = visible ? actSwitchOn : actSwitchOff;
    if (!action->isEnabled())
        return;
    static_cast<TMetaColumn *>(FocusedNode()->MetaObject)->Visible = visible;
    Changed = true;
    updateSwitchActions();
    m_model->Redraw();
}

void TFormFilter::SetIncludeDeleted(bool include)
{
    // Emits only on a real change.
    if (m_includeDeleted == include)
        return;
    m_includeDeleted = include;
    emit filterChanged();
}

bool TFormFilter::ChooseFields()
{
    if (!m_register || !m_register->MainTable)
        return false;
    TFormDesignerFilter dialog(m_register, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return false;
    WaitCursor wait;
    setUpdatesEnabled(false);
    // Passing nullptr forces the field types to be re-read from the register's SQL before the tree
    // is rebuilt with the new choice.
    readFieldTypes(nullptr);
    BuildTree();
    setUpdatesEnabled(true);
    emit filterChanged();
    return true;
}
