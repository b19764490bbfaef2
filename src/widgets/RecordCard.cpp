/*
 * Shows one dataset record as a two-column list of caption and value lines. setRows and createLine
 * build one tree item for each CardRow and keep its dataset column and kind on the item.
 * showRecord then stores each raw value text, and showValue formats it by kind and by the
 * auto-height setting. setRecord does both steps in turn. CardLines hands every drag event to the
 * card's rowMime, draggedLineOf, acceptsDrop and dropRow, and dropRow moves the item and its
 * m_rows entry together before it emits rowMoved. Only the auto-height setting is saved to the
 * RegistryStore.
 */
#include "RecordCard.h"

#include "ColumnMime.h"
#include "DatasetModel.h"
#include "platform/settings/RegistryStore.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace widgets {

namespace {

// MIME format for the card-row payload, read back only by draggedLineOf; the grid-column data from
// columnMime travels beside it in the same drag.
const QString kCardRowMimeType = QStringLiteral("application/x-lumbrel-card-row");
// On column 1, kValueRole holds the unformatted value text that showValue formats; on column 0,
// Qt::UserRole holds the dataset column and kKindRole the CardRowKind as an int.
constexpr int kValueRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
const QColor kCream(255, 251, 240);
// Width in pixels of the caption column; the value column stretches over the rest.
constexpr int kDivider = 121;

// Cells framed by grid lines in the button-face colour.
class CardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Default painting comes first, then the grid lines over it; only the bottom and right
        // edges are drawn, so neighbouring cells share one line, and save/restore keeps the pen
        // change from reaching later painting.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Button));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// The rows of the card; a row is dragged out with rowMime and dropped back through dropRow.
class CardLines : public QTreeWidget {
public:
    explicit CardLines(RecordCard *card) : QTreeWidget(card), m_card(card)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDropIndicatorShown(true);
        viewport()->setAcceptDrops(true);
    }

protected:
    // The offered actions are ignored: the drag always carries rowMime of the current line and
    // asks for a move, and with no current line nothing starts.
    void startDrag(Qt::DropActions) override
    {
        const int line = currentIndex().isValid() ? currentIndex().row() : -1;
        if (line < 0)
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(m_card->rowMime(line));
        drag->exec(Qt::MoveAction);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Entry is accepted only for data that carries a line of this same card, so drags from
        // other cards or other sources are refused at the border.
        if (m_card->draggedLineOf(event->mimeData()) >= 0)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        // The target is checked again on every move, so the drop is refused over empty space or
        // over the dragged line itself.
        const int target = m_card->lineAt(event->position().toPoint());
        if (m_card->acceptsDrop(event->mimeData(), target))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override
    {
        const int target = m_card->lineAt(event->position().toPoint());
        if (!m_card->acceptsDrop(event->mimeData(), target)) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        m_card->dropRow(m_card->draggedLineOf(event->mimeData()), target);
    }

private:
    RecordCard *m_card;
};

// Maps the CardRow alignment code: 1 right, 2 centre, anything else (0, or an unknown 5) left,
// always vertically centred.
Qt::Alignment alignmentFlags(int alignment)
{
    switch (alignment) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

bool isChecked(const QVariant &value)
{
    // A Bool value is taken as it is; anything else counts as checked when it converts to a
    // nonzero number, so 1 or 2.5 check, while 0, a null value or text that is not a number stay
    // unchecked.
    return value.typeId() == QMetaType::Bool ? value.toBool() : value.toDouble() != 0;
}

} // namespace

RecordCard::RecordCard(QWidget *parent) : QWidget(parent), m_lines(new CardLines(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lines);
    m_lines->setColumnCount(2);
    m_lines->setHeaderHidden(true);
    m_lines->setRootIsDecorated(false);
    m_lines->setFrameShape(QFrame::NoFrame);
    m_lines->setItemDelegate(new CardDelegate(m_lines));
    m_lines->header()->setStretchLastSection(true);
    m_lines->setColumnWidth(0, kDivider);
    QPalette palette = m_lines->palette();
    palette.setColor(QPalette::Base, kCream);
    palette.setColor(QPalette::Window, kCream);
    m_lines->setPalette(palette);
    // Called here so word wrap and uniform row heights start in the no-auto-height state; with no
    // lines yet it only sets those view flags.
    setAutoHeight(false);
}

CardRowKind RecordCard::kindOf(db::FieldType type)
{
    // Memo and every string type become Memo rows, which may keep line breaks; Boolean becomes a
    // check box; every other type is Plain.
    if (type == db::FieldType::Memo || db::isStringType(type))
        return CardRowKind::Memo;
    if (type == db::FieldType::Boolean)
        return CardRowKind::Check;
    return CardRowKind::Plain;
}

void RecordCard::setRows(const QList<CardRow> &rows)
{
    // Painting is paused while the old items are deleted and the new ones built, so a long row
    // list repaints once; the new lines have no value until showRecord.
    m_lines->setUpdatesEnabled(false);
    m_lines->clear();
    m_rows = rows;
    for (const CardRow &row : rows)
        createLine(row);
    m_lines->setUpdatesEnabled(true);
}

void RecordCard::createLine(const CardRow &row)
{
    auto *line = new QTreeWidgetItem(m_lines);
    line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                   Qt::ItemIsDropEnabled);
    line->setText(0, row.caption);
    // Captions are drawn as the values are, on the card's own colours.
    line->setBackground(0, m_lines->palette().base());
    line->setForeground(0, m_lines->palette().text());
    // The dataset column stays on the item, so it follows the line when dropRow moves it.
    line->setData(0, Qt::UserRole, row.column);
    line->setData(0, kKindRole, int(row.kind));
    line->setTextAlignment(1, alignmentFlags(row.alignment));
    // A check row needs an initial check state for its box to be drawn at all.
    if (row.kind == CardRowKind::Check)
        line->setData(1, Qt::CheckStateRole, Qt::Unchecked);
}

