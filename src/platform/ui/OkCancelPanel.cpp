/*
 * Builds the OK/Cancel strip; the buttons and layout are children of the panel, and the panel is a
 * child of the given parent, so Qt's parent tree owns them all and the returned struct only points
 * at them.
 */
#include "OkCancelPanel.h"

#include <QHBoxLayout>
#include <QPushButton>

OkCancelPanel MakeOkCancelPanel(QWidget *parent)
{
    OkCancelPanel strip;
    strip.Panel = new QWidget(parent);
    strip.Panel->setObjectName(QStringLiteral("Panel1"));
    strip.OK = new QPushButton(QStringLiteral("ОК"), strip.Panel);
    strip.OK->setObjectName(QStringLiteral("btnOK"));
    strip.OK->setDefault(true);
    strip.Cancel = new QPushButton(QStringLiteral("Отмена"), strip.Panel);
    strip.Cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout(strip.Panel);
    buttons->addStretch();
    buttons->addWidget(strip.OK);
    buttons->addWidget(strip.Cancel);
    return strip;
}
