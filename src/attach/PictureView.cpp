/*
 * Keeps the source image and a pixmap copy fitted to the widget. rescale() rebuilds the copy only
 * when SetImage or a resize changes the image or the size, so paintEvent just centres the ready
 * pixmap. A left double-click is passed on as doubleClicked.
 */
#include "PictureView.h"

#include <QMouseEvent>
#include <QPainter>

TPictureView::TPictureView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(120, 90);
}

void TPictureView::SetImage(const QImage &image)
{
    m_image = image;
    rescale();
    update();
}

void TPictureView::rescale()
{
    // A null image or a widget with no area gets an empty pixmap, and paintEvent then draws
    // nothing.
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        m_scaled = QPixmap();
        return;
    }
    // Example: a 4000×3000 photo in a 400×400 view gives a 400×400 target and a fitted size of
    // 400×300. A 100×50 image stays 100×50 and is converted without scaling.
    const QSize target = m_image.size().boundedTo(size());
    const QSize fitted = m_image.size().scaled(target, Qt::KeepAspectRatio);
    m_scaled =
        QPixmap::fromImage(fitted == m_image.size() ? m_image
                                                    : m_image.scaled(fitted, Qt::KeepAspectRatio,
                                                                     Qt::SmoothTransformation));
}

void TPictureView::paintEvent(QPaintEvent *)
{
    if (m_scaled.isNull())
        return;
    QPainter painter(this);
    const QSize size = m_scaled.size();
    painter.drawPixmap((width() - size.width()) / 2, (height() - size.height()) / 2, m_scaled);
}

void TPictureView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rescale();
}

void TPictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
