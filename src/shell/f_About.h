#pragma once
#include <QDialog>

class QLabel;
class QToolButton;

// The about box: product, version, support and web links; Esc or the close button closes.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);

    static QString versionText() { return QStringLiteral("2.5"); }
    static QString supportAddress();

    QLabel *lbProduct = nullptr;
    QLabel *lbVersion = nullptr;
    QLabel *lbSupport = nullptr;
    QLabel *lbSite = nullptr;
    QToolButton *btnClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