void RecordCard::showRecord(const DatasetModel *dataset, int row)
{
    // Validity is checked once; an invalid record, or a line whose column is outside the dataset,
    // gets an empty value, which a check row shows as unchecked.
    const bool valid = dataset && row >= 0 && row < dataset->rowCount();
    for (int index = 0; index < m_lines->topLevelItemCount(); ++index) {
        QTreeWidgetItem *line = m_lines->topLevelItem(index);
        const int column = line->data(0, Qt::UserRole).toInt();
        QString text;
        if (valid && column >= 0 && column < dataset->columnCount()) {
            // Check rows store checkedText or uncheckedText, so valueAt reports them as text;
            // showValue turns that text back into a check state.
            if (kindAt(index) == CardRowKind::Check)
                text = isChecked(dataset->rawValue(row, column)) ? checkedText() : uncheckedText();
            else
                text = dataset->displayText(row, column);
        }
        line->setData(1, kValueRole, text);
        showValue(line);
    }
}

void RecordCard::showValue(QTreeWidgetItem *line)
{
    const QString value = line->data(1, kValueRole).toString();
    const auto kind = CardRowKind(line->data(0, kKindRole).toInt());
    if (kind == CardRowKind::Check) {
        line->setData(1, Qt::CheckStateRole, value == checkedText() ? Qt::Checked : Qt::Unchecked);
    } else {
        // Only a memo row keeps its line breaks, and only when rows grow to fit.
        const bool multiLine = kind == CardRowKind::Memo && m_autoHeight;
        QString shown = value;
        // Example without line breaks: "a\r\nb" becomes "a\r b" and then "a b".
        if (!multiLine)
            shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        line->setText(1, shown);
    }
    // The tooltip carries the unchanged value, line breaks included, only while rows do not grow;
    // check rows never get one.
    line->setToolTip(1, hintsShown() && kind != CardRowKind::Check ? value : QString());
}

void RecordCard::setRecord(const DatasetModel *dataset, int row)
{
    QList<int> columns;
    // Every dataset column in model order; a null dataset gives no columns and so no rows.
    for (int column = 0; dataset && column < dataset->columnCount(); ++column)
        columns << column;
    setRecord(dataset, row, columns);
}

void RecordCard::setRecord(const DatasetModel *dataset, int row, const QList<int> &columns)
{
    QList<CardRow> rows;
    // Columns outside the dataset are skipped, and an invalid record gives no rows at all; each
    // kept column takes its caption, kind and alignment from the dataset.
    if (dataset && row >= 0 && row < dataset->rowCount())
        for (int column : columns)
            if (column >= 0 && column < dataset->columnCount())
                rows << CardRow{column, dataset->caption(column),
                                kindOf(dataset->fieldType(column)),
                                dataset->columnAlignment(column)};
    setRows(rows);
    showRecord(dataset, row);
}

int RecordCard::lineCount() const
{
    return m_lines->topLevelItemCount();
}

// The line accessors expect 0 <= line < lineCount().
QString RecordCard::captionAt(int line) const
{
    return m_lines->topLevelItem(line)->text(0);
}

QString RecordCard::valueAt(int line) const
{
    return m_lines->topLevelItem(line)->data(1, kValueRole).toString();
}

