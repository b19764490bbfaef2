/*
 * Builds the base edit dialog in code and drives one add or edit through TEditController. The
 * constructor lays out two scrolling pages above a button row and hands the pages' content widgets
 * to the controller. SetTable is expected before PrepareEdit, which copies the table, dataset and
 * link options into the controller, loads the values, then sets the default button, the tab order
 * and the first focus. OK and "Сохранить и Создать" both pass through SaveChecked, which runs the
 * controller's checks, then its save, and turns a database error into a message.
 */
#include "f_EditTemplate.h"

#include "EditController.h"
#include "Editors.h"
#include "TabOrder.h"
#include "platform/db/DbError.h"
#include "platform/messages/Messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The page gets a margin-free layout holding a resizable scroll area; content returns the inner
// widget the controller fills with editors.
QScrollArea *scrollPage(QWidget *page, QWidget *&content, const QString &name)
{
    auto *area = new QScrollArea(page);
    area->setObjectName(name + QStringLiteral("Area"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget makes the area its owner.
    content = new QWidget;
    content->setObjectName(name);
    area->setWidget(content);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    return area;
}

} // namespace

TFormEditTemplate::TFormEditTemplate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormEditTemplate"));
    resize(406, 341);
    setMinimumWidth(250);

    pcEdit = new QTabWidget(this);
    pcEdit->setObjectName(QStringLiteral("pcEdit"));
    pcEdit->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 180px; }"));
    tsMain = new QWidget;
    tsMain->setObjectName(QStringLiteral("tsMain"));
    tsExt = new QWidget;
    tsExt->setObjectName(QStringLiteral("tsExt"));
    sbMainArea = scrollPage(tsMain, sbMain, QStringLiteral("sbMain"));
    sbExtArea = scrollPage(tsExt, sbExt, QStringLiteral("sbExt"));
    pcEdit->addTab(tsMain, QStringLiteral("Основные значения"));
    pcEdit->addTab(tsExt, QStringLiteral("Дополнительные значения"));

    panBottom = new QWidget(this);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    panBottom->setFixedHeight(29);
    btnSaveAndCreate = new QPushButton(QStringLiteral("Сохранить и Создать"), panBottom);
    btnSaveAndCreate->setObjectName(QStringLiteral("btnSaveAndCreate"));
    // Hidden by default; PrepareEdit and showEvent read its visibility to choose the default
    // button and to enable Ctrl+Enter.
    btnSaveAndCreate->hide();
    btnOK = new QPushButton(QStringLiteral("ОК"), panBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), panBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout(panBottom);
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addStretch();
    buttons->addWidget(btnSaveAndCreate);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pcEdit, 1);
    layout->addWidget(panBottom);

    actSaveAndCreate = new QAction(QStringLiteral("Сохранить и Создать"), this);
    actSaveAndCreate->setObjectName(QStringLiteral("actSaveAndCreate"));
    // Both the main Return key and the keypad Enter key, each with Ctrl.
    actSaveAndCreate->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    actSaveAndCreate->setShortcutContext(Qt::WindowShortcut);
    actSaveAndCreate->setEnabled(false);
    addAction(actSaveAndCreate);

    // The controller places editors on sbMain and sbExt and switches pages through pcEdit.
    EditController = new TEditController(this);
    EditController->setObjectName(QStringLiteral("EditController"));
    EditController->PageControl = pcEdit;
    EditController->MainControl = sbMain;
    EditController->ExtControl = sbExt;

    connect(btnOK, &QPushButton::clicked, this, &TFormEditTemplate::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSaveAndCreate, &QPushButton::clicked, this, &TFormEditTemplate::SaveAndCreate);
    connect(actSaveAndCreate, &QAction::triggered, this, [this] {
        // Ctrl+Enter saves and creates only while the button is shown.
        if (!btnSaveAndCreate->isHidden())
            SaveAndCreate();
    });
}

TFormEditTemplate::~TFormEditTemplate() = default;

void TFormEditTemplate::SetTable(TMetaTable *table)
{
    m_table = table;
}

void TFormEditTemplate::PrepareEdit(int mode, db::Query *dataSet, qint32 linkValue,
                                    const QString &linkColumn, qint32 parentId)
{
    setWindowTitle(mode == 1 ? QStringLiteral("Редактирование") : QStringLiteral("Добавление"));
    m_dataSet = dataSet;
    TControllerOptions &options = EditController->Options;
    options.EditMode = mode;
    options.ParentId = parentId;
    options.FixedColumn = linkColumn;
    options.FixedValue = linkValue;
    EditController->Table = m_table;
    EditController->DataSet = dataSet;
    EditController->LoadValues();
    pcEdit->setCurrentWidget(tsMain);
    // FirstPrepare is cleared only in this branch, so the tab bar is hidden and the dialog
    // shortened by 20 pixels at most once, and only while the controller generated no editors and
    // there are fewer than three pages.
    if (EditController->GeneratedCount == 0 && pcEdit->count() < 3 && FirstPrepare) {
        FirstPrepare = false;
        pcEdit->tabBar()->hide();
        resize(width(), height() - 20);
    }
    pcEdit->setCurrentIndex(0);
    // Enter triggers "Сохранить и Создать" when that button is shown, OK otherwise.
    const bool saveAndCreate = !btnSaveAndCreate->isHidden();
    btnSaveAndCreate->setDefault(saveAndCreate);
    btnOK->setDefault(!saveAndCreate);
    actSaveAndCreate->setEnabled(saveAndCreate);
    // Recomputed on each prepare, since loading values can change the editors.
    AssignTabOrder(this);
    // The first edit control in tab order that can take the focus.
    QWidget *first = nullptr;
    QWidget *start = pcEdit;
    // Walks the focus chain after pcEdit until it finds a control or wraps back to pcEdit; only
    // controls inside the page control qualify, so the bottom buttons never get the first focus.
    for (QWidget *w = start->nextInFocusChain(); w && w != start && !first;
         w = w->nextInFocusChain()) {
        if (pcEdit->isAncestorOf(w) && IsEditControl(w) && w->isEnabled() && w->isVisibleTo(this) &&
            (w->focusPolicy() & Qt::TabFocus))
            first = w;
    }
    if (first)
        first->setFocus(Qt::TabFocusReason);
}

bool TFormEditTemplate::SaveChecked()
{
    // The checks read the database too; whatever fails, the form keeps what was typed.
    try {
        // A refusing check has already told the user; the dialog stays open.
        if (!EditController->CheckValues())
            return false;
        EditController->Save();
    } catch (const db::DbError &error) {
        // A database error from a check or from the save keeps the dialog open with the typed
        // values.
        ShowSaveError(error);
        return false;
    }
    return true;
}

void TFormEditTemplate::ShowSaveError(const db::DbError &error)
{
    ShowError(error.message());
}

void TFormEditTemplate::OkClicked()
{
    if (SaveChecked())
        accept();
}

void TFormEditTemplate::SaveAndCreate()
{
    if (!SaveChecked())
        return;
    // The link column, link value and parent of this add or edit carry over to the new add.
    const TControllerOptions options = EditController->Options;
    PrepareEdit(0, m_dataSet, options.FixedValue, options.FixedColumn, options.ParentId);
}

void TFormEditTemplate::showEvent(QShowEvent *event)
{
    // A descendant may show the button after PrepareEdit, so the shortcut is synced again when the
    // dialog appears.
    actSaveAndCreate->setEnabled(!btnSaveAndCreate->isHidden());
    QDialog::showEvent(event);
}
