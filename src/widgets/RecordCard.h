#pragma once
#include "shell/f_Layout.h"

#include <QWidget>

class QTreeWidget;

namespace widgets {

class DatasetModel;

// A data inspector: one caption/value line per visible field of a dataset row. With auto
// height, long values wrap onto more lines. Its layout record holds "AutoHeight".
class RecordCard : public QWidget, public ILayoutPersistent {
    Q_OBJECT
public:
    explicit RecordCard(QWidget *parent = nullptr);

    void setRecord(const DatasetModel *dataset, int row); // row -1: empty
    // The lines of those dataset columns only, in that order.
    void setRecord(const DatasetModel *dataset, int row, const QList<int> &columns);
    int lineCount() const;
    QString captionAt(int line) const;
    QString valueAt(int line) const;
    int columnAt(int line) const; // the dataset column of a line

    void setAutoHeight(bool on);
    bool autoHeight() const { return m_autoHeight; }

    void saveLayout(RegistryStore &store, const QString &parentKey) override;
    void loadLayout(RegistryStore &store, const QString &parentKey) override;

private:
    QTreeWidget *m_lines;
    bool m_autoHeight = false;
};

} // namespace widgets