int RecordCard::columnAt(int line) const
{
    return m_lines->topLevelItem(line)->data(0, Qt::UserRole).toInt();
}

CardRowKind RecordCard::kindAt(int line) const
{
    return CardRowKind(m_lines->topLevelItem(line)->data(0, kKindRole).toInt());
}

Qt::Alignment RecordCard::alignmentAt(int line) const
{
    return Qt::Alignment(m_lines->topLevelItem(line)->textAlignment(1));
}

Qt::CheckState RecordCard::checkStateAt(int line) const
{
    return m_lines->topLevelItem(line)->checkState(1);
}

QString RecordCard::hintAt(int line) const
{
    return m_lines->topLevelItem(line)->toolTip(1);
}

void RecordCard::setAutoHeight(bool on)
{
    // Every line is formatted again because showValue's newline handling and tooltip depend on
    // m_autoHeight; doItemsLayout then works out the row heights again.
    m_autoHeight = on;
    m_lines->setWordWrap(on);
    // Wrapped rows need different heights, so uniform row heights are off exactly when wrap is on.
    m_lines->setUniformRowHeights(!on);
    for (int index = 0; index < m_lines->topLevelItemCount(); ++index)
        showValue(m_lines->topLevelItem(index));
    m_lines->doItemsLayout();
}

QMimeData *RecordCard::rowMime(int line) const
{
    QMimeData *mime = columnMime(columnAt(line));
    // The payload is this card's address and the line, e.g. "140735:3"; QDrag::setMimeData takes
    // ownership of the returned data.
    mime->setData(kCardRowMimeType,
                  QByteArray::number(quintptr(this)) + ':' + QByteArray::number(line));
    return mime;
}

int RecordCard::draggedLineOf(const QMimeData *mime) const
{
    if (!mime || !mime->hasFormat(kCardRowMimeType))
        return -1;
    const QList<QByteArray> parts = mime->data(kCardRowMimeType).split(':');
    // A payload from another card carries a different address and is refused, as is a line beyond
    // the current row count.
    if (parts.size() != 2 || parts[0] != QByteArray::number(quintptr(this)))
        return -1;
    bool ok = false;
    const int line = parts[1].toInt(&ok);
    return ok && line >= 0 && line < lineCount() ? line : -1;
}

bool RecordCard::acceptsDrop(const QMimeData *mime, int target) const
{
    const int dragged = draggedLineOf(mime);
    // Dropping a line on itself or outside the lines is refused.
    return dragged >= 0 && target >= 0 && target < lineCount() && target != dragged;
}

void RecordCard::dropRow(int dragged, int target)
{
    // Stale or equal indexes make the call return without moving anything or emitting.
    if (dragged < 0 || dragged >= lineCount() || target < 0 || target >= lineCount() ||
        dragged == target)
        return;
    // Columns are read before the move, because afterwards the indexes no longer name the same
    // lines.
    const int draggedColumn = columnAt(dragged);
    const int targetColumn = columnAt(target);
    const bool before = target < dragged;
    // Above: the target moves down one. Below: taking the dragged row out moves the target up
    // one, so the same index lands after it.
    const int position = target;
    QTreeWidgetItem *line = m_lines->takeTopLevelItem(dragged);
    m_lines->insertTopLevelItem(position, line);
    // m_rows moves by the same indexes, so rows() keeps matching the order shown.
    m_rows.move(dragged, position);
    m_lines->setCurrentItem(line);
    emit rowMoved(draggedColumn, targetColumn, before);
}

QWidget *RecordCard::dropArea() const
{
    return m_lines->viewport();
}

int RecordCard::lineAt(const QPoint &pos) const
{
    // pos is in viewport coordinates; the result is -1 when it falls on no line.
    const QModelIndex index = m_lines->indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

QRect RecordCard::lineRect(int line) const
{
    return m_lines->visualItemRect(m_lines->topLevelItem(line));
}

void RecordCard::saveLayout(RegistryStore &store, const QString &parentKey)
{
    // The key is parentKey, a backslash and this widget's objectName, so separate cards need
    // separate object names.
    store.openKey(parentKey + QLatin1Char('\\') + objectName(), true);
    store.writeBool(QStringLiteral("AutoHeight"), m_autoHeight);
    store.closeKey();
}

void RecordCard::loadLayout(RegistryStore &store, const QString &parentKey)
{
    const QString key = parentKey + QLatin1Char('\\') + objectName();
    // With no saved key the current auto-height setting is kept.
    if (!store.keyExists(key))
        return;
    store.openKey(key, false);
    setAutoHeight(store.readBool(QStringLiteral("AutoHeight")));
    store.closeKey();
}

} // namespace widgets
