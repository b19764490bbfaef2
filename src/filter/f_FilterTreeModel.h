#pragma once
#include <QAbstractItemModel>
#include <QIcon>
#include <functional>
#include <memory>
#include <vector>

class TMetaObject;
class TFrameFilterEditor;

// One node of the filter window: a table, a selector or a column with its editor.
struct TFilterNode {
    enum Kind { Table = 0, Selector = 1, Date = 2, Number = 3, Text = 4, YesNo = 5 };

    TMetaObject *MetaObject = nullptr;
    int Kind = Table;
    TFrameFilterEditor *Editor = nullptr; // owned by the window
    bool Checked = false;
    TFilterNode *Parent = nullptr;
    std::vector<std::unique_ptr<TFilterNode>> Children;

    bool IsColumn() const { return Kind >= Date; }
    bool HasCheckedBelow() const;
    // This node and everything below it, in tree order.
    void Walk(const std::function<void(TFilterNode *)> &visit);
};

// The filter window's tree of nodes with check boxes.
class TFilterTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TFilterTreeModel(QObject *parent = nullptr);
    ~TFilterTreeModel() override;

    TFilterNode &Root() { return m_root; }
    void Reset(const std::function<void()> &change);
    // Every node in tree order.
    std::vector<TFilterNode *> Nodes();

    QModelIndex IndexOf(const TFilterNode *node) const;
    TFilterNode *NodeAt(const QModelIndex &index) const;
    // Redraws every node (check marks, fonts, colours).
    void Redraw();

    // Decides a user's check; false refuses it.
    std::function<bool(TFilterNode *node, bool on)> OnCheckRequest;
    // The caption of a node.
    std::function<QString(const TFilterNode *node)> Caption;
    QIcon SwitchedOffIcon;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    int rowOf(const TFilterNode *node) const;
    TFilterNode m_root;
};
