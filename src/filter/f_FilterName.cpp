/*
 * Builds the modal prompt for a saved filter's name and its hidden flag. It stays open until a
 * non-blank name is entered; callers read edName and cbHidden after acceptance.
 */
#include "f_FilterName.h"

#include "platform/messages/Messages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormFilterName::TFormFilterName(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Фильтр"));
    auto layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Название фильтра"), this));
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    layout->addWidget(edName);
    cbHidden = new QCheckBox(QStringLiteral("Скрыть от других пользователей"), this);
    cbHidden->setObjectName(QStringLiteral("cbHidden"));
    layout->addWidget(cbHidden);
    auto buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormFilterName::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TFormFilterName::accept()
{
    // Whitespace-only names count as blank. The text itself is not trimmed, so callers get it as
    // typed.
    if (edName->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Введите наименование"));
        edName->setFocus();
        return;
    }
    QDialog::accept();
}
