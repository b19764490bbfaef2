/*
 * Paints two 16x16 box-and-arrow pictures and keeps their icons in ilHL. The first TdmHome
 * constructed becomes the global dmHome until it is destroyed, and later instances never replace
 * it.
 */
#include "f_dm_home.h"

#include <QPainter>
#include <QPainterPath>

TdmHome *dmHome = nullptr;

namespace {

// An arrow across a small box: outwards for giving, inwards for taking back.
QPixmap arrowPicture(bool outwards, const QColor &colour)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x70, 0x55, 0x3a), 1));
    painter.setBrush(QColor(0xe0, 0xc0, 0x90));
    // Half-pixel coordinates put the one-pixel outline on pixel centres. The box sits left of the
    // arrow when giving and right of it when taking back.
    painter.drawRect(QRectF(outwards ? 1.5 : 8.5, 5.5, 6, 8));
    QPainterPath arrow;
    if (outwards) {
        arrow.moveTo(6, 7);
        arrow.lineTo(11, 7);
        arrow.lineTo(11, 4);
        arrow.lineTo(15, 9);
        arrow.lineTo(11, 14);
        arrow.lineTo(11, 11);
        arrow.lineTo(6, 11);
    } else {
        arrow.moveTo(10, 7);
        arrow.lineTo(5, 7);
        arrow.lineTo(5, 4);
        arrow.lineTo(1, 9);
        arrow.lineTo(5, 14);
        arrow.lineTo(5, 11);
        arrow.lineTo(10, 11);
    }
    arrow.closeSubpath();
    painter.setPen(QPen(colour.darker(140), 1));
    painter.setBrush(colour);
    painter.drawPath(arrow);
    return picture;
}

} // namespace

QPixmap TdmHome::givePicture()
{
    return arrowPicture(true, QColor(0xd0, 0x50, 0x40));
}

QPixmap TdmHome::takeBackPicture()
{
    return arrowPicture(false, QColor(0x40, 0xa0, 0x50));
}

TdmHome::TdmHome()
{
    ilHL << QIcon(givePicture()) << QIcon(takeBackPicture());
    if (!dmHome)
        dmHome = this;
}

TdmHome::~TdmHome()
{
    if (dmHome == this)
        dmHome = nullptr;
}
