#pragma once
#include <QObject>

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;

namespace widgets {

// The search bar's answer to a search without a match: the search text turns red and
// "Не найдено" shows beside it until the text changes or a search finds something.
class SearchNotice : public QObject {
    Q_OBJECT
public:
    // Puts its label into bar right after edit.
    SearchNotice(QLineEdit *edit, QToolBar *bar);

    void showResult(const QString &text, bool found);
    void clear();
    bool isShown() const { return m_shown; }
    QLabel *label() const { return m_label; }

private:
    QLineEdit *m_edit;
    QLabel *m_label;
    QAction *m_labelAction;
    bool m_shown = false;
};

} // namespace widgets
