#pragma once
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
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

    // Typing focuses the first row containing the text (ignoring case); a character that
    // would match nothing is taken back. Empty text focuses the first row.
    void Find();
    // The next (previous) row containing the text after the focused one, Down (Up) in the
    // search text; "Не найдено" when there is none.
    bool FindNext(bool forward);

    QListWidget *lstLinks;
    QLineEdit *edSearch;
    QPushButton *btnFind;
    QToolButton *btnFindNext;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int nextMatch(int from, bool forward) const;
};
