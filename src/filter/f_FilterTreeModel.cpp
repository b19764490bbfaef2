/*
 * Presents a tree of TFilterNode objects to a Qt view as a one-column model. Each index carries
 * its node's address as the internal pointer. The model holds the invisible root; nodes hold their
 * children, and each child's Parent points back, which index and parent use to find rows. Display
 * text and check changes are delegated to the Caption and OnCheckRequest callbacks, so the model
 * itself never changes a check. Callers change nodes inside Reset, or repaint with Redraw.
 */
#include "f_FilterTreeModel.h"

#include "fr_FilterEditor.h"
#include "fr_LinkListModel.h"
#include "meta/MetaColumn.h"

#include <QColor>
#include <QFont>

// Recursive: true if any descendant at any depth is checked. The node's own check is not counted.
bool TFilterNode::HasCheckedBelow() const
{
    for (const auto &child : Children)
        if (child->Checked || child->HasCheckedBelow())
            return true;
    return false;
}

// Pre-order: each node comes before its children, and children follow in row order. Nodes returns
// nodes in this order.
void TFilterNode::Walk(const std::function<void(TFilterNode *)> &visit)
{
    visit(this);
    for (const auto &child : Children)
        child->Walk(visit);
}

TFilterTreeModel::TFilterTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

TFilterTreeModel::~TFilterTreeModel() = default;

// Structural changes must happen inside change, so attached views drop their indexes before and
// reload after.
void TFilterTreeModel::Reset(const std::function<void()> &change)
{
    beginResetModel();
    change();
    endResetModel();
}

// The root itself is left out of the list.
std::vector<TFilterNode *> TFilterTreeModel::Nodes()
{
    std::vector<TFilterNode *> nodes;
    for (const auto &child : m_root.Children)
        child->Walk([&nodes](TFilterNode *node) { nodes.push_back(node); });
    return nodes;
}

// A linear search among the siblings; -1 only if the node is missing from its parent's list.
int TFilterTreeModel::rowOf(const TFilterNode *node) const
{
    const auto &siblings = node->Parent->Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return int(i);
    return -1;
}

QModelIndex TFilterTreeModel::IndexOf(const TFilterNode *node) const
{
    if (!node || node == &m_root || !node->Parent)
        return {};
    return createIndex(rowOf(node), 0, const_cast<TFilterNode *>(node));
}

TFilterNode *TFilterTreeModel::NodeAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TFilterNode *>(index.internalPointer()) : nullptr;
}

// Signals a layout change with no moves, so views re-query and repaint every row without remapping
// indexes.
void TFilterTreeModel::Redraw()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

QModelIndex TFilterTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const TFilterNode *owner = parent.isValid() ? NodeAt(parent) : &m_root;
    if (column != 0 || row < 0 || row >= int(owner->Children.size()))
        return {};
    return createIndex(row, 0, owner->Children[size_t(row)].get());
}

QModelIndex TFilterTreeModel::parent(const QModelIndex &child) const
{
    const TFilterNode *node = NodeAt(child);
    // Top-level nodes have the root as parent, which views see as an invalid index.
    if (!node || node->Parent == &m_root)
        return {};
    return IndexOf(node->Parent);
}

int TFilterTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const TFilterNode *owner = parent.isValid() ? NodeAt(parent) : &m_root;
    return int(owner->Children.size());
}

int TFilterTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TFilterTreeModel::data(const QModelIndex &index, int role) const
{
    const TFilterNode *node = NodeAt(index);
    if (!node)
        return {};
    // The cast yields null for nodes whose meta object is not a column.
    const auto column = dynamic_cast<const TMetaColumn *>(node->MetaObject);
    switch (role) {
    case Qt::DisplayRole:
        return Caption ? Caption(node) : QString();
    case Qt::CheckStateRole:
        return node->Checked ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole: {
        QFont font;
        font.setBold(node->Kind == TFilterNode::Table);
        font.setItalic(node->Editor && node->Editor->IsInverted());
        return font;
    }
    case Qt::ForegroundRole:
        // A checked descendant takes precedence over calc-column colouring.
        if (node->HasCheckedBelow())
            return TLinkListModel::Teal();
        if (dynamic_cast<const TMetaCalcColumn *>(node->MetaObject))
            return QColor(Qt::blue);
        return {};
    case Qt::DecorationRole:
        if (node->IsColumn() && column && !column->Visible)
            return SwitchedOffIcon;
        return {};
    default:
        return {};
    }
}

bool TFilterTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TFilterNode *node = NodeAt(index);
    if (!node || role != Qt::CheckStateRole)
        return false;
    // Only Qt::Checked counts as on; PartiallyChecked is treated as off.
    const bool on = value.toInt() == Qt::Checked;
    // Returns the callback's answer, so a refused check leaves the box unchanged. Without a
    // callback, every check is refused.
    return OnCheckRequest ? OnCheckRequest(node, on) : false;
}

Qt::ItemFlags TFilterTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid node is checkable, whatever its kind.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}
