/*
 * Presents an open db::Query as a flat Qt table. m_fields maps each visible column to its field
 * index and is rebuilt by readFields inside a model reset. data() serves each role from CellFormat
 * texts, the cell style and the check state. The check state is kept in m_chosen and
 * m_checkedNotChosen, and every change to them emits dataChanged on column 0 plus chosenChanged.
 */
#include "DatasetModel.h"

#include "CellFormat.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace widgets {

namespace {

const QColor kDeletedColor(192, 192, 192);

// Draws the current style's check-box primitive into a transparent 16×16 pixmap, inset by one
// pixel. data() calls it only when no icon was given through setStateIcons.
QIcon checkIcon(bool checked)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionButton option;
    option.rect = QRect(1, 1, 14, 14);
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    return QIcon(pixmap);
}

} // namespace

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DatasetModel::setQuery(db::Query *query)
{
    // The reset brackets the swap so views drop their indexes before the column set changes.
    beginResetModel();
    m_query = query;
    readFields();
    endResetModel();
}

void DatasetModel::refresh()
{
    beginResetModel();
    readFields();
    endResetModel();
}

void DatasetModel::rowChanged(int row)
{
    // Rows out of range and a model with no columns are ignored, since index() would give invalid
    // corners.
    if (row >= 0 && row < rowCount() && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Fields hidden from the grid still count when looking for "id" and "Del". Names match
// case-insensitively, and a later field with the same name wins. Alignments set earlier are
// dropped on every reset.
void DatasetModel::readFields()
{
    m_fields.clear();
    m_limits.clear();
    m_alignment.clear();
    m_idField = m_delField = -1;
    if (!m_query || !m_query->isOpen())
        return;
    for (int i = 0; i < m_query->fieldCount(); ++i) {
        db::Field &field = m_query->field(i);
        if (field.isVisible())
            m_fields.push_back(i);
        if (field.name().compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            m_idField = i;
        else if (field.name().compare(QLatin1String("Del"), Qt::CaseInsensitive) == 0)
            m_delField = i;
    }
    readLimits();
}

// Limits are looked up by lower-case field name, so they survive a reread of the columns. An
// absent name gives 0, which means no limit.
void DatasetModel::readLimits()
{
    m_limits.assign(m_fields.size(), 0);
    if (m_maxLength.isEmpty())
        return;
    for (size_t c = 0; c < m_fields.size(); ++c)
        m_limits[c] = m_maxLength.value(m_query->field(m_fields[c]).name().toLower());
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // A child parent always gives 0 rows, which keeps the model flat. A missing or closed query
    // also gives 0.
    return parent.isValid() || !m_query || !m_query->isOpen() ? 0 : m_query->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

int DatasetModel::columnOfField(const QString &name) const
{
    for (size_t c = 0; c < m_fields.size(); ++c)
        if (m_query->field(m_fields[c]).name().compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

// Because value() gives 0 for absent keys, clearing a limit that was never set returns early. Only
// the DisplayRole of that one column is refreshed.
void DatasetModel::setMaxLength(const QString &fieldName, int chars)
{
    const QString key = fieldName.toLower();
    if (m_maxLength.value(key) == chars)
        return;
    if (chars > 0)
        m_maxLength.insert(key, chars);
    else
        m_maxLength.remove(key);
    readLimits();
    const int column = columnOfField(fieldName);
    if (column >= 0 && rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

int DatasetModel::maxLength(int column) const
{
    return column >= 0 && size_t(column) < m_limits.size() ? m_limits[size_t(column)] : 0;
}

QString DatasetModel::fieldName(int column) const
{
    return m_query->field(fieldIndex(column)).name();
}

QString DatasetModel::caption(int column) const
{
    return m_query->field(fieldIndex(column)).displayLabel();
}

db::FieldType DatasetModel::fieldType(int column) const
{
    return m_query->field(fieldIndex(column)).type();
}

bool DatasetModel::isNumeric(int column) const
{
    return CellFormat::isNumeric(fieldType(column));
}

int DatasetModel::columnAlignment(int column) const
{
    // Any value set through setColumnAlignment wins. Otherwise numeric columns are right-aligned
    // (1) and every other column is left-aligned (0).
    const int own = column < int(m_alignment.size()) ? m_alignment[size_t(column)] : -1;
    return own >= 0 ? own : (isNumeric(column) ? 1 : 0);
}

void DatasetModel::setColumnAlignment(int column, int alignment)
{
    // The alignment vector grows lazily, filled with -1. Columns out of range are ignored.
    if (m_alignment.size() < m_fields.size())
        m_alignment.resize(m_fields.size(), -1);
    if (column >= 0 && column < int(m_alignment.size()))
        m_alignment[size_t(column)] = alignment;
}

QVariant DatasetModel::rawValue(int row, int column) const
{
    return m_query->valueAt(row, fieldIndex(column));
}

bool DatasetModel::isNull(int row, int column) const
{
    return m_query->isNullAt(row, fieldIndex(column));
}

QString DatasetModel::displayText(int row, int column) const
{
    const db::Field &field = m_query->field(fieldIndex(column));
    QString format = field.displayFormat();
    // A fractional field without its own format uses ",0.00". For example, 1234.5 shows as
    // "1,234.50" in an English locale.
    if (format.isEmpty() && CellFormat::isFractional(field.type()))
        format = CellFormat::kNumberFormat;
    return CellFormat::displayText(rawValue(row, column), field.type(), format);
}

QString DatasetModel::rawText(int row, int column) const
{
    return CellFormat::rawText(rawValue(row, column), fieldType(column));
}

double DatasetModel::numberAt(int row, int column) const
{
    return m_query->valueAt(row, fieldIndex(column)).toDouble();
}

qint64 DatasetModel::idAt(int row) const
{
    // Returns -1 without an id field or for a row outside the table.
    if (m_idField < 0 || row < 0 || row >= rowCount())
        return -1;
    return m_query->valueAt(row, m_idField).toLongLong();
}

// A linear scan over all rows, so each lookup costs one value read per row.
int DatasetModel::rowOfId(qint64 id) const
{
    if (m_idField < 0)
        return -1;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row)
        if (m_query->valueAt(row, m_idField).toLongLong() == id)
            return row;
    return -1;
}

bool DatasetModel::isDeleted(int row) const
{
    return m_delField >= 0 && m_query->valueAt(row, m_delField).toBool();
}

void DatasetModel::setCellStyler(const ICellStyler *styler)
{
    m_styler = styler;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole});
}

CellStyle DatasetModel::cellStyle(int row, int column, bool selected) const
{
    CellStyle style;
    // The silver background is set first so the styler can override it. Selected cells skip it so
    // the selection colour shows.
    if (!selected && isDeleted(row))
        style.background = kDeletedColor;
    if (m_styler)
        m_styler->styleCell(row, column, selected, style);
    return style;
}

int DatasetModel::stateImage(int row) const
{
    if (m_mode == 0)
        return -1;
    const qint64 id = idAt(row);
    if (m_mode == 1)
        return id >= 0 && id == m_chosen.FocusedId ? 1 : 0;
    return m_chosen.Contains(qint32(id)) || m_checkedNotChosen.contains(qint32(id)) ? 1 : 0;
}

void DatasetModel::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Checked-but-not-chosen marks belong to the old mode. Only column 0 carries state, so only
    // that column is refreshed.
    m_checkedNotChosen.clear();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0),
                         {Qt::DecorationRole, StateImageRole});
}

void DatasetModel::emitStateChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, 0), {Qt::DecorationRole, StateImageRole});
}

