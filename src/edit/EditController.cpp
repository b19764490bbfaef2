// The edit cycle: filling the editors, checking the values, writing the row.
#include "EditController.h"

#include "EditSql.h"
#include "Editors.h"
#include "dictionary/History.h"
#include "meta/MetaTable.h"
#include "platform/db/Atomic.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "shell/ConnectInfo.h"

#include <QDateTime>
#include <QTabWidget>
#include <optional>

TEditController::TEditController(QObject *owner) : QObject(owner) {}

// The destructor frees only the rules and links this controller owns; the editors the links point
// at are widgets and are not deleted here.
TEditController::~TEditController()
{
    qDeleteAll(UniqueRules);
    qDeleteAll(DataLinks);
}

TDataLink *TEditController::LinkOf(const QWidget *editor) const
{
    for (TDataLink *link : DataLinks)
        if (link->Control == editor)
            return link;
    return nullptr;
}

// Column names are compared ignoring letter case, and the first match wins, so a column bound
// twice in DataLinkDefs is found through its first link.
TDataLink *TEditController::LinkOfColumn(const QString &columnName) const
{
    for (TDataLink *link : DataLinks)
        if (link->Column->Name.compare(columnName, Qt::CaseInsensitive) == 0)
            return link;
    return nullptr;
}

void TEditController::LoadValues()
{
    WaitCursor wait;
    // Links and editors are built on the first load only; later loads reuse them, so lines added
    // to DataLinkDefs afterwards are not read again.
    if (!Built) {
        BuildLinks();
        GenerateEditors();
        Built = true;
    }
    if (OnLoad)
        OnLoad(DataSet, Options);
    for (TDataLink *link : DataLinks) {
        if (!link->Control)
            continue;
        // EditMode 1 copies the current row's field into each editor; any other mode clears every
        // editor to Null, so an added row starts empty.
        if (Options.EditMode == 1)
            SetEditorValue(link->Control, DataSet->value(link->Column->Name));
        else
            SetEditorValue(link->Control, QVariant());
    }
    // The fixed column is applied after the values, so in add mode its fixed value replaces the
    // Null just put into that editor.
    ApplyLinkColumn();
    if (OnGetValues)
        OnGetValues(DataSet);
}

void TEditController::ApplyLinkColumn()
{
    TDataLink *link = Options.FixedColumn.isEmpty() ? nullptr : LinkOfColumn(Options.FixedColumn);
    // The fixed column's editor is disabled in both modes, but only an added row shows the fixed
    // value in it; WriteValues still writes FixedValue into the field in either mode.
    if (!link || !link->Control || Options.FixedValue == -1)
        return;
    link->Control->setEnabled(false);
    if (Options.EditMode == 0)
        SetEditorValue(link->Control, QVariant(qlonglong(Options.FixedValue)));
}

void TEditController::BuildUniqueRules()
{
    // Rules are rebuilt from UniqueDefs on each check: blank names, names the table lacks and
    // columns without an editor are dropped, and a repeated name adds its link once; a rule left
    // with no links is still listed and later yields no SQL.
    qDeleteAll(UniqueRules);
    UniqueRules.clear();
    for (const QString &line : UniqueDefs) {
        auto *rule = new TUnique;
        for (const QString &name : line.split(QLatin1Char(';'))) {
            if (name.trimmed().isEmpty() || !Table->FindByName(name.trimmed()))
                continue;
            TDataLink *link = LinkOfColumn(Table->FindByName(name.trimmed())->Name);
            if (link && link->Control && !rule->Links.contains(link))
                rule->Links << link;
        }
        UniqueRules << rule;
    }
}

bool TEditController::CheckValues()
{
    // The checks run in a fixed order and stop at the first refusal: input format, then required
    // columns, then uniqueness; OnCheckValues runs only when both earlier checks passed and can
    // change the result through its reference.
    BuildUniqueRules();
    if (!CheckInput())
        return false;
    for (TDataLink *link : DataLinks) {
        if (!link->Control || !link->Column->Required)
            continue;
        const QVariant value = EditorValue(link->Control);
        if (!value.isValid() || value.isNull()) {
            Refuse(RequiredMessage(link->Column->LocalName), link->Control);
            return false;
        }
    }
    bool result = CheckUnique();
    if (OnCheckValues)
        OnCheckValues(DataSet, result);
    return result;
}

// Input the row could not hold as typed: over-long text, a number or a date that is none.
bool TEditController::CheckInput()
{
    for (TDataLink *link : DataLinks) {
        if (!link->Control)
            continue;
        // Only text fields pass their declared size for the length check; every other field passes
        // 0.
        const db::Field *field = DataSet->findField(link->Column->Name);
        const bool text = field && (field->type() == db::FieldType::Text ||
                                    field->type() == db::FieldType::WideText);
        const QString problem =
            EditorInputProblem(link->Control, link->Column->LocalName, text ? field->size() : 0);
        if (!problem.isEmpty()) {
            Refuse(problem, link->Control);
            return false;
        }
    }
    return true;
}

