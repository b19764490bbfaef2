/*
 * Lists the enabled dock widgets found under a form and lets a dialog show or hide them through a
 * checkable list model. dockablePanels walks the widget tree depth-first, stopping at each dock
 * and at nested windows, main windows and dialogs. PanelListModel::Fill records each panel's own
 * visibility and title, and setData shows or hides a panel at once and emits panelToggled, which
 * the dialog answers by raising itself. Restore reapplies what Fill recorded, and
 * TFormPanels::reject calls it, so Cancel undoes every toggle while OK keeps the current state.
 * The model is empty until Fill is called.
 */
#include "f_Panels.h"

#include "platform/ui/OkCancelPanel.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Visits direct children in child order. A dock widget is collected only when it is enabled and is
// never descended into, so docks inside another dock's content are not found.
void collectPanels(QWidget *container, QList<QDockWidget *> &found)
{
    for (QObject *object : container->children()) {
        if (auto *dock = qobject_cast<QDockWidget *>(object)) {
            if (dock->isEnabled())
                found.append(dock);
            continue; // what is docked into a panel is a form of its own
        }
        auto *child = qobject_cast<QWidget *>(object);
        // Separate windows, nested main windows and dialogs are forms of their own, so they are
        // skipped along with their subtrees. Children that are not widgets are skipped too.
        if (!child || child->isWindow() || qobject_cast<QMainWindow *>(child) ||
            qobject_cast<QDialog *>(child))
            continue;
        collectPanels(child, found);
    }
}

} // namespace

QList<QDockWidget *> dockablePanels(QWidget *form)
{
    QList<QDockWidget *> found;
    if (form)
        collectPanels(form, found);
    return found;
}

void PanelListModel::Fill(QWidget *form)
{
    // The clear happens inside the reset bracket so that attached views drop their indexes before
    // the entries they point at disappear.
    beginResetModel();
    m_entries.clear();
    // isHidden reads the panel's own flag rather than effective visibility. A panel inside a
    // window that is not yet shown therefore still counts as shown.
    for (QDockWidget *panel : dockablePanels(form))
        m_entries.push_back({panel, !panel->isHidden(), panel->windowTitle()});
    endResetModel();
}

void PanelListModel::Restore()
{
    // Entries hold QPointer, which becomes null once a panel is destroyed, so destroyed panels are
    // skipped rather than dereferenced.
    for (const Entry &entry : m_entries)
        if (entry.panel)
            entry.panel->setVisible(entry.wasVisible);
    // Any row may have changed, so a single signal covers rows 0 to rowCount()-1. The guard
    // matters because index(0) of an empty list would be invalid.
    if (!m_entries.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

QDockWidget *PanelListModel::panelAt(int row) const
{
    // There is no bounds check, so row must lie in 0..rowCount()-1.
    return m_entries[size_t(row)].panel;
}

int PanelListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant PanelListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_entries[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return entry.caption;
    if (role == Qt::CheckStateRole)
        return entry.panel && !entry.panel->isHidden() ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool PanelListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    QDockWidget *panel = m_entries[size_t(index.row())].panel;
    if (!panel)
        return false;
    // The panel changes at once. The earlier state survives only in the snapshot taken by Fill.
    panel->setVisible(value.value<Qt::CheckState>() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // Lets the dialog bring itself back to the front after a floating panel appeared over it.
    emit panelToggled();
    return true;
}

Qt::ItemFlags PanelListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

TFormPanels::TFormPanels(QWidget *parent) : QDialog(parent), m_model(new PanelListModel(this))
{
    setObjectName(QStringLiteral("FormPanels"));
    setWindowTitle(QStringLiteral("Панели"));
    vstPanels = new QListView(this);
    vstPanels->setObjectName(QStringLiteral("vstPanels"));
    vstPanels->setModel(m_model);
    vstPanels->setSelectionBehavior(QAbstractItemView::SelectRows);
    const OkCancelPanel strip = MakeOkCancelPanel(this);
    QWidget *Panel1 = strip.Panel;
    btnOK = strip.OK;
    btnCancel = strip.Cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(vstPanels, 1);
    layout->addWidget(Panel1);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel goes to the overridden reject, so the Fill snapshot is restored before the dialog
    // closes. Escape reaches the same override.
    connect(btnCancel, &QPushButton::clicked, this, &TFormPanels::reject);
    // A panel shown over the dialog must not hide it.
    connect(m_model, &PanelListModel::panelToggled, this, [this] {
        raise();
        activateWindow();
    });
}

void TFormPanels::Fill(QWidget *browser)
{
    m_model->Fill(browser);
}

void TFormPanels::Restore()
{
    m_model->Restore();
}

void TFormPanels::reject()
{
    // The restore runs before the base reject so the panels are back in place by the time the
    // dialog's result is delivered.
    Restore();
    QDialog::reject();
}
