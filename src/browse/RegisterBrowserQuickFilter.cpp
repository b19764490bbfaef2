// The quick link filter on the left of a register browser: one table's records as a list,
// the focused record (with its sub-levels) restricting the rows.
#include "f_RegisterBrowserBase.h"
#include "filter/fr_LinkListModel.h"
#include "filter/fr_QuickLinkFilter.h"
#include "meta/MetaColumn.h"
#include "meta/MetaTable.h"
#include "meta/SqlText.h"
#include "register/Register.h"
#include "register/RegisterQuery.h"

#include <QAction>
#include <QDockWidget>
#include <QTimer>
#include <QTreeView>

void TFormRegisterBrowserBase::SetupQuickFilter()
{
    const QString name = RegisterQuery->QuickFilterTable();
    TMetaRegisterTable *table = nullptr;
    // The table is looked up by LocalName only when the option is set and a name is given, and the
    // first match wins. When none is found, the panel is hidden and the frame has no table.
    if ((RegisterQuery->RegisterOptions & TRegisterQuery::roShowQuickFilter) && !name.isEmpty())
        for (TMetaRegisterTable *candidate : Register().Tables)
            if (candidate->LocalName == name) {
                table = candidate;
                break;
            }
    if (!table) {
        FrameQuickLinkFilter->QuickTable = nullptr;
        m_quickFilterOpen = false;
        panQuickFilter->hide();
        return;
    }
    bindQuickFilter(table, true);
    FrameQuickLinkFilter->SetWithChildren(actWithChildren->isChecked());
    ShowQuickFilter(true);
}

void TFormRegisterBrowserBase::bindQuickFilter(TMetaRegisterTable *table, bool treeForm)
{
    TFrameQuickLinkFilter *frame = FrameQuickLinkFilter;
    frame->ListSQL = table->GetListSQL(false, true);
    QString exists;
    // Lists only records referenced by rows of the parent table whose Del is 0. In a tree form,
    // records that have children are listed too, so their branches stay reachable. A calculated
    // link column gets no condition.
    if (table->LinkColumn && table->LinkColumn->CalcSQL.isEmpty() && table->ParentTable) {
        exists = table->GetAliasSQL() + QStringLiteral(".id in (select ") +
                 table->LinkColumn->Name + QStringLiteral(" from ") + table->ParentTable->Name +
                 QStringLiteral(" where Del = 0 )");
        if (treeForm && table->IsTree)
            exists = QLatin1Char('(') + exists + QStringLiteral(" or exists(select id from ") +
                     QuoteName(table->Name) + QStringLiteral(" where Parent_ID = ") +
                     table->GetAliasSQL() + QStringLiteral(".id))");
    }
    frame->SetExistsCondition(exists);
    frame->SetFieldName(table->GetAliasSQL() + QStringLiteral(".id"));
    frame->QuickTable = table;
    frame->Prepare();
    // The first entry in tree order gets focus, and the change timer is then stopped so this
    // focusing does not restrict the rows a second time.
    if (!frame->Model()->TreeOrder().empty())
        frame->FocusEntry(frame->Model()->TreeOrder().front());
    frame->tmrChange->stop();
}

void TFormRegisterBrowserBase::ShowQuickFilter(bool visible)
{
    TFrameQuickLinkFilter *frame = FrameQuickLinkFilter;
    // An inactive frame or one without a table keeps the panel hidden and disabled.
    if (!frame->IsActive() || !frame->QuickTable) {
        m_quickFilterOpen = false;
        panQuickFilter->hide();
        panQuickFilter->setEnabled(false);
        return;
    }
    panQuickFilter->setEnabled(true);
    m_quickFilterOpen = visible;
    panQuickFilter->setVisible(visible);
    // While the panel is shown, the filter tree's node for the same table is hidden, its editor is
    // cleared and focus leaves it, so the two filters do not both restrict by that table.
    for (TFilterNode *node : Filter->Nodes()) {
        if (node->MetaObject != frame->QuickTable)
            continue;
        const QModelIndex index = Filter->Model()->IndexOf(node);
        Filter->Tree()->setRowHidden(index.row(), index.parent(), visible);
        if (visible) {
            if (node->Editor)
                node->Editor->Clear();
            if (node == Filter->FocusedNode() && !Filter->Nodes().empty())
                Filter->FocusNode(Filter->Nodes().front());
        }
    }
}

void TFormRegisterBrowserBase::panQuickFilterVisibleChanged(bool visible)
{
    // m_quickFilterOpen is set before setVisible in ShowQuickFilter, so the signal that call
    // raises ends here without recursing.
    if (visible != m_quickFilterOpen)
        ShowQuickFilter(visible);
}

bool TFormRegisterBrowserBase::quickFilterShown() const
{
    // Shown means enabled and not hidden.
    return panQuickFilter->isEnabled() && !panQuickFilter->isHidden();
}

void TFormRegisterBrowserBase::MoveToQuickFilter()
{
    TFilterNode *node = Filter->FocusedNode();
    auto table = node ? dynamic_cast<TMetaRegisterTable *>(node->MetaObject) : nullptr;
    if (!table || node->Kind != TFilterNode::Table)
        return;
    // Hiding first shows the old table's node in the filter tree again, before the focused table
    // takes its place in the panel.
    ShowQuickFilter(false);
    bindQuickFilter(table, false);
    ShowQuickFilter(true);
}
