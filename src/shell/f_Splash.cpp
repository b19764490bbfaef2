/*
 * Shows a frameless, always-on-top splash with a painted gradient and a row of book spines, plus
 * the version and application name in two placed labels. Each time it is shown, the texts are
 * refreshed and a single-shot two-second timer starts. The timeout closes the window, and
 * WA_DeleteOnClose then deletes it.
 */
#include "f_Splash.h"
#include "f_About.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TFormSplash::TFormSplash(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormSplash"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(505, 245);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    lbVersion = new QLabel(this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbVersion->setGeometry(238, 128, 240, 20);

    lbProductName = new QLabel(this);
    lbProductName->setObjectName(QStringLiteral("lbProductName"));
    lbProductName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = lbProductName->font();
    font.setPointSize(font.pointSize() + 8);
    font.setBold(true);
    lbProductName->setFont(font);
    lbProductName->setGeometry(216, 176, 262, 36);

    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("timer"));
    timer->setInterval(2000);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QWidget::close);
}

void TFormSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    lbVersion->setText(QStringLiteral("Version ") + TFormAbout::versionText());
    lbProductName->setText(QCoreApplication::applicationName());
    // Restarting the timer on each show counts the two seconds from the latest appearance.
    timer->start();
}

void TFormSplash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x2c, 0x4f, 0x7c));
    sky.setColorAt(1, QColor(0xb8, 0xcf, 0xe6));
    painter.fillRect(rect(), sky);
    // A shelf of books.
    const QColor spines[] = {QColor(0xb8, 0x4a, 0x3a), QColor(0xd9, 0xa4, 0x41),
                             QColor(0x4f, 0x8a, 0x5b), QColor(0x6b, 0x5b, 0x95),
                             QColor(0x3a, 0x6e, 0xa5)};
    int x = 30;
    // Example: the first spine is 16 wide and 90 high at x 30, and the second is 23 by 103 at x
    // 49. All spines stand on y 200, the top of the shelf drawn next, and the colours repeat every
    // five spines.
    for (int i = 0; i < 9; ++i) {
        const int w = 16 + (i * 7) % 11;
        const int h = 90 + (i * 13) % 40;
        painter.fillRect(QRect(x, 200 - h, w, h), spines[i % 5]);
        x += w + 3;
    }
    painter.fillRect(QRect(20, 200, 220, 8), QColor(0x5a, 0x3e, 0x2b));
    painter.setPen(QColor(255, 255, 255, 160));
    // The outline is shrunk by one pixel so its right and bottom edges fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
