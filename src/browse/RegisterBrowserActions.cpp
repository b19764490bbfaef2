// The register browser's record history, the id column and the calculator.
#include "f_RegisterBrowserBase.h"

#include "Calculator.h"
#include "f_HistoryBrowser.h"
#include "f_QuickInfo.h"
#include "meta/MetaColumn.h"
#include "meta/MetaTable.h"
#include "output/GridExport.h"
#include "register/RegisterQuery.h"
#include "widgets/DatasetModel.h"

#include <QHeaderView>

namespace {

const QString kIdField = QStringLiteral("id");

} // namespace

bool TFormRegisterBrowserBase::historyAvailable() const
{
    const TMetaTable *main = Register().MainTable;
    // A group row has no dataset row (currentRow is -1), so it offers no history.
    return main && main->HaveHistory && isOpenNotEmpty() && m_grid && m_grid->currentRow() >= 0;
}

bool TFormRegisterBrowserBase::hasExtendedColumns() const
{
    const TMetaTable *main = Register().MainTable;
    if (!main)
        return false;
    // Any single custom column that is visible is enough.
    for (const TMetaColumn *column : main->Columns)
        if (column->IsCustom && column->Visible)
            return true;
    return false;
}

void TFormRegisterBrowserBase::ShowHistory()
{
    // A journal may hide the action or lock it with the other data actions.
    if (!historyAvailable() || !actHistory->isEnabled())
        return;
    const qint64 id = m_grid->currentId();
    if (id < 0)
        return;
    TBrowserInfo info;
    info.FixedColumn = kIdField;
    // The id is narrowed to qint32, the width FixedValue takes.
    info.FixedValue = qint32(id);
    const std::unique_ptr<TFormHistoryBrowser> history(
        TFormBrowser::CreateBrowser<TFormHistoryBrowser>(Register().MainTable->LocalName, info,
                                                         this));
    // ShowModal blocks, and the unique_ptr deletes the history browser once it returns.
    history->ShowModal();
}

void TFormRegisterBrowserBase::keepIdFieldShown()
{
    // Does nothing until ShowIdColumn has set m_idShown, or while the query is closed.
    if (!m_idShown || !RegisterQuery->isOpen())
        return;
    if (db::Field *id = RegisterQuery->findField(kIdField)) {
        id->setVisible(true);
        // The id field moves to the last position, so the other fields keep their indexes; with
        // five fields and id at 0, id moves to 4.
        RegisterQuery->setFieldPosition(*id, RegisterQuery->fieldCount() - 1);
    }
}

void TFormRegisterBrowserBase::ShowIdColumn()
{
    QHeaderView *header = m_grid ? m_grid->header() : nullptr;
    if (!header || !RegisterQuery->isOpen())
        return;
    int column = m_dataset->columnOfField(kIdField);
    // A column that is already shown needs nothing more.
    if (column >= 0 && !header->isSectionHidden(column))
        return;
    if (column < 0) {
        if (!RegisterQuery->findField(kIdField))
            return;
        // The new column comes last among the dataset's columns, so the sections of the
        // others keep their widths, places and visibility.
        QList<int> widths;
        for (int section = 0; section < header->count(); ++section)
            widths << header->sectionSize(section);
        // Taken before the fields move: the dataset reads ids by field position.
        const qint64 current = m_grid->currentId();
        m_idShown = true;
        keepIdFieldShown();
        // Re-reads the dataset so the new column exists, then goes back to the record that was
        // current.
        m_grid->refresh(current);
        // Restored by index, which holds because the new column was added last.
        for (int section = 0; section < widths.size() && section < header->count(); ++section)
            header->resizeSection(section, widths.at(section));
        column = m_dataset->columnOfField(kIdField);
        if (column < 0)
            return;
    }
    header->setSectionHidden(column, false);
    // The column is moved visually to the front and given a width of 100, while its logical index
    // stays the same.
    header->moveSection(header->visualIndex(column), 0);
    header->resizeSection(column, 100);
    // The quick info rows and the action states depend on the shown columns, so they are rebuilt
    // after the change.
    frmQuickInfo->RebuildRows();
    UpdateActions();
}

void TFormRegisterBrowserBase::RunCalculator()
{
    StartCalculator();
}

void TFormRegisterBrowserBase::ExportToExcel(bool saveAs)
{
    if (m_grid)
        ExportGridToExcel(m_grid->widget(), windowTitle(), this, saveAs);
}
