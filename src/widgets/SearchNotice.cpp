#include "SearchNotice.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

namespace widgets {

SearchNotice::SearchNotice(QLineEdit *edit, QToolBar *bar)
    : QObject(edit), m_edit(edit), m_label(new QLabel(QStringLiteral("Не найдено"), bar))
{
    m_label->setObjectName(QStringLiteral("lblNotFound"));
    m_label->setContentsMargins(6, 0, 6, 0);
    // A style sheet: the theme's palette would repaint a palette colour.
    m_label->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    // Right after the search text, where the eye is.
    QAction *next = nullptr;
    const QList<QAction *> actions = bar->actions();
    for (int i = 0; i + 1 < actions.size(); ++i)
        if (bar->widgetForAction(actions[i]) == edit)
            next = actions[i + 1];
    m_labelAction = next ? bar->insertWidget(next, m_label) : bar->addWidget(m_label);
    m_labelAction->setVisible(false);
    connect(edit, &QLineEdit::textEdited, this, &SearchNotice::clear);
}

void SearchNotice::showResult(const QString &text, bool found)
{
    // An empty text searches nothing, so it finds nothing to report either.
    if (found || text.isEmpty()) {
        clear();
        return;
    }
    m_shown = true;
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, QColor(255, 221, 221));
    palette.setColor(QPalette::Text, QColor(0, 0, 0));
    m_edit->setPalette(palette);
    m_labelAction->setVisible(true);
}

void SearchNotice::clear()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_edit->setPalette(QPalette());
    m_labelAction->setVisible(false);
}

} // namespace widgets
