/*
 * Builds the plain-text note prompt. Save closes it as accepted and Cancel as rejected; the caller
 * then reads Text(). The object names let tests find the controls.
 */
#include "f_EditNote.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormEditNote::TFormEditNote(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormEditNote"));
    setWindowTitle(QStringLiteral("Новый комментарий"));
    resize(360, 220);
    auto *layout = new QVBoxLayout(this);
    memNote = new QPlainTextEdit(this);
    memNote->setObjectName(QStringLiteral("memNote"));
    layout->addWidget(memNote, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // Save does not look at the text, so an empty note can be accepted; any check is left to the
    // caller.
    connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFormEditNote::Text() const
{
    return memNote->toPlainText();
}

// Clear lets one instance be reused for another note without rebuilding the dialog.
void TFormEditNote::Clear()
{
    memNote->clear();
}