void DatasetModel::setChecked(int row, bool checked)
{
    const qint64 id = idAt(row);
    if (id < 0)
        return;
    // The id leaves the checked-only set first, so no id is kept in both sets.
    m_checkedNotChosen.remove(qint32(id));
    if (checked)
        m_chosen.Add(qint32(id));
    else
        m_chosen.Remove(qint32(id));
    emitStateChanged(row);
    emit chosenChanged();
}

void DatasetModel::setCheckedNotChosen(int row)
{
    const qint64 id = idAt(row);
    if (id < 0)
        return;
    m_chosen.Remove(qint32(id));
    m_checkedNotChosen.insert(qint32(id));
    emitStateChanged(row);
    emit chosenChanged();
}

void DatasetModel::toggleChecked(int row)
{
    // Any state other than 1, including -1 in mode 0, checks the row.
    setChecked(row, stateImage(row) != 1);
}

void DatasetModel::setFocusedId(qint64 id)
{
    // The old focused row is found before FocusedId changes, so both the old and the new row get
    // repainted.
    const int old = m_chosen.FocusedId >= 0 ? rowOfId(m_chosen.FocusedId) : -1;
    m_chosen.FocusedId = qint32(id);
    if (old >= 0)
        emitStateChanged(old);
    const int now = id >= 0 ? rowOfId(id) : -1;
    if (now >= 0)
        emitStateChanged(now);
    emit chosenChanged();
}

