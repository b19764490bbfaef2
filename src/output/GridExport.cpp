/*
 * Turns a grid's visible rows into a workbook and saves, opens or copies it. BuildGridWorkbook
 * walks the grid's nodes once. It writes a header row, data rows and group-caption rows with
 * outline levels, and collects per-column values. An optional totals row of formulas uses those
 * values for their cached results. It then adds formatting ranges, each later one over the earlier
 * ones. ExportGridToExcel picks a path, from a dialog or a fresh name in the cache export folder,
 * and builds and saves under one progress dialog. It opens the result through a replaceable opener
 * and offers to copy it elsewhere when nothing opens it.
 */
#include "GridExport.h"

#include "ExportExcel.h"
#include "OutputProgress.h"
#include "platform/db/FieldType.h"
#include "platform/db/Query.h"
#include "platform/db/RowStore.h"
#include "platform/messages/Messages.h"
#include "widgets/CellFormat.h"
#include "widgets/DatasetModel.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <cmath>
#include <limits>

namespace {

// "# ##0,00" with the locale's decimal separator in place of ",".
QString moneyFormat()
{
    // With "," as the locale's decimal point the text is unchanged; with "." it becomes "#
    // ##0.00". ExcelNumberFormat later converts it to the file's notation.
    return QStringLiteral("# ##0,00").replace(QLatin1Char(','), QLocale().decimalPoint());
}

// The value a cell of the sheet gets: texts on one line, zero numbers and dates empty.
QVariant sheetValue(QVariant raw, db::FieldType type)
{
    // Null and invalid values give an empty cell, which the build loop skips.
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (raw.typeId()) {
    case QMetaType::QString: {
        // Edits the string inside the by-value copy. "a\r\nb" becomes "a  b", with two spaces, so
        // the text keeps its length.
        QString &text = *static_cast<QString *>(raw.data());
        if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
            text.replace(QLatin1Char('\r'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
        return raw;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return raw.toDateTime().isValid() ? raw : QVariant();
    case QMetaType::Bool:
        return raw;
    case QMetaType::Double:
        // Zero numbers are left blank, so a zero never appears in the sheet and never enters the
        // totals.
        return raw.toDouble() == 0 ? QVariant() : raw;
    case QMetaType::LongLong:
    case QMetaType::Int:
        // Integers become doubles so the totals loop, which collects only Double values, counts
        // and sums them.
        return raw.toLongLong() == 0 ? QVariant() : QVariant(raw.toDouble());
    default:
        break;
    }
    // Other kinds: a numeric field or a value convertible to double becomes a number if the
    // conversion succeeds; everything else becomes text.
    if (db::isNumericType(type) || raw.canConvert<double>()) {
        bool ok = false;
        const double number = raw.toDouble(&ok);
        if (ok)
            return number == 0 ? QVariant() : QVariant(number);
    }
    return raw.toString();
}

// A text cell as the UTF-8 the rows keep, on one line, without decoding it: the workbook
// takes UTF-8. Other kinds of values in a text column go the general way.
QVariant utf8Text(const widgets::DatasetModel &data, int row, int column)
{
    // Reads the stored bytes directly. Null cells and empty texts give no value, like sheetValue.
    const db::CellView cell = data.query()->cellAtPosition(row, data.fieldIndex(column));
    if (cell.kind == db::CellKind::Null || (cell.kind == db::CellKind::Text && cell.size == 0))
        return {};
    if (cell.kind != db::CellKind::Text)
        return sheetValue(data.rawValue(row, column), data.fieldType(column));
    QByteArray text(cell.data, cell.size);
    if (text.contains('\r') || text.contains('\n'))
        text.replace('\r', ' ').replace('\n', ' ');
    // A QByteArray, which PutValue takes as UTF-8 text. In the totals loop it counts as filled but
    // adds no number.
    return text;
}

// A null function means the summary type has no formula and the column gets no total.
struct Summary {
    const char *function;
    double result;
};

// The formula's function and what the spreadsheet computes with it over the written cells.
Summary summarise(widgets::SummaryType type, bool numeric, const std::vector<double> &numbers,
                  int filled)
{
    using widgets::SummaryType;
    // lo and hi start at the extremes; with no numbers the cases below return 0 instead of them.
    double sum = 0, lo = std::numeric_limits<double>::max(), hi = -lo;
    for (double v : numbers) {
        sum += v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const bool any = !numbers.empty();
    switch (type) {
    case SummaryType::Sum:
        return {"SUM", sum};
    case SummaryType::Min:
        return {"MIN", any ? lo : 0};
    case SummaryType::Max:
        return {"MAX", any ? hi : 0};
    case SummaryType::Average:
        // Numbers {2, 4, 0} average 2. Dates enter as 0, so they pull the cached average down.
        return {"AVERAGE", any ? sum / double(numbers.size()) : 0};
    case SummaryType::Count:
        // COUNT counts numbers only; a text column's rows are counted by COUNTA.
        return numeric ? Summary{"COUNT", double(numbers.size())}
                       : Summary{"COUNTA", double(filled)};
    default:
        return {nullptr, 0};
    }
}

// Empty until SetUrlOpener assigns it; OpenUrl then falls back to the desktop services.
UrlOpener &urlOpener()
{
    static UrlOpener opener;
    return opener;
}

// Every forbidden or control character becomes '_', so "A/B: 1" gives "A_B_ 1". A name that trims
// to nothing gets a default.
QString fileSafe(QString name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name)
        if (forbidden.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Таблица") : name;
}

} // namespace

std::unique_ptr<TExcelExport> BuildGridWorkbook(const GridSource &grid,
                                                const GridExportOptions &options,
                                                const std::function<bool(int, int)> &progress)
{
    // An invalid grid or one with no visible columns yields an empty workbook, not an error.
    auto excel = std::make_unique<TExcelExport>();
    const std::vector<int> columns = grid.visibleColumns();
    if (!grid.isValid() || columns.empty())
        return excel;
    const std::vector<GridSource::Node> nodes = grid.nodes();
    widgets::DatasetModel &data = *grid.dataset;

    // A tree list puts its levels in leading columns; a grouped grid keeps its group rows
    // in the first column and folds them as outline levels.
    int levels = 0;
    // Only a tree list widens the sheet by its deepest level. A grouped grid keeps L at 0 and
    // shows levels only as outlines.
    if (!grid.grouped)
        for (const auto &node : nodes)
            levels = std::max(levels, node.level);
    const int L = levels;
    const int colCount = int(columns.size()) + L;
    const int H = 0;
    const int firstData = H + 1;
    // With no nodes lastData equals H, and the totals and number-format steps below skip
    // themselves.
    const int lastData = H + int(nodes.size()); // inclusive; == H when there are no rows
    excel->SetColCount(colCount);
    excel->SetRowCount(H + 1 + int(nodes.size()));
    // The first grid column spans sheet columns 0..L; grid column k sits at k + L. With L = 2,
    // grid column 1 is sheet column 3.
    auto sheetColumn = [L](int k) { return k == 0 ? 0 : k + L; };

    // The first caption heads column 0; the level columns 1..L stay empty and are merged under it
    // later.
    excel->PutValue(H, 0, grid.caption(columns[0]));
    for (int k = 1; k < int(columns.size()); ++k)
        excel->PutValue(H, k + L, grid.caption(columns[size_t(k)]));

    std::vector<db::FieldType> types(columns.size());
    std::vector<bool> textColumn(columns.size());
    for (size_t k = 0; k < columns.size(); ++k) {
        types[k] = data.fieldType(columns[k]);
        textColumn[k] = db::isStringType(types[k]) || types[k] == db::FieldType::Memo;
    }

    // Numbers and filled cells per column, for the totals' cached results.
    std::vector<std::vector<double>> numbers(columns.size());
    std::vector<int> filled(columns.size(), 0);
    // A total needs the option, a footer callback and a summary other than None for that column.
    std::vector<bool> wantTotals(columns.size(), false);
    for (size_t k = 0; k < columns.size(); ++k)
        wantTotals[k] = options.totals && grid.footerSummary &&
                        grid.footerSummary(columns[k]) != widgets::SummaryType::None;

    // A QMap keyed by colour, so ranges come out in a fixed order; each colour keeps runs of
    // adjacent sheet rows.
    QMap<QRgb, QList<std::pair<int, int>>> colorRuns; // colour -> runs of sheet rows
    QList<int> groupRows;
    const int total = int(nodes.size());
    for (int i = 0; i < total; ++i) {
        // Checked every 4096 nodes. Building reports the first half of 2 * total and saving the
        // second.
        if (progress && (i & 4095) == 0 && !progress(i, 2 * total))
            throw ExcelCancelled();
        const GridSource::Node &node = nodes[size_t(i)];
        const int row = firstData + i;
        // A group node has no source row: only its caption is written, in column 0, with its
        // outline level. Its row is made bold later.
        if (node.sourceRow < 0) {
            QString caption = node.index.data(Qt::DisplayRole).toString().trimmed();
            excel->PutValue(row, 0, caption);
            excel->SetRowLevel(row, node.level);
            groupRows << row;
            continue;
        }
        if (grid.grouped)
            excel->SetRowLevel(row, node.level);
        for (size_t k = 0; k < columns.size(); ++k) {
            QVariant value = textColumn[k]
                                 ? utf8Text(data, node.sourceRow, columns[k])
                                 : sheetValue(data.rawValue(node.sourceRow, columns[k]), types[k]);
            // Blank values write no cell and are not counted in the totals.
            if (!value.isValid())
                continue;
            // filled counts every written value. numbers holds doubles and a 0 for each date, so
            // COUNT counts dates without SUM changing.
            if (wantTotals[k]) {
                ++filled[k];
                if (value.typeId() == QMetaType::Double)
                    numbers[k].push_back(value.toDouble());
                else if (value.typeId() == QMetaType::QDateTime ||
                         value.typeId() == QMetaType::QDate)
                    numbers[k].push_back(0); // counted; dates are not summed here
            }
            // In a tree the first column is indented to the node's level: level 2 goes to sheet
            // column 2. Without levels it stays in column 0.
            excel->PutValue(row, k == 0 ? node.level * (L > 0) : int(k) + L, std::move(value));
        }
        if (options.rowColors) {
            const widgets::CellStyle style = data.cellStyle(node.sourceRow, columns[0], false);
            if (style.background) {
                auto &runs = colorRuns[style.background->rgb()];
                // Rows 3, 4 and 5 of one colour become the run (3, 5); a row of another colour or
                // none starts a new run.
                if (!runs.isEmpty() && runs.last().second == row - 1)
                    runs.last().second = row;
                else
                    runs.append({row, row});
            }
        }
    }

    // The row right after the last data row; the header is row 0.
    const int totalsRow = lastData + 1;
    if (options.totals) {
        for (size_t k = 0; k < columns.size(); ++k) {
            if (!wantTotals[k] || lastData < firstData)
                continue;
            const widgets::SummaryType type = grid.footerSummary(columns[k]);
            const Summary s = summarise(type, db::isNumericType(types[k]), numbers[k], filled[k]);
            if (!s.function)
                continue;
            const int first = sheetColumn(int(k));
            // For k = 0, L = 2 and five data rows, the formula covers columns 1 to 3 and rows 2 to
            // 6 and reads "=SUM(A2:C6)". Column k = 1 gives "=SUM(D2:D6)".
            const int last = k == 0 ? L : first;
            excel->PutFormula(totalsRow, first,
                              QStringLiteral("=%1(%2)").arg(
                                  QLatin1String(s.function),
                                  ExcelAddress(first + 1, firstData + 1, last + 1, lastData + 1)),
                              s.result);
        }
    }

    // Ranges, later ones over earlier: row colours, header, totals, data block, widths, formats.
    for (auto it = colorRuns.cbegin(); it != colorRuns.cend(); ++it) {
        // One range per colour holds all its runs, so each colour is resolved once.
        TRange &range = excel->AddRange();
        range.Parts = TRange::PartInterior;
        range.InteriorColor = QColor::fromRgb(it.key());
        for (const auto &[top, bottom] : it.value())
            range.AddRect(0, top, colCount - 1, bottom);
    }
    if (!groupRows.isEmpty()) {
        // Group rows are bold across the whole sheet width.
        TRange &range = excel->AddRange();
        range.Parts = TRange::PartFont;
        range.Font.setBold(true);
        for (int row : groupRows)
            range.AddRect(0, row, colCount - 1, row);
    }
    const QColor headerColor =
        grid.headerColor.isValid() ? grid.headerColor : QColor(Qt::lightGray);
    // The header: the tree's level columns merged under one caption, then the other columns.
    const auto headerRange = [&](int first, int last, int borders, bool merge) {
        TRange &range = excel->AddRange();
        range.Parts =
            TRange::PartBorders | TRange::PartInterior | TRange::PartFont | TRange::PartAlignment;
        range.InteriorColor = headerColor;
        range.HorizontalAlignment = 0;
        range.VerticalAlignment = 1;
        range.Merge = merge;
        range.BordersSet = borders;
        range.Font.setBold(true);
        range.AddRect(first, H, last, H);
    };
    // The level columns 0..L are merged under one caption only in a tree; without levels this is
    // column 0 alone.
    headerRange(0, L, TRange::Outline, L > 0);
    // Other columns get a header range only if any exist, and inside lines only when there are at
    // least two.
    if (L + 1 < colCount)
        headerRange(L + 1, colCount - 1,
                    TRange::Outline | (L + 2 < colCount ? TRange::InsideVertical : 0), false);
    // The money format and right alignment cover every cell of the totals row, including counts.
    if (options.totals) {
        TRange &range = excel->AddRange();
        range.Parts = TRange::PartBorders | TRange::PartInterior | TRange::PartFont |
                      TRange::PartAlignment | TRange::PartNumberFormat;
        range.InteriorColor = headerColor;
        range.HorizontalAlignment = 7;
        range.Font.setBold(true);
        range.BordersSet = TRange::Outline | (colCount > 1 ? TRange::InsideVertical : 0);
        range.NumberFormatText = moneyFormat();
        range.AddRect(0, totalsRow, colCount - 1, totalsRow);
    }
    {
        TRange &range = excel->AddRange();
        range.Parts = TRange::PartBorders;
        // RowCount is the header plus one row per node, so the frame covers header and data.
        // Inside lines between rows appear only with at least three nodes.
        range.BordersSet = TRange::Outline |
                           (excel->RowCount() > 3 ? TRange::InsideHorizontal : 0) |
                           (colCount > 1 ? TRange::InsideVertical : 0);
        range.AddRect(0, 0, colCount - 1, excel->RowCount() - 1);
    }
    {
        TRange &range = excel->AddRange();
        range.Parts = TRange::PartSizes;
        range.ColumnWidth = 0;
        // Autofit skips the level columns and the first column in a tree, since they hold indented
        // captions. Without levels it starts at column 0.
        range.AddRect(L == 0 ? 0 : L + 1, H, colCount - 1, options.totals ? totalsRow : lastData);
    }
    if (lastData >= firstData) {
        // At most one text range and one money range, each made on the first column that needs it
        // and widened by later ones.
        TRange *text = nullptr, *money = nullptr;
        for (size_t k = 0; k < columns.size(); ++k) {
            const bool isText = db::isStringType(types[k]) || types[k] == db::FieldType::Memo;
            const bool isMoney = db::isFractionalType(types[k]);
            if (!isText && !isMoney)
                continue;
            TRange *&range = isText ? text : money;
            if (!range) {
                range = &excel->AddRange();
                range->Parts = TRange::PartNumberFormat;
                range->NumberFormatText = isText ? QStringLiteral("@") : moneyFormat();
            }
            const int first = sheetColumn(int(k));
            // The first column's format spans its level columns, like its total.
            range->AddRect(first, firstData, k == 0 ? L : first, lastData);
        }
    }
    // Both calls only record the placement and the request; values and formats go into the file
    // when Save runs.
    excel->WriteValues(0, 0);
    excel->ApplyFormats();
    if (progress)
        excel->Progress = [progress, total](int done, int rows) {
            return progress(total + int(qint64(done) * total / std::max(rows, 1)), 2 * total);
        };
    return excel;
}

QString ExcelExportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/exports");
}

// Caption "Orders" gives "Orders <time>.xlsx" in the export folder, then " (2).xlsx", " (3).xlsx"
// while the name is taken.
QString ExcelExportPath(const QString &caption, const QDateTime &when)
{
    const QDir folder(ExcelExportFolder());
    const QString base =
        fileSafe(caption) + QLatin1Char(' ') + when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString path = folder.filePath(base + QStringLiteral(".xlsx"));
    for (int n = 2; QFile::exists(path); ++n)
        path = folder.filePath(base + QStringLiteral(" (%1).xlsx").arg(n));
    return path;
}

void SetUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool OpenUrl(const QUrl &url)
{
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

QString ExportGridToExcel(QWidget *gridWidget, const QString &caption, QWidget *parent, bool saveAs)
{
    const GridSource grid = gridSourceOf(gridWidget);
    // Nothing to export: an empty path and no message.
    if (!grid.isValid() || !grid.hasRows())
        return {};
    const QString filter = QStringLiteral("Книга Excel|*.xlsx");
    QString path;
    if (saveAs) {
        path = messages().saveFileName(QStringLiteral("Сохранить как"), filter,
                                       fileSafe(caption) + QStringLiteral(".xlsx"));
        if (path.isEmpty())
            return {};
        // The dialog may return a name without the suffix; the workbook is always saved as .xlsx.
        if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
            path += QStringLiteral(".xlsx");
    } else {
        // The result of mkpath is not checked; a folder that cannot be made surfaces as Save's
        // ExcelError.
        QDir().mkpath(ExcelExportFolder());
        path = ExcelExportPath(caption, QDateTime::currentDateTime());
    }
    try {
        OutputProgress progress(QStringLiteral("Экспорт в Excel..."), parent);
        auto step = [&progress](int done, int total) { return progress.step(done, total); };
        // Built with default options; the progress callback covers both building and saving.
        std::unique_ptr<TExcelExport> excel = BuildGridWorkbook(grid, {}, step);
        excel->Save(path);
    } catch (const ExcelCancelled &) {
        return {};
    } catch (const std::exception &error) {
        ShowWarning(QStringLiteral("Ошибка выгрузки дерева в Excel\n") +
                    QString::fromUtf8(error.what()));
        return {};
    }
    // A file the user placed is returned without being opened.
    if (saveAs)
        return path;
    // The file stays: the program that opens it reads it after we return.
    if (OpenUrl(QUrl::fromLocalFile(path)))
        return path;
    // Declining keeps the cached file, and its path is returned.
    if (!AskQuestion(QStringLiteral("Нет программы, открывающей файлы .xlsx. Сохранить файл "
                                    "в другом месте?")))
        return path;
    QString target = messages().saveFileName(QStringLiteral("Сохранить как"), filter,
                                             QFileInfo(path).fileName());
    if (target.isEmpty())
        return path;
    if (!target.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        target += QStringLiteral(".xlsx");
    // The old file is removed first because QFile::copy does not overwrite an existing file.
    if (QFile::exists(target))
        QFile::remove(target);
    QFile file(path);
    if (!file.copy(target)) {
        ShowWarning(QStringLiteral("Ошибка выгрузки дерева в Excel\n") + target +
                    QStringLiteral(": ") + file.errorString());
        // On a failed copy the cached file still exists, so its path is returned.
        return path;
    }
    return target;
}

void AddSaveAsMenu(QToolBar *bar, QAction *exportAction, QAction *saveAs)
{
    // Toolbar actions shown by something other than a tool button get no menu.
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(exportAction));
    if (!button)
        return;
    // The menu is parented to the button and goes away with it; the button then runs exportAction
    // on click and shows the menu from its arrow.
    auto *menu = new QMenu(button);
    menu->addAction(saveAs);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
}
