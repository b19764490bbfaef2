#pragma once
#include <QAbstractListModel>
#include <QDialog>
#include <QPointer>
#include <vector>

class QDockWidget;
class QListView;
class QPushButton;

// The dockable panels of a window as a check list: checking an entry shows its panel at
// once, unchecking hides it; Restore puts back what was shown when the list was filled.
class PanelListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void Fill(QWidget *form);
    void Restore();
    QDockWidget *panelAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void panelToggled();

private:
    struct Entry {
        QPointer<QDockWidget> panel;
        bool wasVisible;
        QString caption;
    };
    std::vector<Entry> m_entries;
};

// The enabled dockable panels under form, in child order; forms docked into it (windows of
// their own) are not searched.
QList<QDockWidget *> dockablePanels(QWidget *form);

// "Панели": which dockable panels of a browser are shown. OK keeps the new state, Cancel
// restores the one from when the dialog opened.
class TFormPanels : public QDialog {
    Q_OBJECT
public:
    explicit TFormPanels(QWidget *parent = nullptr);

    void Fill(QWidget *browser);
    void Restore();
    PanelListModel *panels() const { return m_model; }

    QListView *vstPanels;
    QPushButton *btnOK, *btnCancel;

public slots:
    void reject() override;

private:
    PanelListModel *m_model;
};
