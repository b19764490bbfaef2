#pragma once
class QPushButton;
class QWidget;

// The bottom strip of a dialog: "ОК" (default, named btnOK) and "Отмена" (btnCancel),
// right-aligned on a widget named Panel1.
struct OkCancelPanel {
    QWidget *Panel = nullptr;
    QPushButton *OK = nullptr;
    QPushButton *Cancel = nullptr;
};

OkCancelPanel MakeOkCancelPanel(QWidget *parent);
