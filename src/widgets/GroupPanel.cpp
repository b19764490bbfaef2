/*
 * Shows the grouping columns as push buttons laid out from left to right, each a little lower than
 * the one before, and handles drags in both directions. Pressing a button and moving past the drag
 * distance starts a drag that carries that button's column. Any column dropped here becomes a
 * groupRequested signal, with a level taken from the drop point. m_columns and m_captions are
 * parallel lists set together by setColumns, and button geometry is recomputed from the captions
 * on every call.
 */
#include "GroupPanel.h"

#include "ColumnMime.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace widgets {

GroupPanel::GroupPanel(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString GroupPanel::emptyText()
{
    return QStringLiteral("Перетащите колонку для группировки");
}

void GroupPanel::setColumns(const QList<int> &columns, const QStringList &captions)
{
    m_columns = columns;
    m_captions = captions;
    update();
}

QString GroupPanel::text() const
{
    return m_captions.isEmpty() ? emptyText() : m_captions.join(QStringLiteral(" > "));
}

QSize GroupPanel::sizeHint() const
{
    return QSize(200, fontMetrics().height() * 2 + 8);
}

// Each earlier caption adds its width plus 24 pixels (16 of padding and an 8-pixel gap); captions
// 40 and 60 wide put level 1 at x 70 with width 76.
QRect GroupPanel::buttonRect(int level) const
{
    int x = 6;
    const int h = fontMetrics().height() + 8;
    for (int i = 0; i < level; ++i)
        x += fontMetrics().horizontalAdvance(m_captions.at(i)) + 24;
    const int w = fontMetrics().horizontalAdvance(m_captions.at(level)) + 16;
    // Each level sits two pixels lower than the one before.
    return QRect(x, (height() - h) / 2 + level * 2, w, h);
}

// The drop level is the first button whose centre lies right of the point; past every button it is
// the count, which appends.
int GroupPanel::levelAt(const QPoint &pos) const
{
    for (int level = 0; level < m_captions.size(); ++level)
        if (pos.x() < buttonRect(level).center().x())
            return level;
    return int(m_captions.size());
}

void GroupPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().dark());
    if (m_captions.isEmpty()) {
        painter.setPen(palette().brightText().color());
        painter.drawText(rect().adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         emptyText());
        return;
    }
    for (int level = 0; level < m_captions.size(); ++level) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = buttonRect(level);
        option.text = m_captions.at(level);
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    }
}

void GroupPanel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = -1;
    // A press outside every button leaves -1, so later moves start no drag.
    for (int level = 0; level < m_captions.size(); ++level)
        if (buttonRect(level).contains(event->position().toPoint()))
            m_pressed = level;
    m_pressPos = event->position().toPoint();
}

void GroupPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed < 0 || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressPos).manhattanLength() <
            QApplication::startDragDistance())
        return;
    const int column = m_columns.at(m_pressed);
    // The reset comes before the blocking exec, so moves after the drag start no second one.
    m_pressed = -1;
    auto *drag = new QDrag(this);
    drag->setMimeData(columnMime(column));
    drag->exec(Qt::MoveAction);
}

void GroupPanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (columnOfMime(event->mimeData()) >= 0)
        event->acceptProposedAction();
}

void GroupPanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (columnOfMime(event->mimeData()) >= 0)
        event->acceptProposedAction();
}

void GroupPanel::dropEvent(QDropEvent *event)
{
    const int column = columnOfMime(event->mimeData());
    if (column < 0)
        return;
    int level = levelAt(event->position().toPoint());
    const int old = m_columns.indexOf(column);
    // A column already grouped before the target leaves a gap when removed, so the level drops by
    // one; moving level 0 to a point before level 2 gives level 1.
    if (old >= 0 && old < level)
        --level;
    event->acceptProposedAction();
    emit groupRequested(column, level);
}

} // namespace widgets
