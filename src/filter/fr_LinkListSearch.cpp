/*
 * Finds an entry in the link list model and makes it the view's current, scrolled-to index. All
 * three searches walk the model's tree order through nextMatch, skip entries that are not visible,
 * and look either for a name containing the search box's text (letter case ignored) or for a
 * checked entry. Search also takes back the last typed character when the new text matches
 * nothing. FindNext starts from the first entry in tree order when nothing is focused.
 */
#include "fr_LinkListSearch.h"

#include "fr_LinkListModel.h"
#include "platform/messages/Messages.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeView>
#include <algorithm>

TLinkListSearch::TLinkListSearch(TLinkListModel *model, QTreeView *view, QLineEdit *text)
    : m_model(model), m_view(view), m_text(text)
{
}

int TLinkListSearch::FocusedEntry() const
{
    return m_model->EntryAt(m_view->currentIndex());
}

void TLinkListSearch::FocusEntry(int entry)
{
    const QModelIndex index = m_model->IndexOf(entry);
    // An invalid index, for an entry the model does not expose, leaves the current focus where it
    // is.
    if (!index.isValid())
        return;
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

int TLinkListSearch::FirstVisible() const
{
    for (int entry : m_model->TreeOrder())
        if (m_model->IsVisible(entry))
            return entry;
    return -1;
}

int TLinkListSearch::nextMatch(int from, bool forward, bool checkedOnly) const
{
    const std::vector<int> &order = m_model->TreeOrder();
    const int count = int(order.size());
    int pos = -1;
    if (from >= 0)
        pos = int(std::find(order.begin(), order.end(), from) - order.begin());
    const QString text = m_text->text();
    for (int step = 0; step < count; ++step) {
        // With no start, the walk begins at the first entry (forward) or the last one (backward);
        // otherwise it moves one step. It never wraps: with 5 entries and from at position 4, a
        // forward step gives 5 and the search ends with -1.
        pos = forward ? (pos < 0 ? 0 : pos + 1) : (pos < 0 ? count - 1 : pos - 1);
        if (pos < 0 || pos >= count)
            return -1;
        const int entry = order[size_t(pos)];
        if (!m_model->IsVisible(entry))
            continue;
        // checkedOnly ignores the text. Otherwise any visible entry whose name contains the text
        // matches, so an empty text matches every visible entry.
        if (checkedOnly ? m_model->IsChecked(entry)
                        : m_model->RecordOf(entry).Name.contains(text, Qt::CaseInsensitive))
            return entry;
    }
    return -1;
}

void TLinkListSearch::Search(const QString &text)
{
    {
        // Blocking the box's signals keeps setText from re-running any textChanged handler
        // connected to this search.
        const QSignalBlocker block(m_text);
        if (m_text->text() != text)
            m_text->setText(text);
    }
    if (text.isEmpty()) {
        FocusEntry(FirstVisible());
        return;
    }
    const int found = nextMatch(-1, true, false);
    if (found >= 0) {
        FocusEntry(found);
        return;
    }
    const QSignalBlocker block(m_text);
    // Nothing matches, so the last character is dropped ("абв" becomes "аб") and the cursor goes
    // to the end. The focus stays where the shorter text put it.
    m_text->setText(text.left(text.size() - 1));
    m_text->setCursorPosition(int(m_text->text().size()));
}

bool TLinkListSearch::FindNext(bool forward)
{
    int from = FocusedEntry();
    // With nothing focused, the walk starts after the first entry in tree order, so a forward
    // search does not test that entry itself.
    if (from < 0 && !m_model->TreeOrder().empty())
        from = m_model->TreeOrder().front();
    const int found = nextMatch(from, forward, false);
    if (found < 0) {
        ShowInfo(QStringLiteral("Не найдено"));
        return false;
    }
    FocusEntry(found);
    return true;
}

bool TLinkListSearch::FindChecked(bool forward)
{
    const int found = nextMatch(FocusedEntry(), forward, true);
    if (found >= 0)
        FocusEntry(found);
    return found >= 0;
}
