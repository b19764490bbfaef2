/*
 * Builds a check tree of the register's columns, selectors and links, where each link expands into
 * its linked table, and lets the user tick which of them go into the filter. On OK, it rewrites
 * this user's rows in _RegistersColumnsUserSettings inside one atomic block and then copies the
 * outcome into each column's VisibleInFilter. Each model node owns its children through unique_ptr
 * and points back to its parent. Every QModelIndex carries its Node* as the internal pointer.
 * Saving walks the model tree alongside the _RegistersTables rows, finding each link's row from
 * its parent row, table id and link column id.
 */
#include "f_DesignerFilter.h"

#include "fr_LinkListModel.h"
#include "meta/MetaPath.h"
#include "meta/MetaTable.h"
#include "meta/SqlText.h"
#include "platform/db/Atomic.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "register/Register.h"
#include "shell/ConnectInfo.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QFont>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Shared by both lookups in save that can fail to find a _RegistersTables row.
const QString noTable = QStringLiteral("Не найдена таблица в _RegistersTables");

// Keeps the original QString so accept can show it without converting back from std::string.
class ChooserError : public std::runtime_error {
public:
    explicit ChooserError(const QString &message)
        : std::runtime_error(message.toStdString()), text(message)
    {
    }
    QString text;
};

// Returns the first field of the first row, or -1 when the result is empty; callers treat a
// negative value as not found.
qint64 scalarId(db::Connection *connection, const QString &sql)
{
    db::Query q(connection);
    q.setParamCheck(false);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? -1 : q.field(0).asInteger();
}

} // namespace

TDesignerFilterModel::TDesignerFilterModel(TMetaTable *mainTable, QObject *parent)
    : QAbstractItemModel(parent)
{
    // A null table leaves the root without children, so the view shows an empty tree.
    if (mainTable)
        build(mainTable, &m_root);
}

// Merges columns, selectors and links into one list ordered by Ord, then adds a node for each
// visible element. Link nodes recurse into their linked table, so the tree's depth follows the
// chain of links.
void TDesignerFilterModel::build(TMetaTable *table, Node *parent)
{
    QList<TMetaColumn *> elements;
    for (TMetaColumn *column : table->Columns)
        InsertByOrd(elements, column);
    for (TMetaSelector *selector : table->Selectors)
        InsertByOrd(elements, selector);
    for (TMetaLink *link : table->Links)
        InsertByOrd(elements, link);
    for (TMetaColumn *element : elements) {
        if (!element->Visible)
            continue;
        auto link = dynamic_cast<TMetaLink *>(element);
        // Non-plain elements (links, selectors, calc columns) with Status 3 or above are dropped;
        // plain columns are kept whatever their status.
        const bool plain = !link && !dynamic_cast<TMetaSelector *>(element) &&
                           !dynamic_cast<TMetaCalcColumn *>(element);
        if (!plain && element->Status >= 3)
            continue;
        // A link without a linked table has nothing to expand, so it gets no node.
        if (link && !link->LinkTable)
            continue;
        auto node = std::make_unique<Node>();
        node->Column = element;
        node->Checked = element->VisibleInFilter;
        node->Parent = parent;
        // The raw pointer is taken before the move; the Node lives on the heap, so its address
        // stays valid inside Children.
        Node *added = node.get();
        parent->Children.push_back(std::move(node));
        if (link)
            build(link->LinkTable, added);
    }
}

// Depth-first search with an explicit stack that starts at the root. The root's Column is null, so
// passing null returns the root itself.
TDesignerFilterModel::Node *TDesignerFilterModel::NodeOf(const TMetaColumn *column)
{
    std::vector<Node *> stack{&m_root};
    while (!stack.empty()) {
        Node *node = stack.back();
        stack.pop_back();
        if (node->Column == column)
            return node;
        for (const auto &child : node->Children)
            stack.push_back(child.get());
    }
    return nullptr;
}

