/*
 * A small legend window. AddEntry only stores a colour, a text and an optional font, and LayOut
 * builds one filled square and one label per stored entry and fixes the window size to them.
 */
#include "f_color_legenda.h"

#include <QFrame>
#include <QLabel>

TFormLegenda::TFormLegenda(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormLegenda"));
    setWindowTitle(QStringLiteral("Легенда"));
}

void TFormLegenda::AddEntry(const QColor &color, const QString &text,
                            const std::optional<QFont> &font)
{
    m_entries.push_back({color, text, font});
}

void TFormLegenda::LayOut()
{
    // Deletes the squares and labels of an earlier LayOut so it can run again after more entries.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    int width = 30;
    for (int i = 0; i < Count(); ++i) {
        const Entry &entry = m_entries[size_t(i)];
        auto *shape = new QFrame(this);
        shape->setObjectName(QStringLiteral("shpColor%1").arg(i));
        shape->setFrameShape(QFrame::Box);
        shape->setAutoFillBackground(true);
        QPalette palette = shape->palette();
        palette.setColor(QPalette::Window, entry.color);
        shape->setPalette(palette);
        shape->setGeometry(8, 30 * i + 8, 25, 25);

        auto *label = new QLabel(entry.text, this);
        label->setObjectName(QStringLiteral("lblText%1").arg(i));
        if (entry.font)
            label->setFont(*entry.font);
        label->move(40, 30 * i + 14);
        label->adjustSize();
        width = qMax(width, label->x() + label->width() + 8);
    }
    // Rows are 30 px apart: three entries give a height of 98, and none give 30 by 8.
    setFixedSize(width, 30 * Count() + 8);
}
