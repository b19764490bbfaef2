#pragma once
#include "meta/ResultIDs.h"

#include <QWidget>
#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;
class TLinkListModel;
class TLinkListSearch;
class TMetaTable;

namespace db {
class Query;
}

// The records of a linked table as the link filter lists them (by name, a tree when the
// table has Parent_ID, deleted records on request), without check boxes: the focused record
// is the choice.
class TFrameSelectLink : public QWidget {
    Q_OBJECT
public:
    explicit TFrameSelectLink(QWidget *parent = nullptr);
    ~TFrameSelectLink() override;

    // Set by the owner before Load; stays the owner's.
    TMetaTable *LinkedTable = nullptr;

    // Fills the list from LinkedTable and focuses its first entry. Throws DbError.
    void Load();
    // The id of the entry that last received the focus; -1 before any.
    qint32 SelectedId() const { return m_selectedId; }
    // Focuses the entry of that id; false when it is not shown.
    bool Select(qint32 id);

    // Typing focuses the first entry containing the text (letter case ignored); a character
    // that would match nothing is taken back. Empty text focuses the first entry.
    void Search(const QString &text);
    // The next (previous) visible entry containing the text; "Не найдено" when there is none.
    bool FindNext(bool forward);

    TLinkListModel *Model() const { return m_model; }

    QTreeView *vstList;
    QLineEdit *edSearch;
    QPushButton *btnFind;
    QToolButton *btnFindNext;
    QMenu *pmList;
    QAction *actShowDeleted, *actClear;

signals:
    void selectionChanged(qint32 id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusAfterReset();

    TResultIDs m_unused; // the model's check set: nothing is ever checked here
    TLinkListModel *m_model;
    std::unique_ptr<TLinkListSearch> m_search;
    std::unique_ptr<db::Query> m_query;
    qint32 m_selectedId = -1;
};
