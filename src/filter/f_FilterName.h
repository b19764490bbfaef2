#pragma once
#include <QDialog>

class QLineEdit;
class QCheckBox;

// The name of a saved filter and whether other users see it.
class TFormFilterName : public QDialog {
    Q_OBJECT
public:
    explicit TFormFilterName(QWidget *parent = nullptr);

    QLineEdit *edName = nullptr;
    QCheckBox *cbHidden = nullptr;

public slots:
    // "ОК": refused with "Введите наименование" while the name is blank.
    void accept() override;
};
