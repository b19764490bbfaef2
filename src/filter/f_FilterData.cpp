// The filter window's texts and stored data: the WHERE text, saved filters, the rights
// text and the registry settings.
#include "ConditionLoading.h"
#include "f_Filter.h"
#include "f_FilterSave.h"
#include "fr_FilterEditor.h"
#include "meta/MetaTable.h"
#include "meta/ResultIDs.h"
#include "meta/SqlText.h"
#include "platform/db/Atomic.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/DialogRunner.h"
#include "register/Register.h"
#include "shell/ConnectInfo.h"

#include <QHash>
#include <QSet>

namespace {

// Date nodes are recognised by their node kind. LoadFilterData uses this test to spare their
// editors from clearing.
bool isDateEditor(const TFilterNode *node)
{
    return node->Kind == TFilterNode::Date;
}

// One _FilterData row, keyed in LoadFilterData by its Field path. GroupType 1 marks a grouping
// column and 2 an aggregated one, matching what SaveFilterData writes.
struct StoredRow {
    QString Data;
    qint64 GroupType = 0;
    bool ToX = false;
    qint64 AggType = 0;
};

} // namespace

// Walks the tree depth-first in model order. Each checked node's non-empty condition is appended
// after " and ". A checked node whose editor returns empty text adds nothing.
QString TFormFilter::GetWhereText(bool conditionsOnly) const
{
    QString text;
    if (!conditionsOnly) {
        text = WhereFilterMarker;
        if (!m_includeDeleted && m_register && m_register->MainTable)
            text += QStringLiteral(" and ") + m_register->MainTable->GetAliasSQL() +
                    QStringLiteral(".Del = 0");
    }
    // Declared as std::function so the lambda can call itself recursively.
    std::function<void(const TFilterNode *)> walk = [&](const TFilterNode *node) {
        if (node->Checked) {
            const QString condition = node->Editor->GetFilterText();
            if (!condition.isEmpty())
                text += QStringLiteral(" and ") + condition;
        }
        // A Selector's checked children are alternatives. They are joined by " or " inside one
        // parenthesised group, and the walk stops there, so nothing below those children is
        // visited. E.g. children giving A and B yield " and (A or B)", after the selector's own
        // condition if it is checked.
        if (node->Kind == TFilterNode::Selector) {
            QStringList group;
            for (const auto &child : node->Children)
                if (child->Checked) {
                    const QString condition = child->Editor->GetFilterText();
                    if (!condition.isEmpty())
                        group << condition;
                }
            if (!group.isEmpty())
                text += QStringLiteral(" and (") + group.join(QStringLiteral(" or ")) +
                        QLatin1Char(')');
            return;
        }
        for (const auto &child : node->Children)
            walk(child.get());
    };
    // The root holds no condition, so the walk starts from its children.
    for (const auto &child : const_cast<TFormFilter *>(this)->m_model->Root().Children)
        walk(child.get());
    return text;
}

// Replaces a filter's stored rows in one atomic run: it deletes every row of the id, then inserts
// one row per qualifying node. Without a register, or with register id 0, nothing is written.
void TFormFilter::SaveFilterData(qint32 filterId)
{
    if (!m_register || m_register->Id == 0)
        return;
    WaitCursor wait;
    db::Connection *connection = ConnectInfo.Connection;
    db::runAtomically(*connection, [&] {
        db::Query q(connection);
        q.setSql(QStringLiteral("delete from _FilterData where RegisterFilter_id = :id"));
        q.setParam(QStringLiteral("id"), filterId);
        q.execSql();
        // The insert statement is set once and re-executed with fresh parameters for each node.
        q.setSql(
            QStringLiteral("insert into _FilterData (RegisterFilter_id, Field, Data, GroupType, "
                           "ToX, AggType) values (:id, :field, :data, :group, :tox, :agg)"));
        for (TFilterNode *node : Nodes()) {
            const QString save = node->Editor->GetSaveText();
            auto column = node->IsColumn() ? static_cast<TMetaColumn *>(node->MetaObject) : nullptr;
            const bool grouped = column && column->GroupRole != TMetaColumn::RoleNone;
            // A grouped or aggregated column is stored even when unchecked. Its Data is then
            // empty, so loading restores only the grouping.
            if (!((node->Checked && !save.isEmpty()) || grouped))
                continue;
            q.setParam(QStringLiteral("id"), filterId);
            q.setParam(QStringLiteral("field"), PathKey(node));
            q.setParam(QStringLiteral("data"), node->Checked ? save : QString());
            QVariant group, agg;
            bool tox = false;
            if (column && column->GroupRole == TMetaColumn::RoleGroup) {
                group = 1;
                tox = column->ToX;
            } else if (column && column->GroupRole == TMetaColumn::RoleAggregate) {
                group = 2;
                // Only the low five bits are kept; e.g. Aggregates 0x35 is stored as 0x15.
                agg = int(column->Aggregates & 0x1F);
            }
            q.setParam(QStringLiteral("group"), group);
            // ToX is stored as -1 for true and 0 for false.
            q.setParam(QStringLiteral("tox"), tox ? -1 : 0);
            q.setParam(QStringLiteral("agg"), agg);
            q.execSql();
        }
    });
}

