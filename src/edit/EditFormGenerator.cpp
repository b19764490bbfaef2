/*
 * Builds an edit form at run time: Generate discards the previous form, makes a template dialog
 * with its tab bar hidden and gives the controller no designed-control parent, so no designed
 * editor is found and the controller generates editors in the scroll area. After PrepareEdit the
 * window is sized by the count of generated editors and centred on the primary screen.
 */
#include "EditFormGenerator.h"

#include "EditController.h"
#include "f_EditTemplate.h"
#include "platform/db/Query.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

TEditFormGenerator::TEditFormGenerator(TMetaTable *table, db::Query *dataSet)
    : Table(table), DataSet(dataSet)
{
}

TEditFormGenerator::~TEditFormGenerator() = default;

int GeneratedFormHeight(int count, int screenHeight)
{
    // 24 pixels per editor plus 85, capped at two thirds of the screen: 10 editors give 325; on a
    // 768 pixel screen the cap of 512 is reached at 18 editors, whose 517 is cut.
    const int height = count * 24 + 85;
    return height > screenHeight * 2 / 3 ? screenHeight * 2 / 3 : height;
}

void TEditFormGenerator::Generate(int mode, qint32 parentId, qint32 linkValue,
                                  const QString &linkColumn)
{
    Form.reset();
    if (!DataSet || !DataSet->isOpen())
        return;
    Form = std::make_unique<TFormEditTemplate>();
    Form->setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Form->resize(400, Form->height());
    Form->pcEdit->setCurrentIndex(0);
    Form->pcEdit->tabBar()->hide();
    Form->FirstPrepare = false; // the tabs are hidden already
    TEditController *controller = Form->EditController;
    controller->MainControl = nullptr;
    controller->ExtControl = Form->sbMain;
    controller->Options.ExtendedOnly = ExtendedOnlyOption;
    controller->Options.RegisterMode = RegisterModeOption;
    Form->SetTable(Table);
    Form->PrepareEdit(mode, DataSet, linkValue, linkColumn, parentId);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the height is taken as 768 and the form is not moved.
    const int screenHeight = screen ? screen->availableGeometry().height() : 768;
    Form->resize(400, GeneratedFormHeight(controller->GeneratedCount, screenHeight));
    if (screen)
        Form->move(screen->availableGeometry().center() - Form->rect().center());
}

bool TEditFormGenerator::HasNoEditors() const
{
    return !Form || Form->EditController->GeneratedCount == 0;
}