void TDesignerFilterModel::SetChecked(Node *node, bool on)
{
    // Status 2 forces a tick and status 3 forces no tick, whatever was asked.
    if (node->Column->Status == 2)
        on = true;
    else if (node->Column->Status == 3)
        on = false;
    node->Checked = on;
    // A full layout change repaints every item. An ancestor's colour depends on its checked
    // descendants, so a dataChanged on this index alone would not refresh the ancestors.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

QModelIndex TDesignerFilterModel::IndexOf(const Node *node) const
{
    // The root and null have no index. Otherwise the row is found by a linear scan of the parent's
    // children, and an unfound node gives an invalid index.
    if (!node || !node->Parent)
        return {};
    const auto &siblings = node->Parent->Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return createIndex(int(i), 0, const_cast<Node *>(node));
    return {};
}

QModelIndex TDesignerFilterModel::index(int row, int column, const QModelIndex &parent) const
{
    // An invalid parent means the top level, which is the root's children.
    const Node *owner = parent.isValid() ? static_cast<Node *>(parent.internalPointer()) : &m_root;
    if (column != 0 || row < 0 || row >= int(owner->Children.size()))
        return {};
    return createIndex(row, 0, owner->Children[size_t(row)].get());
}

QModelIndex TDesignerFilterModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Node *node = static_cast<Node *>(child.internalPointer());
    // Top-level nodes have the root as parent, and the root has no index of its own.
    return node->Parent == &m_root ? QModelIndex() : IndexOf(node->Parent);
}

int TDesignerFilterModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const Node *owner = parent.isValid() ? static_cast<Node *>(parent.internalPointer()) : &m_root;
    return int(owner->Children.size());
}

int TDesignerFilterModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TDesignerFilterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *node = static_cast<Node *>(index.internalPointer());
    // std::function is needed because the lambda calls itself. Each ForegroundRole request costs
    // time in proportion to the size of the subtree.
    const std::function<bool(const Node *)> checkedBelow = [&](const Node *n) {
        for (const auto &child : n->Children)
            if (child->Checked || checkedBelow(child.get()))
                return true;
        return false;
    };
    switch (role) {
    case Qt::DisplayRole:
        return node->Column->LocalName;
    case Qt::CheckStateRole:
        return node->Checked ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole: {
        QFont font;
        font.setBold(dynamic_cast<const TMetaLink *>(node->Column) != nullptr);
        return font;
    }
    case Qt::ForegroundRole:
        // Teal for a node with checked descendants wins over blue for a calc column.
        if (checkedBelow(node))
            return TLinkListModel::Teal();
        if (dynamic_cast<const TMetaCalcColumn *>(node->Column))
            return QColor(Qt::blue);
        return {};
    default:
        return {};
    }
}

