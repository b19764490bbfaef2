/*
 * Adds a grouping grid and its controls to the register browser base. The constructor creates the
 * grid in panGrid, makes checkable actions for the group panel, the summary footer and the group
 * footers, and adds expand, collapse and print actions to the tool bar and menus. It then hands
 * the grid to AssignGrid and calls Initialize last, so the grid exists before the register is
 * opened. UpdateActions copies the grid's current display state into the check marks before the
 * base class updates everything else.
 */
#include "f_RegisterBrowser.h"

#include "output/GridPrint.h"
#include "widgets/GroupingGrid.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

TFormRegisterBrowser::TFormRegisterBrowser(const QString &localName, QWidget *parent)
    : TFormRegisterBrowserBase(parent)
{
    grdRegister = new widgets::GroupingGrid(panGrid);
    grdRegister->setObjectName(QStringLiteral("grdRegister"));
    const QString tree = QStringLiteral("Tree");
    actGroup = makeAction("actGroup", QStringLiteral("Группировка"), {}, tree);
    actFooter = makeAction("actFooter", QStringLiteral("Итоговая панель"), {}, tree);
    actRowFooter = makeAction("actRowFooter", QStringLiteral("Итог в группировке"), {}, tree);
    actFullExpand = makeAction("actFullExpand", QStringLiteral("Развернуть"), {}, tree);
    actFullColapse = makeAction("actFullColapse", QStringLiteral("Свернуть"), {}, tree);
    ActPrint = makeAction("ActPrint", QStringLiteral("Печать"), Qt::CTRL | Qt::Key_P,
                          QStringLiteral("Print"));
    for (QAction *toggle : {actGroup, actFooter, actRowFooter})
        toggle->setCheckable(true);
    // By this point the base constructor has connected the toggled signal of actWithChildren, so
    // checking it here already switches the quick link filter to include sub-levels.
    actWithChildren->setChecked(true);
    // Printing to a PDF needs no printer, so the action stays enabled without one.

    tbxTool->addAction(ActPrint);
    tbiTable->addSeparator();
    tbiTable->addActions({actGroup, actFooter, actRowFooter, actFullColapse, actFullExpand});
    pmRegister->addAction(ActPrint);
    pmActions->addSeparator();
    pmActions->addAction(ActPrint);

    // triggered carries the new check state, which goes straight to the grid setter as its
    // visibility flag.
    connect(actGroup, &QAction::triggered, grdRegister,
            &widgets::GroupingGrid::setGroupPanelVisible);
    connect(actFooter, &QAction::triggered, grdRegister, &widgets::GroupingGrid::setFooterVisible);
    connect(actRowFooter, &QAction::triggered, grdRegister,
            &widgets::GroupingGrid::setGroupFootersVisible);
    connect(actFullExpand, &QAction::triggered, grdRegister, &widgets::GroupingGrid::expandAll);
    connect(actFullColapse, &QAction::triggered, grdRegister, &widgets::GroupingGrid::collapseAll);
    connect(ActPrint, &QAction::triggered, this,
            [this] { PrintGrid(grdRegister, windowTitle(), this); });
    // The grid can change its grouping on its own, for example from its group panel, and this
    // keeps the check marks in step.
    connect(grdRegister, &widgets::GroupingGrid::groupingChanged, this,
            &TFormRegisterBrowser::UpdateActions);

    // The grid must be assigned before Initialize, which opens the register and updates actions
    // against m_grid.
    AssignGrid(browseGridOf(grdRegister));
    Initialize(localName);
}

void TFormRegisterBrowser::UpdateActions()
{
    actGroup->setChecked(grdRegister->groupPanelVisible());
    actFooter->setChecked(grdRegister->footerVisible());
    actRowFooter->setChecked(grdRegister->groupFootersVisible());
    // The base update runs last and ends by applying read-only rights and refreshing the status
    // bar.
    TFormRegisterBrowserBase::UpdateActions();
}
