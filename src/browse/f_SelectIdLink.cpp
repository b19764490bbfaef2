#include "f_SelectIdLink.h"

#include "meta/MetaTable.h"
#include "meta/SqlText.h"
#include "platform/db/Query.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFormSelectIdLink::TFormSelectIdLink(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelectIdLink"));
    resize(320, 400);
    auto *layout = new QVBoxLayout(this);
    lstLinks = new QListWidget(this);
    lstLinks->setObjectName(QStringLiteral("lstLinks"));
    layout->addWidget(lstLinks);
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
    query.setSql(StripComments(table->GetListSQL(false, false)) + QStringLiteral(" order by 3"));
    query.open();
    for (query.first(); !query.eof(); query.next()) {
        auto *item = new QListWidgetItem(query.field(2).asString(), lstLinks);
        item->setData(Qt::UserRole, query.field(0).asInteger());
    }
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
