/*
 * A modal picker over the rows of one meta table. Load fills the list with each row's display text
 * and keeps its id in the item's user data, and Select and SelectedId map between ids and rows. In
 * the search strip, typing runs Find from the top, while the arrow button or Up and Down in the
 * edit run FindNext from the current row; both use nextMatch. OK or a double-click accepts, and
 * the caller then reads SelectedId.
 */
#include "f_SelectIdLink.h"

#include "meta/MetaTable.h"
#include "meta/SqlText.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

TFormSelectIdLink::TFormSelectIdLink(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelectIdLink"));
    resize(320, 400);
    auto *layout = new QVBoxLayout(this);
    lstLinks = new QListWidget(this);
    lstLinks->setObjectName(QStringLiteral("lstLinks"));
    layout->addWidget(lstLinks);
    auto *strip = new QHBoxLayout;
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    btnFind = new QPushButton(QStringLiteral("Найти"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    // Without auto-default the button does not become the dialog's default button when it takes
    // focus.
    btnFind->setAutoDefault(false);
    btnFindNext = new QToolButton(this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setArrowType(Qt::DownArrow);
    strip->addWidget(edSearch, 1);
    strip->addWidget(btnFind);
    strip->addWidget(btnFindNext);
    layout->addLayout(strip);
    // textEdited fires only for the user's own typing, so the text Find shortens with setText does
    // not call Find again.
    connect(edSearch, &QLineEdit::textEdited, this, &TFormSelectIdLink::Find);
    connect(btnFind, &QPushButton::clicked, this, &TFormSelectIdLink::Find);
    connect(btnFindNext, &QToolButton::clicked, this, [this] { FindNext(true); });
    edSearch->installEventFilter(this);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lstLinks, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TFormSelectIdLink::Load(db::Connection *connection, const TMetaTable *table)
{
    lstLinks->clear();
    if (!table)
        return;
    db::Query query(connection);
    query.setParamCheck(false);
    // The list statement is sorted by its third column, the one read below as the display text;
    // field 0 is taken as the id.
    query.setSql(StripComments(table->GetListSQL(false, false)) + QStringLiteral(" order by 3"));
    query.open();
    for (query.first(); !query.eof(); query.next()) {
        auto *item = new QListWidgetItem(query.field(2).asString(), lstLinks);
        item->setData(Qt::UserRole, query.field(0).asInteger());
    }
    // With rows, the first is made current so SelectedId has a value at once; an empty list leaves
    // -1.
    if (lstLinks->count() > 0)
        lstLinks->setCurrentRow(0);
}

qint64 TFormSelectIdLink::SelectedId() const
{
    const QListWidgetItem *item = lstLinks->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : -1;
}

bool TFormSelectIdLink::Select(qint64 id)
{
    for (int i = 0; i < lstLinks->count(); ++i) {
        if (lstLinks->item(i)->data(Qt::UserRole).toLongLong() == id) {
            lstLinks->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

int TFormSelectIdLink::nextMatch(int from, bool forward) const
{
    const QString text = edSearch->text();
    const int step = forward ? 1 : -1;
    // Checks from the row after from (before it, backward) to the list's end; from = -1 forward
    // starts at row 0. Example: five rows, from 2 backward, checks rows 1 and 0. Empty text
    // matches every row.
    for (int row = from + step; row >= 0 && row < lstLinks->count(); row += step)
        if (lstLinks->item(row)->text().contains(text, Qt::CaseInsensitive))
            return row;
    return -1;
}

void TFormSelectIdLink::Find()
{
    if (lstLinks->count() == 0)
        return;
    const QString text = edSearch->text();
    // Empty text goes to row 0 without matching; otherwise the whole list is searched from the
    // top.
    const int found = text.isEmpty() ? 0 : nextMatch(-1, true);
    if (found >= 0) {
        lstLinks->setCurrentRow(found);
        return;
    }
    // No row holds the text. The last character is cut, e.g. "abx" becomes "ab", with the edit's
    // signals blocked while it is set, and the cursor goes to the end. The current row stays where
    // the shorter text put it.
    const QSignalBlocker block(edSearch);
    edSearch->setText(text.left(text.size() - 1));
    edSearch->setCursorPosition(int(edSearch->text().size()));
}

bool TFormSelectIdLink::FindNext(bool forward)
{
    int from = lstLinks->currentRow();
    // With no current row the search starts as if from row 0, so it looks from row 1 onward; an
    // empty list keeps -1 and ends in "Не найдено".
    if (from < 0 && lstLinks->count() > 0)
        from = 0;
    const int found = nextMatch(from, forward);
    if (found < 0) {
        ShowInfo(QStringLiteral("Не найдено"));
        return false;
    }
    lstLinks->setCurrentRow(found);
    return true;
}

bool TFormSelectIdLink::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Up and Down are consumed so the edit's cursor does not move; Down searches forward.
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            FindNext(key == Qt::Key_Down);
            return true;
        }
        // Enter does nothing here: it neither closes the dialog nor picks.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
