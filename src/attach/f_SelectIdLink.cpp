/*
 * A dialog that puts a TFrameSelectLink above OK and Cancel buttons. The frame's selectionChanged
 * signal keeps OK enabled only while a record with an id of zero or more is focused. Clicking OK
 * checks SelectedId once more before accepting. SelectedId and Select pass straight through to the
 * frame, so the dialog keeps no choice of its own.
 */
#include "f_SelectIdLink.h"

#include "fr_SelectLink.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFormSelectIdLink::TFormSelectIdLink(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelectIdLink"));
    resize(320, 420);
    auto *layout = new QVBoxLayout(this);
    FrameSelectLink = new TFrameSelectLink(this);
    layout->addWidget(FrameSelectLink, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("ОК"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Without this, a QDialog push button can become the default and be pressed by Return.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // OK starts disabled until the frame reports a focused record, which its Load does through
    // focusAfterReset.
    btnOK->setEnabled(false);
    connect(FrameSelectLink, &TFrameSelectLink::selectionChanged, this,
            [this](qint32 id) { btnOK->setEnabled(id >= 0); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // OK accepts only while a record is focused; otherwise the dialog stays open.
        if (SelectedId() >= 0)
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

qint32 TFormSelectIdLink::SelectedId() const
{
    return FrameSelectLink->SelectedId();
}

bool TFormSelectIdLink::Select(qint32 id)
{
    return FrameSelectLink->Select(id);
}
