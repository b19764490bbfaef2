#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Query;
}

// The designed look of the catalogue's journal windows and of the people window: which
// result fields their grids show, in which order, under which captions, sorted how; and the
// switches each window sets when it is shown.
namespace home {

struct TJournalColumn {
    QString Field;
    QString Caption;
    int SortIndex = -1; // position among the ascending sort columns; -1 not sorted
    int MaxLength = 0;  // characters shown of a memo; 0 all
};

struct TJournalDesign {
    QString FormClass; // "TFormBooks"
    QString Register;  // the register's caption
    qint32 Kind = 0;   // item kind for give and take back; 0 for the lending journal
    QString EditFormClass;
    QList<TJournalColumn> Columns; // shown, in this order; every other field is hidden
    QStringList HiddenActions;     // browser actions the window hides
    bool PickMany = false;         // selection mode 2 with deleting all marked rows
    bool ImagesPanel = false;
    bool GroupingShown = false; // runs the grouping action once when created
    bool QuickInfoShown = false;
    bool SearchBarShown = false;
};

// TFormBooks, TFormAudio, TFormVideo, TFormOther, TFormLocation, in the menu's order.
const QList<TJournalDesign> &JournalDesigns();
// The design of a form class; null for an unknown one.
const TJournalDesign *JournalDesign(const QString &formClass);
// The fields a journal is sorted by when it opens, ascending, in their sort order.
QStringList SortFields(const TJournalDesign &design);

// Gives the query's fields the design's captions and hides every field the design does not
// show. Returns the designed fields the query lacks (empty when all are there).
QStringList ApplyJournalFields(const TJournalDesign &design, db::Query &query);

// The people window (a dictionary browser over "Люди"): its designed list statement, lines
// to be joined by CR LF, and its fields (hidden ones have an empty caption).
QStringList PeopleListSQL();
struct TPeopleField {
    QString Field;
    QString Caption;
    int Width = 0;
};
const QList<TPeopleField> &PeopleFields();

} // namespace home