void DatasetModel::checkAll()
{
    const int rows = rowCount();
    // Rows without an id are skipped. Ids already checked-only stay in that set as well.
    for (int row = 0; row < rows; ++row)
        if (idAt(row) >= 0)
            m_chosen.Add(qint32(idAt(row)));
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0), {Qt::DecorationRole, StateImageRole});
    emit chosenChanged();
}

void DatasetModel::setStateIcons(const QIcon &unchecked, const QIcon &checked)
{
    m_stateIcons[0] = unchecked;
    m_stateIcons[1] = checked;
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes and indexes with a parent, since the table has no children.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        QString text = displayText(row, column);
        const int limit = maxLength(column);
        // For example, with limit 3 and "ab😀x", the character at 2 is the emoji's high surrogate,
        // so the text is cut to "ab".
        if (limit > 0 && text.size() > limit) {
            // Never split a surrogate pair.
            text.truncate(text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
        }
        return text;
    }
    case Qt::EditRole:
        return rawValue(row, column);
    case RawTextRole:
        return rawText(row, column);
    case Qt::CheckStateRole:
        if (fieldType(column) == db::FieldType::Boolean)
            return rawValue(row, column).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        switch (columnAlignment(column)) {
        case 1:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case 2:
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        // Returning nothing leaves the view's default alignment for left-aligned columns.
        default:
            return {};
        }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        const CellStyle style = cellStyle(row, column, false);
        if (role == Qt::BackgroundRole && style.background)
            return *style.background;
        if (role == Qt::ForegroundRole && style.foreground)
            return *style.foreground;
        // When only a background is set, the text colour is derived from it so the text stays
        // readable.
        if (role == Qt::ForegroundRole && style.background)
            return ReadableTextOn(*style.background);
        if (role == Qt::FontRole && style.font)
            return *style.font;
        return {};
    }
    case Qt::DecorationRole: {
        // Choosing one row shows the choice as the focused row, never as a check mark.
        if (column != 0 || m_mode == 0 || m_mode == 1)
            return {};
        const int state = stateImage(row);
        // The icon cache is filled lazily inside a const method, hence the const_cast.
        auto *self = const_cast<DatasetModel *>(this);
        if (self->m_stateIcons[state].isNull())
            self->m_stateIcons[state] = checkIcon(state == 1);
        return m_stateIcons[state];
    }
    case StateImageRole:
        return column == 0 ? QVariant(stateImage(row)) : QVariant();
    case DeletedRole:
        return isDeleted(row);
    case RowKindRole:
        return int(RowKind::Data);
    case SourceRowRole:
        return row;
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and columns out of range fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return caption(section);
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are never editable, and ItemNeverHasChildren tells views the table is flat.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace widgets
