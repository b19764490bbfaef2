#pragma once
#include "GridRoles.h"
#include "ICellStyler.h"
#include "meta/ResultIDs.h"
#include "platform/db/FieldType.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <vector>

namespace db {
class Query;
}

namespace widgets {

// A table over an open query: one column per visible field in field order, captioned by the
// field's label. Display texts follow the field's type and display format; the edit role
// gives the raw value. Rows whose "Del" is true are drawn on silver. In modes 1 to 3 the
// first column carries a state: in mode 1 the row whose id is Chosen.FocusedId (shown as
// the focused row, without a picture), in modes 2 and 3 the rows whose ids are in Chosen
// (shown as check marks).
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject *parent = nullptr);

    void setQuery(db::Query *query); // resets; the query stays the caller's
    db::Query *query() const { return m_query; }
    // Re-reads the fields and rows after the query was reopened.
    void refresh();
    // The query re-read one row in place: the views show its new values.
    void rowChanged(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Columns.
    int fieldIndex(int column) const { return m_fields[size_t(column)]; }
    int columnOfField(const QString &name) const; // -1 when the field has no column
    QString fieldName(int column) const;
    QString caption(int column) const;
    db::FieldType fieldType(int column) const;
    bool isNumeric(int column) const;
    // Alignment of a column's cells: 0 left, 1 right, 2 centre; numbers start right.
    int columnAlignment(int column) const;
    void setColumnAlignment(int column, int alignment);

    // The grid shows at most `chars` characters of the field (0: all); the cell's value and
    // its other texts stay whole.
    void setMaxLength(const QString &fieldName, int chars);
    int maxLength(int column) const;

    // Cells by row and column, without building indexes.
    QVariant rawValue(int row, int column) const;
    bool isNull(int row, int column) const;
    QString displayText(int row, int column) const;
    QString rawText(int row, int column) const;
    double numberAt(int row, int column) const;

    // Rows by id ("id" field); -1 when absent.
    qint64 idAt(int row) const;
    int rowOfId(qint64 id) const;
    bool isDeleted(int row) const;

    // Colours: the base style (silver for deleted rows) and then the owner's styler.
    void setCellStyler(const ICellStyler *styler);
    const ICellStyler *cellStyler() const { return m_styler; }
    CellStyle cellStyle(int row, int column, bool selected) const;

    // Check marks.
    void setMode(int mode);
    int mode() const { return m_mode; }
    TResultIDs &chosen() { return m_chosen; }
    const TResultIDs &chosen() const { return m_chosen; }
    int stateImage(int row) const; // -1 in mode 0
    void setChecked(int row, bool checked);
    // Checks the picture while the id stays out of the chosen set (a branch when only
    // leaves can be chosen), so a second click can still take the subtree back.
    void setCheckedNotChosen(int row);
    void toggleChecked(int row);
    void setFocusedId(qint64 id); // mode 1: the chosen row
    void checkAll();
    void setStateIcons(const QIcon &unchecked, const QIcon &checked);

signals:
    void chosenChanged();

private:
    void readFields();
    void emitStateChanged(int row);

    db::Query *m_query = nullptr;
    std::vector<int> m_fields;       // field index per column
    std::vector<int> m_alignment;    // per column, -1 for the type's own
    QHash<QString, int> m_maxLength; // lower-case field name -> characters shown
    std::vector<int> m_limits;       // per column, from m_maxLength
    void readLimits();
    int m_idField = -1;
    int m_delField = -1;
    const ICellStyler *m_styler = nullptr;
    int m_mode = 0;
    TResultIDs m_chosen;
    QSet<qint32> m_checkedNotChosen;
    QIcon m_stateIcons[2];
};

} // namespace widgets
