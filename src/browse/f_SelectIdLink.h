#pragma once
#include <QDialog>

class QListWidget;
class TMetaTable;

namespace db {
class Connection;
}

// Chooses one row of a linked table (its live rows, by their display text) for the link set
// on many records at once.
class TFormSelectIdLink : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelectIdLink(QWidget *parent = nullptr);

    void Load(db::Connection *connection, const TMetaTable *table);
    // The id of the chosen row; -1 when none is chosen.
    qint64 SelectedId() const;
    // Chooses the row of that id; false when the list has none.
    bool Select(qint64 id);

    QListWidget *lstLinks;
};