void TEditController::Refuse(const QString &message, QWidget *editor)
{
    ShowWarning(message);
    // Every page holding the editor is made current in turn, so a refused editor on a hidden tab
    // is shown before it takes the focus.
    if (PageControl) {
        for (int i = 0; i < PageControl->count(); ++i)
            if (PageControl->widget(i)->isAncestorOf(editor))
                PageControl->setCurrentIndex(i);
    }
    editor->setFocus(Qt::OtherFocusReason);
}

bool TEditController::CheckUnique()
{
    // In edit mode the row's own id is excluded so it does not collide with itself; -1 in add mode
    // adds no exclusion, since UniqueCountSQL only uses ids of 0 or more.
    const qint64 editedId =
        Options.EditMode == 1 ? DataSet->value(QStringLiteral("id")).toLongLong() : -1;
    for (const TUnique *rule : UniqueRules) {
        QList<TUniqueTerm> terms;
        QStringList labels;
        for (const TDataLink *link : rule->Links) {
            labels << link->Column->LocalName;
            // A Null or unsupported value yields an empty literal, which UniqueCountSQL leaves
            // out; a rule whose values are all empty produces no SQL and is skipped rather than
            // refused.
            terms << TUniqueTerm{link->Column->Name, SQLLiteral(EditorValue(link->Control))};
        }
        const QString sql = UniqueCountSQL(Table->Name, terms, editedId);
        if (sql.isEmpty())
            continue;
        db::Query query(DataSet->connection());
        query.setParamCheck(false);
        query.setSql(sql);
        query.open();
        // Any count above zero refuses the save, and only the first conflicting rule is reported.
        if (query.value(QStringLiteral("cnt")).toLongLong() > 0) {
            ShowWarning(UniqueMessage(labels));
            return false;
        }
    }
    return true;
}

void TEditController::Save()
{
    db::Connection &connection = *DataSet->connection();
    const bool editing = Options.EditMode == 1;
    // A commit that fails after the post leaves the posted row in memory: a new one is taken
    // out again before the next attempt and at the end, a changed one is read again.
    bool posted = false;
    auto undoPost = [&] {
        if (!posted)
            return;
        posted = false;
        if (!editing)
            DataSet->removeCurrentRow();
    };
    try {
        db::runAtomically(connection, [&] {
            // The action can be run again after a failed commit; this first call takes out a row
            // inserted by the previous attempt before inserting anew.
            undoPost();
            try {
                // The history copy is taken before edit() starts, while the dataset still holds
                // the loaded row, and inside the same transaction as the post.
                if (editing && Table->HaveHistory)
                    CopyToHistory(connection, Table->Id,
                                  DataSet->value(QStringLiteral("id")).toLongLong());
                if (editing)
                    DataSet->edit();
                else
                    DataSet->insert();
                WriteValues();
                // OnUpdate sees the values already written and can still change fields before the
                // post.
                if (OnUpdate)
                    OnUpdate(DataSet);
                DataSet->post();
                posted = true;
            } catch (...) {
                // On any failure inside the attempt an open edit or insert is cancelled, so the
                // dataset is back in browse state before the error goes on to runAtomically.
                const db::DatasetState state = DataSet->state();
                if (state == db::DatasetState::Edit || state == db::DatasetState::Insert)
                    DataSet->cancel();
                throw;
            }
        });
    } catch (...) {
        // posted has to be read before undoPost clears it.
        const bool changed = posted && editing;
        undoPost();
        if (changed) {
            try {
                // A failing resync is swallowed so that the original error, not the resync's, is
                // the one rethrown.
                DataSet->resync();
            } catch (const db::DbError &) {
                // The row shows what was typed until the window reads it again.
            }
        }
        throw;
    }
    if (OnAfterPost)
        OnAfterPost(DataSet);
}

void TEditController::WriteValues()
{
    // Editors are written first, then the bookkeeping columns; each set is skipped when the
    // dataset has no such field, so tables without Editor, DateEdit, Creator or DateCreate still
    // save.
    for (TDataLink *link : DataLinks) {
        if (!link->Control)
            continue;
        if (db::Field *field = DataSet->findField(link->Column->Name))
            field->setValue(EditorValue(link->Control));
    }
    auto set = [this](const QString &name, const QVariant &value) {
        if (db::Field *field = DataSet->findField(name))
            field->setValue(value);
    };
    if (!Options.FixedColumn.isEmpty() && Options.FixedValue != -1)
        set(Options.FixedColumn, qlonglong(Options.FixedValue));
    // One timestamp serves both DateEdit and DateCreate, so a new row's two times match.
    const QDateTime now = QDateTime::currentDateTime();
    set(QStringLiteral("Editor"), ConnectInfo.UserId);
    set(QStringLiteral("DateEdit"), now);
    if (Options.EditMode == 0) {
        set(QStringLiteral("Creator"), ConnectInfo.UserId);
        set(QStringLiteral("DateCreate"), now);
    }
    // Parent_ID is written only for a nonzero ParentId; 0 means the row has no parent.
    if (Options.ParentId != 0)
        set(QStringLiteral("Parent_ID"), Options.ParentId);
}
