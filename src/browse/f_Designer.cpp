/*
 * Edits the alignment and visibility of a grid's columns in a dialog over a table model.
 * DesignerModel::Load copies the grid's non-fixed columns into rows, in their on-screen order; the
 * tree view edits only those rows. DesignerModel::Apply then writes each row's alignment to the
 * dataset and its visibility to the header. TFormDesigner keeps the DesignedGrid passed to Load so
 * that OK can apply to it; before any Load the stored grid has no view, and Apply changes nothing.
 * Alignment travels as text: it is an index into alignmentTexts one way and passes through
 * alignmentOf the other.
 */
#include "f_Designer.h"

#include "platform/ui/OkCancelPanel.h"

#include "widgets/DatasetModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

enum DesignerColumn { NameColumn, AlignColumn, VisibleColumn };

// A drop-down list with exactly the alignment texts.
class AlignmentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The items are added in alignmentTexts order, so an item's position is the integer alignment
    // the dataset stores.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems(DesignerModel::alignmentTexts());
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // A non-editable combo box only moves to a matching item, so an empty or unknown text
        // leaves the first item current.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }
};

} // namespace

QStringList DesignerModel::alignmentTexts()
{
    return {QStringLiteral("Слева"), QStringLiteral("Справа"), QStringLiteral("Центр")};
}

// Out of range gives an empty text: 3 yields "", which alignmentOf later turns back into 0.
QString DesignerModel::alignmentText(int alignment)
{
    const QStringList texts = alignmentTexts();
    return alignment >= 0 && alignment < texts.size() ? texts[alignment] : QString();
}

// Inverse of alignmentTexts by position; the first text, an empty text and anything else map to 0.
int DesignerModel::alignmentOf(const QString &text)
{
    if (text == QStringLiteral("Справа"))
        return 1;
    if (text == QStringLiteral("Центр"))
        return 2;
    return 0;
}

void DesignerModel::Load(const DesignedGrid &grid)
{
    beginResetModel();
    m_rows.clear();
    // A grid without a view, header or model leaves the designer with no rows.
    if (grid.view && grid.header && grid.view->model()) {
        const QHeaderView *header = grid.header;
        // Walking visual positions keeps the rows in on-screen order. logicalIndex turns a
        // position into the model column, so after the user drags column 3 to the front, position
        // 0 gives 3.
        for (int position = 0; position < header->count(); ++position) {
            const int column = header->logicalIndex(position);
            if (grid.fixedColumns.contains(column))
                continue;
            const int alignment = grid.dataset ? grid.dataset->columnAlignment(column) : 0;
            m_rows.push_back({column,
                              grid.view->model()->headerData(column, Qt::Horizontal).toString(),
                              alignmentText(alignment), !header->isSectionHidden(column)});
        }
    }
    endResetModel();
}

void DesignerModel::Apply(const DesignedGrid &grid) const
{
    if (!grid.view || !grid.header)
        return;
    // Each row carries its logical column from Load, so the writes land on the right sections
    // whatever the current order.
    for (const Row &row : m_rows) {
        if (grid.dataset)
            grid.dataset->setColumnAlignment(row.column, alignmentOf(row.alignment));
        grid.header->setSectionHidden(row.column, !row.visible);
    }
    grid.view->viewport()->update();
}

int DesignerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DesignerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant DesignerModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (index.column()) {
    case NameColumn:
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(row.name) : QVariant();
    case AlignColumn:
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(row.alignment)
                                                               : QVariant();
    default:
        return role == Qt::CheckStateRole ? QVariant(row.visible ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    }
}

bool DesignerModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    Row &row = m_rows[size_t(index.row())];
    // Only two edits are accepted: alignment text under EditRole and visibility under
    // CheckStateRole. Any other pair returns false and leaves the row as it was.
    if (index.column() == AlignColumn && role == Qt::EditRole)
        row.alignment = value.toString();
    else if (index.column() == VisibleColumn && role == Qt::CheckStateRole)
        row.visible = value.value<Qt::CheckState>() == Qt::Checked;
    else
        return false;
    // An EditRole change also reports DisplayRole, since both roles return the same text; a
    // check-state change lists its role twice.
    emit dataChanged(index, index, {role == Qt::EditRole ? Qt::DisplayRole : role, role});
    return true;
}

