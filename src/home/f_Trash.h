#pragma once
#include "Trash.h"
#include "f_ToolWindow.h"

// "Корзина": every deleted row of the catalogue, grouped by table, with when and by whom it
// was deleted. The checked rows (or the current one when none is checked) are restored or
// removed for good.
class TFormTrash : public THomeToolWindow {
    Q_OBJECT
public:
    explicit TFormTrash(db::Connection *connection, QWidget *parent = nullptr);
    ~TFormTrash() override;

    void Refresh();
    // The rows the commands act on: the checked ones, else the current one.
    QList<home::TrashRow> ChosenRows() const;
    void ToggleCurrent();
    void CheckAll();
    void Restore(bool withSubtrees);
    void Purge();

    QAction *actRefresh;
    QAction *actCheck;
    QAction *actCheckAll;
    QAction *actRestore;
    QAction *actRestoreTree;
    QAction *actPurge;

signals:
    // Rows came back or went for good: the journals show it.
    void catalogueChanged();

private:
    void updateActions();
};
