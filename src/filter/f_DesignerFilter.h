#pragma once
#include <QAbstractItemModel>
#include <QDialog>
#include <memory>
#include <vector>

class QTreeView;
class TMetaColumn;
class TMetaTable;
class TRegister;

// The columns a user may put into the filter window, as a check tree.
class TDesignerFilterModel : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Node {
        TMetaColumn *Column = nullptr;
        bool Checked = false;
        Node *Parent = nullptr;
        std::vector<std::unique_ptr<Node>> Children;
    };

    explicit TDesignerFilterModel(TMetaTable *mainTable, QObject *parent = nullptr);

    Node &Root() { return m_root; }
    Node *NodeOf(const TMetaColumn *column);
    // The user's click; status 2 stays checked and status 3 unchecked whatever is asked.
    void SetChecked(Node *node, bool on);
    QModelIndex IndexOf(const Node *node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void build(TMetaTable *table, Node *parent);
    Node m_root;
};

// "Настройки фильтра": on OK the user's column settings of the register are replaced and
// the columns' VisibleInFilter follow the choice.
class TFormDesignerFilter : public QDialog {
    Q_OBJECT
public:
    explicit TFormDesignerFilter(TRegister *reg, QWidget *parent = nullptr);

    TDesignerFilterModel *Model() const { return m_model; }
    QTreeView *vstColumns = nullptr;

public slots:
    // Writes the settings in one transaction; a failure is shown, nothing is kept and the
    // dialog stays open.
    void accept() override;

private:
    void save();

    TRegister *m_register;
    TDesignerFilterModel *m_model = nullptr;
};
