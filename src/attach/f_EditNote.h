#pragma once
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "Новый комментарий": the text of a new note, saved as typed.
class TFormEditNote : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditNote(QWidget *parent = nullptr);
    QString Text() const;
    void Clear();

    QPlainTextEdit *memNote;
    QPushButton *btnSave, *btnCancel;
};