// Falls back to the number itself when no _RegistersFilters row has the id, so a warning can still
// name the filter.
QString TFormFilter::filterName(qint32 filterId) const
{
    db::Query q(ConnectInfo.Connection);
    q.setSql(QStringLiteral("select Name from _RegistersFilters where id = :id"));
    q.setParam(QStringLiteral("id"), filterId);
    q.open();
    return q.isEmpty() ? QString::number(filterId) : q.field(0).asString();
}

bool TFormFilter::LoadFilterData(qint32 filterId)
{
    // Without a register or with register id 0, nothing is reset and the load counts as complete.
    if (!m_register || m_register->Id == 0)
        return true;
    WaitCursor wait;
    QHash<QString, StoredRow> rows;
    {
        db::Query q(ConnectInfo.Connection);
        q.setSql(QStringLiteral("select * from _FilterData where RegisterFilter_id = :id"));
        q.setParam(QStringLiteral("id"), filterId);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            StoredRow row;
            row.Data = q.fieldByName(QStringLiteral("Data")).asString();
            row.GroupType = q.fieldByName(QStringLiteral("GroupType")).asInteger();
            row.ToX = q.fieldByName(QStringLiteral("ToX")).asBoolean();
            row.AggType = q.fieldByName(QStringLiteral("AggType")).asInteger();
            // A duplicate Field replaces the earlier row, so the last row read wins.
            rows.insert(q.fieldByName(QStringLiteral("Field")).asString(), row);
        }
    }

    std::vector<filter::ConditionLoadError> errors;
    QSet<QString> matched;
    const std::vector<TFilterNode *> nodes = Nodes();
    // Backwards: a table's own choice is restored after its sub-nodes, whose changes clear
    // it through the filtering of reference lists.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        TFilterNode *node = *it;
        // Date nodes keep their editor's content. Unless actClearDates is checked, they also keep
        // their check state.
        if (!isDateEditor(node))
            node->Editor->Clear();
        else if (actClearDates->isChecked())
            node->Checked = false; // the date editor keeps its periods
        // Every column is reset to no grouping and aggregate 1 before its stored row is applied.
        // Columns without a row therefore lose any earlier grouping.
        auto column = node->IsColumn() ? static_cast<TMetaColumn *>(node->MetaObject) : nullptr;
        if (column) {
            column->GroupRole = TMetaColumn::RoleNone;
            column->Aggregates = 1;
            column->ToX = false;
        }
        const auto row = rows.constFind(PathKey(node));
        if (row == rows.constEnd())
            continue;
        // Recorded so that stored rows with no matching node can be found after the loop.
        matched.insert(row.key());
        if (!row->Data.isEmpty()) {
            // A damaged condition is collected with the node's caption instead of aborting, so the
            // remaining nodes still load.
            try {
                node->Editor->SetSaveText(row->Data);
            } catch (const filter::FilterTextError &error) {
                errors.push_back({Caption(node), error.message()});
            }
        }
        // GroupType values other than 1 and 2 leave the column ungrouped.
        if (column && row->GroupType == 1) {
            column->GroupRole = TMetaColumn::RoleGroup;
            column->ToX = row->ToX;
        } else if (column && row->GroupType == 2) {
            column->GroupRole = TMetaColumn::RoleAggregate;
            // The low four bits and bit 0x10 are kept, and higher bits are dropped; e.g. AggType
            // 0x35 gives 0x15. A result of 0 falls back to 1.
            quint8 bits = quint8(row->AggType & 0x0F);
            if (row->AggType & 0x10)
                bits |= 0x10;
            column->Aggregates = bits == 0 ? 1 : bits;
        }
    }
    // Editors and columns were changed directly, so the view is told to repaint once.
    m_model->Redraw();
    if (!errors.empty())
        ShowWarning(filter::LoadErrorsText(filterName(filterId), errors));
    if (OnFilterLoaded)
        OnFilterLoaded(this);
    emit filterChanged();
    // A stored condition whose column is no longer in the tree is passed over quietly, but
    // the filter did not load completely.
    bool lost = false;
    // Only rows carrying condition data count. A grouping-only row for a vanished column does not
    // make the load incomplete.
    for (auto row = rows.constBegin(); row != rows.constEnd(); ++row)
        lost = lost || (!row->Data.isEmpty() && !matched.contains(row.key()));
    return errors.empty() && !lost;
}

// Sums the matches of both tables in one statement. The id is bound twice because each subquery
// uses its own parameter name.
bool TFormFilter::filterExists(qint32 filterId) const
{
    db::Query q(ConnectInfo.Connection);
    q.setSql(QStringLiteral("select (select count(*) from _RegistersFilters where id = :id) + "
                            "(select count(*) from _FilterData where RegisterFilter_id = :data)"));
    q.setParam(QStringLiteral("id"), filterId);
    q.setParam(QStringLiteral("data"), filterId);
    q.open();
    return !q.isEmpty() && q.field(0).asInteger() > 0;
}

