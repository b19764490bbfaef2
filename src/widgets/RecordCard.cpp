#include "RecordCard.h"

#include "DatasetModel.h"
#include "platform/settings/RegistryStore.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace widgets {

RecordCard::RecordCard(QWidget *parent) : QWidget(parent), m_lines(new QTreeWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lines);
    m_lines->setColumnCount(2);
    m_lines->setHeaderHidden(true);
    m_lines->setRootIsDecorated(false);
    m_lines->header()->setStretchLastSection(true);
}

void RecordCard::setRecord(const DatasetModel *dataset, int row)
{
    QList<int> columns;
    for (int column = 0; dataset && column < dataset->columnCount(); ++column)
        columns << column;
    setRecord(dataset, row, columns);
}

void RecordCard::setRecord(const DatasetModel *dataset, int row, const QList<int> &columns)
{
    m_lines->clear();
    if (!dataset || row < 0 || row >= dataset->rowCount())
        return;
    for (int column : columns) {
        if (column < 0 || column >= dataset->columnCount())
            continue;
        auto *line = new QTreeWidgetItem(m_lines);
        line->setText(0, dataset->caption(column));
        line->setText(1, dataset->displayText(row, column));
        line->setData(0, Qt::UserRole, column);
    }
    m_lines->resizeColumnToContents(0);
}

int RecordCard::lineCount() const
{
    return m_lines->topLevelItemCount();
}

QString RecordCard::captionAt(int line) const
{
    return m_lines->topLevelItem(line)->text(0);
}

QString RecordCard::valueAt(int line) const
{
    return m_lines->topLevelItem(line)->text(1);
}

int RecordCard::columnAt(int line) const
{
    return m_lines->topLevelItem(line)->data(0, Qt::UserRole).toInt();
}

void RecordCard::setAutoHeight(bool on)
{
    m_autoHeight = on;
    m_lines->setWordWrap(on);
    m_lines->setUniformRowHeights(!on);
}

void RecordCard::saveLayout(RegistryStore &store, const QString &parentKey)
{
    store.openKey(parentKey + QLatin1Char('\\') + objectName(), true);
    store.writeBool(QStringLiteral("AutoHeight"), m_autoHeight);
    store.closeKey();
}

void RecordCard::loadLayout(RegistryStore &store, const QString &parentKey)
{
    const QString key = parentKey + QLatin1Char('\\') + objectName();
    if (!store.keyExists(key))
        return;
    store.openKey(key, false);
    setAutoHeight(store.readBool(QStringLiteral("AutoHeight")));
    store.closeKey();
}

} // namespace widgets
