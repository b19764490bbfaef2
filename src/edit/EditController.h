#pragma once
#include "platform/db/FieldType.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QLabel;
class QTabWidget;
class QWidget;
class TMetaColumn;
class TMetaTable;
class TDictionaryLookup;

namespace db {
class Query;
}

// How one edit is to be done; rewritten by every PrepareEdit.
struct TControllerOptions {
    qint32 ParentId = 0;       // Parent_ID of the saved row; 0 none
    bool ExtendedOnly = false; // generate editors for extended (IsCustom) columns only
    bool RegisterMode = false; // visibility of generated editors follows the metadata
    int EditMode = 0;          // 1 edits the current row, 0 adds one
    QString FixedColumn;       // a link column whose value the caller fixes; empty none
    qint32 FixedValue = 0;     // that value; -1 none
};

// One editor bound to one column.
struct TDataLink {
    QPointer<QWidget> Control; // null for a placeholder
    TMetaColumn *Column = nullptr;
    bool Generated = false;
    bool Placeholder = false;
    std::function<void(QWidget *)> SavedOnChange; // a selector editor's own change handler
};

// One uniqueness rule: the links whose values must not all repeat in another live row.
struct TUnique {
    QList<TDataLink *> Links;
};

// Binds the editors of an edit form to the columns of one metadata table and to the current
// row of one dataset, and runs the edit: LoadValues fills the editors (generating those the
// designer did not place), CheckValues validates, Save writes the row with its bookkeeping
// columns and posts.
class TEditController : public QObject {
    Q_OBJECT
public:
    explicit TEditController(QObject *owner = nullptr);
    ~TEditController() override;

    QTabWidget *PageControl = nullptr;
    QWidget *MainControl = nullptr; // where designed editors are looked up by name
    QWidget *ExtControl = nullptr;  // parent of generated editors and their labels
    QStringList DataLinkDefs;       // "column;control" per line
    QStringList UniqueDefs;         // "column;column;..." per rule

    using DataSetEvent = std::function<void(db::Query *)>;
    DataSetEvent OnUpdate;    // just before the post
    DataSetEvent OnAfterPost; // after it
    DataSetEvent OnGetValues; // at the end of LoadValues
    std::function<void(db::Query *, bool &apply)> OnCheckValues;
    std::function<void(db::Query *, const TControllerOptions &)> OnLoad;

    TMetaTable *Table = nullptr;  // not owned
    db::Query *DataSet = nullptr; // not owned
    TControllerOptions Options;
    QList<TDataLink *> DataLinks; // owned
    QList<TUnique *> UniqueRules; // owned
    int GeneratedCount = 0;
    bool Built = false;

    void LoadValues();
    bool CheckValues();
    // Writes the editors into the row and posts. The history copy and the post are one
    // transaction: when either fails nothing is written, the dataset is back in browse state
    // and the engine's error (db::DbError) propagates.
    void Save();

    // The link of an editor, of a column name; null when none.
    TDataLink *LinkOf(const QWidget *editor) const;
    TDataLink *LinkOfColumn(const QString &columnName) const;

private:
    void BuildLinks();
    void GenerateEditors();
    QWidget *CreateEditor(db::FieldType type, TMetaColumn *column);
    void PlaceGenerated(QWidget *editor, TMetaColumn *column, int n);
    void FitGeneratedWidths();
    void WireSelectors();
    void WireConstraints();
    void SelectorChanged(QWidget *editor);
    void MasterChanged(QWidget *editor);
    void ApplyLinkColumn();
    void BuildUniqueRules();
    bool CheckInput();
    bool CheckUnique();
    void Refuse(const QString &message, QWidget *editor);
    void WriteValues();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QList<QWidget *> m_generatedWidgets;       // editors made here, for resizing
    QList<QPointer<QLabel>> m_generatedLabels; // and their captions
};
