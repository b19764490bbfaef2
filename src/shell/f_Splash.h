#pragma once
#include <QWidget>

class QLabel;
class QTimer;

// Shown during start-up; closes itself two seconds after it appears and frees itself.
class TFormSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFormSplash(QWidget *parent = nullptr);

    QLabel *lbVersion = nullptr;
    QLabel *lbProductName = nullptr;
    QTimer *timer = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