bool TDesignerFilterModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // Any value other than Qt::Checked, such as PartiallyChecked, clears the tick.
    SetChecked(static_cast<Node *>(index.internalPointer()), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TDesignerFilterModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid item is checkable; the status overrides live in SetChecked, so a click is
    // accepted but may leave the box unchanged.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

TFormDesignerFilter::TFormDesignerFilter(TRegister *reg, QWidget *parent)
    : QDialog(parent), m_register(reg)
{
    setWindowTitle(QStringLiteral("Настройки фильтра"));
    auto layout = new QVBoxLayout(this);
    m_model = new TDesignerFilterModel(reg->MainTable, this);
    vstColumns = new QTreeView(this);
    vstColumns->setObjectName(QStringLiteral("vstColumns"));
    vstColumns->setHeaderHidden(true);
    vstColumns->setModel(m_model);
    // The whole tree is expanded so that nested link tables are visible at once.
    vstColumns->expandAll();
    layout->addWidget(vstColumns);
    auto buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    // OK goes to the overridden accept, which saves before closing; Cancel closes without writing
    // anything.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormDesignerFilter::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TFormDesignerFilter::accept()
{
    // Only ChooserError and DbError are caught here; any other exception propagates out of accept.
    try {
        save();
    } catch (const ChooserError &error) {
        ShowError(error.text);
        return;
    } catch (const db::DbError &error) {
        ShowError(error.message());
        return;
    }
    QDialog::accept();
}

void TFormDesignerFilter::save()
{
    db::Connection *connection = ConnectInfo.Connection;
    // Converted to int to match the %d placeholders below.
    const int r = int(m_register->Id);
    const int u = m_register->UserId;
    std::vector<std::pair<TMetaColumn *, bool>> flags;
    db::runAtomically(*connection, [&] {
        flags.clear();
        // Removes this user's settings for every column of every table of this register, so the
        // inserts below start from nothing.
        connection->execute(QString::asprintf(
            " DELETE FROM _RegistersColumnsUserSettings \r\n WHERE \r\n   RegisterColumn_ID IN "
            "(SELECT RC.[ID] FROM _RegistersTables AS RT \r\n                         INNER "
            "JOIN _RegistersColumns AS RC ON RC.RegisterTable_ID = RT.ID WHERE RT.Register_ID "
            "= %d) AND \r\n   User_ID = %d ",
            r, u));
        // The main table's row is the one with no parent and no link column.
        const qint64 mainId =
            scalarId(connection,
                     QString::asprintf("SELECT id FROM _RegistersTables \r\nWHERE Register_ID = %d "
                                       "AND Parent_ID IS NULL AND Table_ID = %d AND Link_Column_Id "
                                       "IS NULL",
                                       r, int(m_register->MainTable->Id)));
        if (mainId < 0)
            throw ChooserError(noTable);

        // t is the _RegistersTables id of the table that the parent node's children belong to. A
        // link's subtree is processed under its own table row before the link's own column row is
        // written.
        const std::function<void(TDesignerFilterModel::Node *, qint64)> process =
            [&](TDesignerFilterModel::Node *parent, qint64 t) {
                for (const auto &child : parent->Children) {
                    TDesignerFilterModel::Node *node = child.get();
                    if (!node->Children.empty()) {
                        auto link = dynamic_cast<TMetaLink *>(node->Column);
                        // Only a link node can have children; any other node with children raises
                        // ChooserError and rolls everything back.
                        if (!link || !link->LinkTable)
                            throw ChooserError(
                                QStringLiteral("Родительский Node в MetaObject должен "
                                               "содержать объект типа TMetaLink"));
                        const qint64 childTable = scalarId(
                            connection, QString::asprintf(
                                            "SELECT id FROM _RegistersTables \r\nWHERE Parent_ID = "
                                            "%d AND Table_ID = %d AND Link_Column_Id = %d",
                                            int(t), int(link->LinkTable->Id), int(link->Id)));
                        if (childTable < 0)
                            throw ChooserError(noTable);
                        process(node, childTable);
                    }
                    db::Query q(connection);
                    q.setParamCheck(false);
                    q.setSql(QString::asprintf(
                        "SELECT RC.ID, IIF(RC.Status IS NULL, 0, RC.Status) AS "
                        "Status\r\n FROM \r\n   _RegistersColumns RC\r\n WHERE "
                        "\r\n   (RegisterTable_ID = %d) AND \r\n   (Column_Id = %d)",
                        int(t), int(node->Column->Id)));
                    q.open();
                    if (q.isEmpty())
                        throw ChooserError(
                            QStringLiteral("Не найдена колонка в _RegistersColumns"));
                    // IIF maps a NULL status to 0.
                    const int rc = int(q.field(0).asInteger());
                    const int status = int(q.field(1).asInteger());
                    q.close();
                    // The in-filter flag is forced by status 2 (true) or 3 (false); otherwise it
                    // follows the tick. For example, a checked column with status 3 gives false.
                    flags.emplace_back(node->Column, status == 2 || (status != 3 && node->Checked));
                    // A row is written only for checked with status 1 (Visible=1) or unchecked
                    // with status 0 (Visible=0). Every other combination, such as checked with
                    // status 0 or any status 2 or 3, writes no row.
                    int visible = -1;
                    if (node->Checked && status == 1)
                        visible = 1;
                    else if (!node->Checked && status == 0)
                        visible = 0;
                    if (visible >= 0)
                        connection->execute(
                            QStringLiteral(" INSERT INTO _RegistersColumnsUserSettings "
                                           "(RegisterColumn_ID, User_ID, Visible) \r\n VALUES (") +
                            QString::number(rc) + QStringLiteral(", ") + QString::number(u) +
                            QStringLiteral(", ") + QString::number(visible) + QLatin1Char(')'));
                }
            };
        process(&m_model->Root(), mainId);
    });
    // Applied only after runAtomically returns. If an exception leaves it, this loop is skipped
    // and the metadata stays as it was.
    for (const auto &[column, inFilter] : flags)
        column->VisibleInFilter = inFilter;
}
