#pragma once
#include <QImage>
#include <QPixmap>
#include <QWidget>

// Shows one image centred and proportionally scaled (never enlarged). The scaled copy is made
// when the image or the size changes, not on every paint: a phone photo is large.
class TPictureView : public QWidget {
    Q_OBJECT
public:
    explicit TPictureView(QWidget *parent = nullptr);
    void SetImage(const QImage &image);
    const QImage &Image() const { return m_image; }
    // The scaled copy painted now (for tests and the benchmark).
    const QPixmap &Scaled() const { return m_scaled; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void rescale();
    QImage m_image;
    QPixmap m_scaled;
};
