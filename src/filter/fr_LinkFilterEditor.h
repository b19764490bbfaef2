#pragma once
#include "LinkFilterCondition.h"
#include "fr_FilterEditor.h"
#include "fr_LinkListModel.h"

#include <memory>

class QTreeView;
class QLineEdit;
class QToolButton;
class QMenu;
class QAction;
class TLinkListSearch;
namespace db {
class Query;
}

// The records of a linked table as a checkable list (a tree for a hierarchical table); the
// condition is the field in the checked ids.
class TFrameLinkFilterEditor : public TFrameFilterEditor {
    Q_OBJECT
public:
    explicit TFrameLinkFilterEditor(QWidget *parent = nullptr);
    ~TFrameLinkFilterEditor() override;

    QString ListSQL;
    QString ExistsCondition() const { return m_exists; }
    // Enables "Только существующие" exactly when non-empty.
    void SetExistsCondition(const QString &condition);
    // The query the list is read with, shared between editors; without one the editor
    // uses its own on the application connection.
    void SetQuery(db::Query *query) { m_query = query; }

    TResultIDs &SelectedIds() { return m_condition.SelectedIds; }
    TLinkListModel *Model() const { return m_model; }

    void SetSaveText(const QString &text) override;
    void Prepare() override;
    void Clear() override;

    // Search in the list: the first visible entry containing the text (letter case
    // ignored) is focused; a text that matches nothing loses its last character again.
    void Search(const QString &text);
    // The next or previous visible entry containing the search text; "Не найдено" when none.
    bool FindNext(bool forward);
    // The next or previous checked visible entry.
    bool FindChecked(bool forward);
    // Enter in the search text: toggles the focused entry, entries below following.
    void ToggleFocused(bool withChildren);
    int FocusedEntry() const;
    void FocusEntry(int entry);

    QTreeView *vstList = nullptr;
    QLineEdit *edSearch = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnFind = nullptr;
    QToolButton *btnFindNext = nullptr;
    QMenu *pmList = nullptr;
    QAction *actShowDeleted = nullptr;
    QAction *actOnlyExisting = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actClear = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showCondition() override;
    // The SQL actually run by Prepare, before comments are removed.
    QString listText() const;

    filter::LinkFilterCondition m_condition;
    TLinkListModel *m_model = nullptr;

private:
    std::unique_ptr<TLinkListSearch> m_search;
    QString m_exists;
    db::Query *m_query = nullptr;
    std::unique_ptr<db::Query> m_ownQuery;
};
