/*
 * Adds to the register browser a tree list and the actions for a hierarchy kept in Parent_ID:
 * adding a child record, cutting records into m_cut, and pasting them under the current record or
 * to the root. UpdateActions shows and enables these from the open query and the cut list.
 * CutNodes fills m_cut, and PasteNodes writes the new parents in one atomic run, then empties
 * m_cut and refreshes.
 */
#include "f_TreeRegisterBrowser.h"

#include "meta/MetaTable.h"
#include "platform/db/Atomic.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "register/RegisterQuery.h"
#include "widgets/DatasetModel.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QToolBar>

TFormTreeRegisterBrowser::TFormTreeRegisterBrowser(const QString &localName, QWidget *parent)
    : TFormRegisterBrowserBase(parent)
{
    setWindowTitle(QStringLiteral("Журнал (дерево)"));
    resize(864, 648);
    tlRegister = new widgets::TreeList(panGrid);
    tlRegister->setObjectName(QStringLiteral("tlRegister"));
    actAddChild =
        makeAction("actAddChild", QStringLiteral("Подуровень"), {}, QStringLiteral("Data"));
    actCutNodes = makeAction("actCutNodes", QStringLiteral("Вырезать"), Qt::CTRL | Qt::Key_X,
                             QStringLiteral("Data"));
    actPasteNodes = makeAction("actPasteNodes", QStringLiteral("Вставить"), Qt::CTRL | Qt::Key_V,
                               QStringLiteral("Data"));
    actPasteToRoot = makeAction("actPasteToRoot", QStringLiteral("Вставить в корень"),
                                Qt::CTRL | Qt::ALT | Qt::Key_V, QStringLiteral("Data"));
    actFooter = makeAction("actFooter", QStringLiteral("Итоговая панель"));
    actFooter->setCheckable(true);
    actFullExpand = makeAction("actFullExpand", QStringLiteral("Развернуть"));
    actFullColapse = makeAction("actFullColapse", QStringLiteral("Свернуть"));

    // The child action goes just before Edit in the toolbar, the record menu and the actions menu.
    tbxTool->insertAction(actEdit, actAddChild);
    pmRegister->insertAction(actEdit, actAddChild);
    pmRegister->addSeparator();
    pmRegister->addActions({actCutNodes, actPasteNodes, actPasteToRoot});
    tbiTable->addSeparator();
    tbiTable->addActions({actFooter, actFullExpand, actFullColapse});
    pmActions->insertAction(actEdit, actAddChild);

    connect(actAddChild, &QAction::triggered, this, &TFormTreeRegisterBrowser::AddChildRecord);
    connect(actCutNodes, &QAction::triggered, this, &TFormTreeRegisterBrowser::CutNodes);
    connect(actPasteNodes, &QAction::triggered, this, [this] { PasteNodes(false); });
    connect(actPasteToRoot, &QAction::triggered, this, [this] { PasteNodes(true); });
    connect(actFooter, &QAction::triggered, tlRegister, &widgets::TreeList::setFooterVisible);
    connect(actFullExpand, &QAction::triggered, tlRegister, &widgets::TreeList::expandAll);
    connect(actFullColapse, &QAction::triggered, tlRegister, &widgets::TreeList::collapseAll);

    AssignGrid(browseGridOf(tlRegister));
    Initialize(localName);
}

void TFormTreeRegisterBrowser::UpdateActions()
{
    // The footer action's check follows the tree list's own footer state.
    actFooter->setChecked(tlRegister->footerVisible());
    TFormRegisterBrowserBase::UpdateActions();
    // The base class runs first, so actAdd's enabled state read below is the one it leaves. A
    // register counts as a tree when its open query has a Parent_ID field.
    const bool tree =
        RegisterQuery->isOpen() && RegisterQuery->findField(QStringLiteral("Parent_ID")) != nullptr;
    const bool onRecord = tree && tlRegister->currentSourceRow() >= 0;
    actAddChild->setVisible(tree);
    actAddChild->setEnabled(actAdd->isEnabled() && onRecord);
    actCutNodes->setEnabled(actAdd->isEnabled() && onRecord);
    // Pasting under a record needs a current record; pasting to the root needs only a tree and a
    // non-empty cut list.
    actPasteNodes->setEnabled(actAdd->isEnabled() && onRecord && !m_cut.isEmpty());
    actPasteToRoot->setEnabled(actAdd->isEnabled() && tree && !m_cut.isEmpty());
}

void TFormTreeRegisterBrowser::CutNodes()
{
    // Each cut replaces the last one. In modes 2 and 3 the checked records are taken; otherwise,
    // or with none checked, the current record is taken if there is one.
    m_cut.clear();
    if ((Mode() == 2 || Mode() == 3) && Chosen().GetCount() > 0) {
        for (int i = 0; i < Chosen().GetCount(); ++i)
            m_cut.append(Chosen().GetItem(i));
    } else if (tlRegister->currentId() >= 0) {
        m_cut.append(tlRegister->currentId());
    }
    // Refreshes the paste actions, which depend on m_cut.
    UpdateActions();
}

void TFormTreeRegisterBrowser::PasteNodes(bool targetRoot)
{
    TMetaTable *main = Register().MainTable;
    if (m_cut.isEmpty() || !main)
        return;
    // -1 stands for the root; pasting under a record needs a current one.
    const qint64 target = targetRoot ? -1 : tlRegister->currentId();
    if (!targetRoot && target < 0)
        return;
    // The target's ancestors, itself included: none of them may move under it.
    QSet<qint64> above;
    // Walks from the target's row up through parent rows. It stops at a row without a parent or at
    // an id already seen, which ends the loop on a cycle. Example: target C under B under A gives
    // {C, B, A}.
    for (int row = Dataset()->rowOfId(target); row >= 0 && !above.contains(Dataset()->idAt(row));
         row = tlRegister->model()->parentRow(row))
        above.insert(Dataset()->idAt(row));
    try {
        db::runAtomically(*RegisterQuery->connection(), [&] {
            db::Query update(RegisterQuery->connection());
            update.setSql(QStringLiteral("update ") + main->Name +
                          QStringLiteral(" set Parent_ID = :parent where id = :id"));
            for (qint64 id : std::as_const(m_cut)) {
                // A cut id in the set is the target or one of its ancestors; moving it would put
                // it under itself. Pasting A or B on C is therefore skipped.
                if (above.contains(id))
                    continue;
                // The root is written as a null Parent_ID.
                update.setParam(QStringLiteral("parent"),
                                targetRoot ? QVariant() : QVariant(target));
                update.setParam(QStringLiteral("id"), id);
                update.execSql();
            }
        });
    } catch (const db::DbError &error) {
        // The error is shown; the cut list is still emptied and the view refreshed.
        ShowDataError(error);
    }
    m_cut.clear();
    Refresh();
}
