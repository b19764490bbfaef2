/*
 * Shows a dictionary's saved versions together with its current row in one read-only grid. Rebuild
 * turns the base query's history statement into a union with the same statement over the live
 * table and, on a server, sorts by edit time. UpdateActions hides every editing action. styleCell
 * marks each cell whose value differs from the line drawn above it.
 */
#include "f_HistoryBrowser.h"

#include "dictionary/DictionaryQuery.h"
#include "meta/SqlText.h"
#include "platform/db/Connection.h"
#include "widgets/DatasetModel.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QAction>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeView>

TFormHistoryBrowser::TFormHistoryBrowser(QWidget *parent) : TFormBrowser(parent)
{
    setObjectName(QStringLiteral("FormHistoryBrowser"));
}

void TFormHistoryBrowser::OpenDictionary(const QString &caption)
{
    TFormBrowser::OpenDictionary(caption);
    setWindowTitle(QStringLiteral("История (") + caption + QStringLiteral(")"));
}

void TFormHistoryBrowser::Rebuild()
{
    // History is set before the base Rebuild, which writes the SQL this method extends.
    DictionaryQuery->History = true;
    TFormBrowser::Rebuild();
    QString text = DictionaryQuery->sql();
    // No statement means nothing to extend; Refresh skips the same case.
    if (text.isEmpty())
        return;
    if (!text.endsWith(CRLF))
        text += CRLF;
    // The same statement over the table itself adds the current version.
    QString current = text;
    static const QRegularExpression history(QStringLiteral("_History"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Only the first match is removed, case-insensitively, so "from Books_history" becomes "from
    // Books"; a second occurrence stays.
    const QRegularExpressionMatch match = history.match(current);
    if (match.hasMatch())
        current.remove(match.capturedStart(), match.capturedLength());
    text += QStringLiteral(" union all ") + current;
    // The file gives the saved versions in the order they were copied; the server keeps no
    // order, so the versions come by the time they were made (the first, never changed, has
    // none).
    db::Connection *connection = DictionaryQuery->connection();
    if (connection && connection->isServer())
        text += CRLF + QStringLiteral(" order by [DateEdit@SYS] nulls first");
    DictionaryQuery->setSql(text);
}

void TFormHistoryBrowser::Refresh()
{
    if (DictionaryQuery->sql().isEmpty())
        return;
    Reopen(CurrentId());
}

void TFormHistoryBrowser::BuildGrid()
{
    TFormBrowser::BuildGrid();
    tlMain->view()->setRootIsDecorated(false);
    tlMain->view()->header()->setSectionResizeMode(QHeaderView::Interactive);
}

void TFormHistoryBrowser::UpdateActions()
{
    TFormBrowser::UpdateActions();
    // Each action is both disabled and hidden after the base has set its state.
    for (QAction *action : {actAdd, actEdit, actAddChild, actDel, actHistory, actDesign, actRestore,
                            actCutNodes, actPasteNodes, actPasteToRoot, actShowDeleted}) {
        action->setEnabled(false);
        action->setVisible(false);
    }
}

int TFormHistoryBrowser::RowAbove(int sourceRow) const
{
    const QModelIndex index = tlMain->model()->indexOfSourceRow(sourceRow);
    // -1 when the source row has no line in the view.
    if (!index.isValid())
        return -1;
    // The line drawn above it, whichever order the user sorted the lines in.
    return tlMain->model()->sourceRow(tlMain->view()->indexAbove(index));
}

bool TFormHistoryBrowser::IsChanged(int sourceRow, int column) const
{
    if (sourceRow < 0 || sourceRow >= Dataset->rowCount())
        return false;
    const int above = RowAbove(sourceRow);
    if (above < 0)
        return false;
    const bool null = Dataset->isNull(sourceRow, column);
    const bool nullAbove = Dataset->isNull(above, column);
    // A null next to a value counts as a change and two nulls as none: a null above "5" marks the
    // cell, while a null above a null does not.
    if (null || nullAbove)
        return null != nullAbove;
    return Dataset->rawValue(sourceRow, column) != Dataset->rawValue(above, column);
}

void TFormHistoryBrowser::styleCell(int sourceRow, int column, bool selected,
                                    widgets::CellStyle &style) const
{
    // The base style comes first; the changed colour then overrides background and text, selected
    // or not.
    TFormBrowser::styleCell(sourceRow, column, selected, style);
    if (IsChanged(sourceRow, column)) {
        style.background = ChangedColor();
        style.foreground = QColor(Qt::black);
    }
}
