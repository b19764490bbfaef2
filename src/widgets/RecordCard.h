#pragma once
#include "platform/db/FieldType.h"
#include "shell/f_Layout.h"

#include <QList>
#include <QWidget>

class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;

namespace widgets {

class DatasetModel;

// How a card row shows its value: memo (text kept on several lines), a check box, or plain.
enum class CardRowKind { Plain, Memo, Check };

struct CardRow {
    int column = -1; // the dataset column
    QString caption;
    CardRowKind kind = CardRowKind::Plain;
    int alignment = 0; // 0 left, 1 right, 2 centre
    bool operator==(const CardRow &) const = default;
};

// A data inspector: one caption/value row per dataset column it is given, showing the values
// of one dataset row. A row can be dragged onto another row (the owner hears rowMoved) or
// anywhere that takes a grid column. With auto height, long values wrap; without it, each
// value is one line and its full text is the row's hint. Its layout record holds "AutoHeight".
class RecordCard : public QWidget, public ILayoutPersistent {
    Q_OBJECT
public:
    explicit RecordCard(QWidget *parent = nullptr);

    static CardRowKind kindOf(db::FieldType type);
    static QString checkedText() { return QStringLiteral("True"); }
    static QString uncheckedText() { return QStringLiteral("False"); }

    // The rows, replaced at once; their values are emptied until showRecord.
    void setRows(const QList<CardRow> &rows);
    QList<CardRow> rows() const { return m_rows; }
    // The values of a dataset row in the rows; row -1 empties them.
    void showRecord(const DatasetModel *dataset, int row);

    // Rows of every visible field (or of those columns only, in that order) with the
    // values of a dataset row; row -1 leaves the card without rows.
    void setRecord(const DatasetModel *dataset, int row);
    void setRecord(const DatasetModel *dataset, int row, const QList<int> &columns);

    int lineCount() const;
    QString captionAt(int line) const;
    QString valueAt(int line) const; // a check row gives checkedText() / uncheckedText()
    int columnAt(int line) const;    // the dataset column of a line
    CardRowKind kindAt(int line) const;
    Qt::Alignment alignmentAt(int line) const;
    Qt::CheckState checkStateAt(int line) const;
    QString hintAt(int line) const;

    void setAutoHeight(bool on);
    bool autoHeight() const { return m_autoHeight; }
    bool hintsShown() const { return !m_autoHeight; }

    // Dragging rows. The drag carries the row's grid column (for the group panel) and the
    // row itself, which only this card takes back.
    QMimeData *rowMime(int line) const;
    int draggedLineOf(const QMimeData *mime) const; // -1 unless dragged from this card
    bool acceptsDrop(const QMimeData *mime, int target) const;
    // Puts the dragged row before the target when the target is above it, else after it,
    // then tells the owner which columns were involved.
    void dropRow(int dragged, int target);
    QWidget *dropArea() const; // where rows are dropped
    int lineAt(const QPoint &pos) const;
    QRect lineRect(int line) const;

    void saveLayout(RegistryStore &store, const QString &parentKey) override;
    void loadLayout(RegistryStore &store, const QString &parentKey) override;

signals:
    // draggedColumn was dropped on targetColumn's row: before it when above it, else after.
    void rowMoved(int draggedColumn, int targetColumn, bool before);

private:
    void createLine(const CardRow &row);
    void showValue(QTreeWidgetItem *line);

    QTreeWidget *m_lines;
    QList<CardRow> m_rows;
    bool m_autoHeight = false;
};

} // namespace widgets
