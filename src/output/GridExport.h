#pragma once
#include "GridSource.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QToolBar;
class QUrl;
class QWidget;
class TExcelExport;

struct GridExportOptions {
    bool rowColors = true;
    bool totals = true;
};

// The workbook of what a grid shows: the header row, the tree levels of a tree list in
// leading columns under a merged header cell, the rows in tree order (a grouped grid's group
// rows as outline levels), row colours, and the totals row with formulas under the columns
// whose footer has a summary. progress(done, total) returning false cancels (ExcelCancelled).
std::unique_ptr<TExcelExport> BuildGridWorkbook(const GridSource &grid,
                                                const GridExportOptions &options = {},
                                                const std::function<bool(int, int)> &progress = {});

// The folder exports go to (the user's cache folder) and a readable name there for a grid
// of that caption exported at that time, not yet taken.
QString ExcelExportFolder();
QString ExcelExportPath(const QString &caption, const QDateTime &when);

// Opens a file or address with the desktop's program. Tests replace the opener to see what
// would be opened; an empty opener restores the desktop's.
using UrlOpener = std::function<bool(const QUrl &)>;
void SetUrlOpener(UrlOpener opener);
bool OpenUrl(const QUrl &url);

// "Экспорт в Excel": writes the grid's workbook into the export folder and opens it; with
// saveAs the user chooses where it goes and it is not opened. A wait cursor and a progress
// dialog that can be cancelled while it runs; a failure is told as "Ошибка выгрузки дерева
// в Excel" with the reason. Returns the file written, empty when none.
QString ExportGridToExcel(QWidget *grid, const QString &caption, QWidget *parent,
                          bool saveAs = false);

// Puts saveAs in the drop-down menu of the export action's button on the bar.
void AddSaveAsMenu(QToolBar *bar, QAction *exportAction, QAction *saveAs);
