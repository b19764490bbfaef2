// The register browser's record export into a word-processor template and its chart.
#include "f_RegisterBrowserBase.h"

#include "output/ExportWord.h"
#include "output/f_Graph.h"
#include "platform/messages/Messages.h"
#include "register/Matrix.h"
#include "register/RegisterQuery.h"
#include "widgets/DatasetModel.h"

// Fills a chosen document template with the focused row. Each column gives a placeholder "@" plus
// its field name, such as "@Sum", paired with the display text. With no row at all, every value is
// empty.
void TFormRegisterBrowserBase::ExportToWord()
{
    if (!isOpenNotEmpty() || !actToWord->isEnabled())
        return;
    const QString file = messages().openFileName(QStringLiteral("Открыть"),
                                                 QStringLiteral("Документы|*.docx *.odt"));
    if (file.isEmpty())
        return;
    int row = m_grid ? m_grid->currentRow() : -1;
    // Without a grid row, the query's current record is used.
    if (row < 0)
        row = RegisterQuery->recNo();
    // The grid's columns are the visible fields in field order, with their display texts.
    QStringList names, values;
    for (int column = 0; column < m_dataset->columnCount(); ++column) {
        names << QLatin1Char('@') + m_dataset->fieldName(column);
        values << (row >= 0 ? m_dataset->displayText(row, column) : QString());
    }
    TWordExport word;
    word.FileName = file;
    word.OpenTemplate();
    word.Replace(names, values);
    word.Show();
}

bool TFormRegisterBrowserBase::HasNumericData() const
{
    // True as soon as any column is numeric; a closed or empty query has nothing to chart.
    if (!isOpenNotEmpty())
        return false;
    for (int column = 0; column < m_dataset->columnCount(); ++column)
        if (m_dataset->isNumeric(column))
            return true;
    return false;
}

void TFormRegisterBrowserBase::ShowGraph()
{
    if (!actGraphByGrid->isEnabled() || !HasNumericData())
        return;
    TMatrix matrix;
    try {
        // A failure to load is shown and no chart opens; neither does a chart open for an empty
        // matrix.
        matrix.LoadFrom(*RegisterQuery);
    } catch (const std::exception &error) {
        ShowError(error);
        return;
    }
    if (matrix.GetRowCount() == 0)
        return;
    TFormGraph graph(this);
    // The chart type is kept under the browser's own settings key.
    graph.SettingsKey = SettingsKey() + QStringLiteral("\\GraphType");
    graph.Load(&matrix, RegisterQuery->LocalName());
    graph.ShowModal();
}