QVariant DesignerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
        return {};
    static const char *captions[] = {"Название", "Выравнивание", "Видимость"};
    return QString::fromUtf8(captions[section]);
}

Qt::ItemFlags DesignerModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == AlignColumn)
        flags |= Qt::ItemIsEditable;
    if (index.column() == VisibleColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

TFormDesigner::TFormDesigner(QWidget *parent) : QDialog(parent), m_model(new DesignerModel(this))
{
    setObjectName(QStringLiteral("FormDesigner"));
    setWindowTitle(QStringLiteral("Дизайнер"));
    resize(346, 263);
    tlColumns = new QTreeView(this);
    tlColumns->setObjectName(QStringLiteral("tlColumns"));
    tlColumns->setRootIsDecorated(false);
    tlColumns->setModel(m_model);
    tlColumns->setItemDelegateForColumn(AlignColumn, new AlignmentDelegate(tlColumns));
    // CurrentChanged opens the combo box as soon as an alignment cell becomes current, including
    // by Tab, which setTabKeyNavigation moves between cells.
    tlColumns->setEditTriggers(QAbstractItemView::CurrentChanged |
                               QAbstractItemView::SelectedClicked |
                               QAbstractItemView::DoubleClicked);
    tlColumns->setTabKeyNavigation(true);
    tlColumns->header()->setStretchLastSection(false);
    // Item views receive tooltip events on their viewport, so the filter watches it.
    tlColumns->viewport()->installEventFilter(this);
    const OkCancelPanel strip = MakeOkCancelPanel(this);
    QWidget *Panel1 = strip.Panel;
    btnOK = strip.OK;
    btnCancel = strip.Cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tlColumns, 1);
    layout->addWidget(Panel1);
    // OK applies before closing. Cancel only rejects, so the grid stays unchanged, though the
    // model rows keep the edits.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    evenColumnWidths();
}

void TFormDesigner::Load(const DesignedGrid &grid)
{
    m_grid = grid;
    m_model->Load(grid);
}

void TFormDesigner::Apply()
{
    // An editor still open holds the last choice.
    const QModelIndex current = tlColumns->currentIndex();
    // The combo box's text is pushed into the model first, so DesignerModel::Apply reads it.
    if (QWidget *editor = tlColumns->indexWidget(current))
        tlColumns->itemDelegateForIndex(current)->setModelData(editor, m_model, current);
    m_model->Apply(m_grid);
}

void TFormDesigner::evenColumnWidths()
{
    const int count = m_model->columnCount();
    // Integer division: a 301-pixel viewport gives three 100-pixel columns, with the spare pixel
    // unused.
    const int width = tlColumns->viewport()->width() / count;
    for (int column = 0; column < count; ++column)
        tlColumns->setColumnWidth(column, width);
}

void TFormDesigner::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Before the first show the viewport has no final size, so the widths are evened again here.
    evenColumnWidths();
}

bool TFormDesigner::eventFilter(QObject *watched, QEvent *event)
{
    // The full text of a cell that does not fit, as the grids show it.
    if (watched == tlColumns->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = tlColumns->indexAt(help->pos());
        const QString text = index.data().toString();
        const QRect rect = tlColumns->visualRect(index);
        // Three pixels of slack: text 98 pixels wide in a 100-pixel cell gives 101 ≥ 100, so the
        // tip appears; empty or fitting text hides any tip.
        if (!text.isEmpty() && tlColumns->fontMetrics().horizontalAdvance(text) + 3 >= rect.width())
            QToolTip::showText(help->globalPos(), text, tlColumns->viewport(), rect);
        else
            QToolTip::hideText();
        // Every tooltip event on the viewport is consumed, so the view's own tooltip handling
        // never runs.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
