/*
 * Builds a fixed-size frameless about box by placing its labels and close button at absolute
 * positions. It paints its own gradient background, border and disc, since the window has no
 * frame.
 */
#include "f_About.h"
#include "f_MainTemplate.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QUrl>

namespace {

QLabel *linkLabel(QWidget *parent, const QString &text, const QString &url)
{
    auto *label = new QLabel(parent);
    // Both the URL and the text are HTML-escaped so neither can break the anchor markup.
    label->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(false);
    // With external opening off, clicks reach this handler, which hands the link to the desktop.
    QObject::connect(label, &QLabel::linkActivated,
                     [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    return label;
}

} // namespace

QString TFormAbout::supportAddress()
{
    return QStringLiteral("support@veltar.example");
}

TFormAbout::TFormAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(450, 300);

    lbProduct = new QLabel(this);
    lbProduct->setObjectName(QStringLiteral("lbProduct"));
    // The year shown is the current year at the moment the box is built.
    lbProduct->setText(QCoreApplication::applicationName() + QStringLiteral(" © ") +
                       QString::number(QDate::currentDate().year()));
    QFont big = lbProduct->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lbProduct->setFont(big);
    lbProduct->setGeometry(24, 96, 400, 40);

    lbVersion = new QLabel(QStringLiteral("Версия: ") + versionText(), this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbVersion->setGeometry(24, 140, 400, 20);

    lbSupport = linkLabel(this, QStringLiteral("Служба технической поддержки"),
                          QStringLiteral("mailto:") + supportAddress());
    lbSupport->setObjectName(QStringLiteral("lbSupport"));
    lbSupport->setGeometry(24, 220, 400, 20);

    lbSite = linkLabel(this, TFormMainTemplate::makerSite(), TFormMainTemplate::makerSite());
    lbSite->setObjectName(QStringLiteral("lbSite"));
    lbSite->setGeometry(24, 244, 400, 20);

    btnClose = new QToolButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoRaise(true);
    btnClose->setText(QStringLiteral("×"));
    // At 13 pixels wide from x 429, the button ends 8 pixels inside the 450-pixel width.
    btnClose->setGeometry(429, 7, 13, 13);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::accept);
}

void TFormAbout::keyPressEvent(QKeyEvent *event)
{
    // Escape calls accept rather than the default reject, so Esc closes the box with Accepted like
    // the close button.
    if (event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormAbout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0xdc, 0xe8, 0xf4));
    gradient.setColorAt(1, QColor(0xf7, 0xf5, 0xf0));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(0x3d, 0x7a, 0xb8));
    // Shrinking by one pixel keeps the right and bottom edges of the border inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Antialiasing is switched on after the border is drawn, so only the disc is smoothed.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x3d, 0x7a, 0xb8));
    // The 56-pixel disc spans y 24 to 80, above the product label at y 96.
    painter.drawEllipse(QRectF(24, 24, 56, 56));
}
