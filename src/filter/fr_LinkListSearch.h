#pragma once
#include <QString>

class QLineEdit;
class QTreeView;
class TLinkListModel;

// The search strip under a link list: typing, "Найти" and the arrow keys walk the visible
// entries of the model in tree order and focus the one found in the view. The model, the
// view and the text box stay the owner's.
class TLinkListSearch {
public:
    TLinkListSearch(TLinkListModel *model, QTreeView *view, QLineEdit *text);

    // Focuses the first visible entry containing the text (letter case ignored); a text that
    // matches nothing loses its last character again. Empty text focuses the first entry.
    void Search(const QString &text);
    // The next (previous) visible entry containing the box's text; "Не найдено" when none.
    bool FindNext(bool forward);
    // The next (previous) visible checked entry; nothing is said when there is none.
    bool FindChecked(bool forward);

    int FocusedEntry() const;
    // Focuses and shows the entry; a hidden or unknown entry is ignored.
    void FocusEntry(int entry);
    // The first visible entry in tree order; -1 when none.
    int FirstVisible() const;

private:
    // Visible entries in tree order from the one after (or before) `from`; -1 at the ends.
    int nextMatch(int from, bool forward, bool checkedOnly) const;

    TLinkListModel *m_model;
    QTreeView *m_view;
    QLineEdit *m_text;
};