// For each id, loads the filter into the tree and takes its conditions. The parenthesised groups
// are ORed together, one per line. Loading replaces whatever the user had set in the editors.
QString TFormFilter::RightsFilterText(const TResultIDs &filterIds)
{
    // Loading a filter also sets the columns' grouping; a restriction must not change it.
    struct Grouping {
        TMetaColumn *Column;
        quint8 Role, Aggregates;
        bool ToX;
    };
    std::vector<Grouping> grouping;
    for (TFilterNode *node : Nodes())
        if (node->IsColumn()) {
            auto column = static_cast<TMetaColumn *>(node->MetaObject);
            grouping.push_back({column, column->GroupRole, column->Aggregates, column->ToX});
        }

    QString result;
    for (int i = 0; i < filterIds.GetCount(); ++i) {
        const qint32 id = filterIds.GetItem(i);
        // A missing filter is never loaded, because the && short-circuits. The tree then still
        // holds the previous id's conditions, but that text is replaced by "1 = 0" below.
        const bool complete = filterExists(id) && LoadFilterData(id);
        QString text = GetWhereText(true);
        // Strips everything through the first "and" plus the following space. Text from
        // conditionsOnly begins " and cond", so "and" sits at index 1 and five characters go; e.g.
        // " and A.X = 1" becomes "A.X = 1".
        const qsizetype at = text.indexOf(QLatin1String("and"));
        if (at >= 0)
            text.remove(0, at + 4);
        // A restriction that is gone or lost a condition would show rows it should hide.
        if (!complete)
            text = QStringLiteral("1 = 0");
        // A complete filter with no conditions adds no disjunct. When every filter is like that,
        // the result is an empty string.
        if (text.isEmpty())
            continue;
        // E.g. ids giving A and B produce "(A)" CRLF " or (B)" CRLF.
        result += (result.isEmpty() ? QStringLiteral("(") : QStringLiteral(" or (")) + text +
                  QLatin1Char(')') + CRLF;
    }
    ClearFilter();
    // Puts back the grouping recorded before the loads, which LoadFilterData reset on every
    // column.
    for (const Grouping &g : grouping) {
        g.Column->GroupRole = g.Role;
        g.Column->Aggregates = g.Aggregates;
        g.Column->ToX = g.ToX;
    }
    return result;
}

// Deletes the whole key first, so subkeys of nodes no longer in the tree do not linger. Each
// column or selector node then gets a subkey named by its path key.
void TFormFilter::SaveSettings(const QString &key)
{
    RegistryStore store;
    store.deleteKey(key);
    store.openKey(key, true);
    store.writeBool(QStringLiteral("IncludeParent"), actIncludeParent->isChecked());
    store.writeInteger(QStringLiteral("SecondFrameWidth"), m_secondPanel->width());
    for (TFilterNode *node : Nodes()) {
        if (!node->IsColumn() && node->Kind != TFilterNode::Selector)
            continue;
        store.openKey(key + QLatin1Char('\\') + PathKey(node), true);
        store.writeBool(QStringLiteral("Visible"),
                        static_cast<TMetaColumn *>(node->MetaObject)->Visible);
    }
    store.closeKey();
}

// The destructor of setChanged sets Changed on every exit, including the early return for a
// missing key.
void TFormFilter::LoadSettings(const QString &key)
{
    struct SetChanged {
        bool &flag;
        ~SetChanged() { flag = true; }
    } setChanged{Changed};
    RegistryStore store;
    if (!store.keyExists(key))
        return;
    store.openKey(key, false);
    if (store.valueExists(QStringLiteral("IncludeParent")))
        actIncludeParent->setChecked(store.readBool(QStringLiteral("IncludeParent")));
    if (store.valueExists(QStringLiteral("SecondFrameWidth")))
        m_secondPanel->resize(store.readInteger(QStringLiteral("SecondFrameWidth")),
                              m_secondPanel->height());
    for (TFilterNode *node : Nodes()) {
        if (!node->IsColumn() && node->Kind != TFilterNode::Selector)
            continue;
        const QString subkey = key + QLatin1Char('\\') + PathKey(node);
        // Nodes without a stored subkey keep their current visibility.
        if (!store.openKey(subkey, false))
            continue;
        if (store.valueExists(QStringLiteral("Visible")))
            static_cast<TMetaColumn *>(node->MetaObject)->Visible =
                store.readBool(QStringLiteral("Visible"));
    }
    store.closeKey();
    // Visibility drives the switched-off icon, so the view is repainted.
    m_model->Redraw();
}

bool TFormFilter::LoadFilterDialog()
{
    if (!m_register)
        return false;
    TFormFilterSave dialog(m_register->Id, TFormFilterSave::Load, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return false;
    // Whether the load was complete is ignored here; true only means the dialog was accepted.
    LoadFilterData(dialog.ChosenId());
    return true;
}

bool TFormFilter::SaveFilterDialog()
{
    if (!m_register)
        return false;
    TFormFilterSave dialog(m_register->Id, TFormFilterSave::Save, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return false;
    SaveFilterData(dialog.ChosenId());
    return true;
}
