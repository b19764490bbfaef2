#include "HomeJournal.h"

#include "ItemLendingActions.h"
#include "JournalDesigns.h"
#include "JournalStyles.h"
#include "browse/f_QuickInfo.h"
#include "f_AudioEdit.h"
#include "f_BooksEdit.h"
#include "f_OtherEdit.h"
#include "f_OutEdit.h"
#include "f_People.h"
#include "f_VideoEdit.h"
#include "register/RegisterQuery.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"

#include <QAction>
#include <QDockWidget>
#include <QMap>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <memory>

QDialog *home::CreateJournalEditForm(const QString &editFormClass)
{
    if (editFormClass == QLatin1String("TFormBooksEdit"))
        return new TFormBooksEdit;
    if (editFormClass == QLatin1String("TFormAudioEdit"))
        return new TFormAudioEdit;
    if (editFormClass == QLatin1String("TFormVideoEdit"))
        return new TFormVideoEdit;
    if (editFormClass == QLatin1String("TFormOtherEdit"))
        return new TFormOtherEdit;
    if (editFormClass == QLatin1String("TFormOutEdit"))
        return new TFormOutEdit;
    return nullptr;
}

THomeJournal::THomeJournal(const QString &formClass, QWidget *parent)
    : TFormRegisterBrowser(QString(), parent), m_design(home::JournalDesign(formClass))
{
    Q_ASSERT(m_design);
    // Keyed in the settings and found by the main window as the journal it stands for.
    setProperty("formClass", formClass);
    setObjectName(formClass);
    // Link ids must be fields for the edit forms to bind.
    OpenRegister(m_design->Register, true);
    if (!Query()->isOpen())
        OpenEmpty();
    const QString editForm = m_design->EditFormClass;
    EditFormClass = [editForm] { return home::CreateJournalEditForm(editForm); };
    if (m_design->PickMany) {
        SetMode(2);
        MultiDeleteEnabled = true;
    }
    // Item journals fit their columns to the window and grow rows to their text; a saved
    // layout, read on show, still decides.
    if (m_design->Kind != 0) {
        Grid()->setAutoWidth(true);
        Grid()->setAutoHeight(true);
    }
    // Opens with its grouping panel shown, whatever the grid's default; toggling it would
    // hide a panel the grid already shows. A saved layout, read on show, still decides.
    if (m_design->GroupingShown) {
        grdRegister->setGroupPanelVisible(true);
        UpdateActions();
    }
    ApplyDesign();
    // A large journal shows its first rows in the designed order before all are read.
    SetQuickStartOrder(home::SortFields(*m_design));
}

void THomeJournal::ApplyDesign()
{
    if (!Query())
        return;
    home::ApplyJournalFields(*m_design, *Query());
    for (const QString &name : m_design->HiddenActions)
        if (auto *action = findChild<QAction *>(name))
            action->setVisible(false);
    if (!Dataset() || !Grid() || !Grid()->view())
        return;
    for (const home::TJournalColumn &column : m_design->Columns)
        Dataset()->setMaxLength(column.Field, column.MaxLength);
    // The designed sort columns, ascending, in their sort order; the header shows the first.
    QList<int> columns;
    for (const QString &field : home::SortFields(*m_design))
        if (const int index = Dataset()->columnOfField(field); index >= 0)
            columns.append(index);
    // The designed sort is where a journal starts; later refreshes keep the user's sort.
    if (columns.isEmpty() || m_designSorted)
        return;
    m_designSorted = true;
    Grid()->sortByColumn(columns.first(), Qt::AscendingOrder);
    if (auto *model = qobject_cast<widgets::GroupingModel *>(Grid()->view()->model()))
        model->sortThenBy(columns.first(), Qt::AscendingOrder, columns.mid(1));
}

void THomeJournal::Refresh()
{
    TFormRegisterBrowser::Refresh();
    ApplyDesign();
    if (Dataset())
        emit Dataset()->headerDataChanged(Qt::Horizontal, 0, Dataset()->columnCount() - 1);
}

void THomeJournal::showEvent(QShowEvent *event)
{
    TFormRegisterBrowser::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (m_design->QuickInfoShown)
        panQuickInfo->show();
    if (m_design->SearchBarShown)
        tbxSearch->show();
    if (m_design->ImagesPanel)
        panImages->show();
}

THomeItemJournal::THomeItemJournal(const QString &formClass, QWidget *parent)
    : THomeJournal(formClass, parent)
{
    Lending = new TItemLendingActions(Design().Kind, this);
    // The query positioned on the focused row of the grid.
    Lending->Journal = [this]() -> db::Query * {
        const qint64 id = Grid() ? Grid()->currentId() : -1;
        if (id >= 0 && Query()->isOpen())
            Query()->locate(id);
        return Query();
    };
    Lending->ChooseBorrower = [this]() -> std::optional<qint64> {
        std::unique_ptr<TFormPeople> people(TFormPeople::Create(this));
        people->SetMode(1);
        if (people->ShowModal() != QDialog::Accepted || people->Chosen().FocusedId < 0)
            return std::nullopt;
        return people->Chosen().FocusedId;
    };
    // The grid shows the re-read row at once: its holder and its colour.
    // Grouped rows may change their group: those are read again.
    connect(Lending, &TItemLendingActions::journalRowChanged, this, [this] {
        if (!grdRegister->groupColumns().isEmpty()) {
            const qint64 id = Grid()->currentId();
            Refresh();
            Grid()->locateId(id);
            return;
        }
        if (Dataset() && Query()->isOpen())
            Dataset()->rowChanged(Query()->recNo());
        frmQuickInfo->ShowCurrent();
    });
    QAction *first = tbxTool->actions().value(0);
    tbxTool->insertActions(first, {Lending->actGive, Lending->actBack});
    // Give and take back carry their text on the toolbar, the browser's own actions do not.
    for (QAction *action : {Lending->actGive, Lending->actBack})
        if (auto *button = qobject_cast<QToolButton *>(tbxTool->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *firstMenu = pmRegister->actions().value(0);
    pmRegister->insertActions(firstMenu, {Lending->actGive, Lending->actBack});
    if (Dataset()) {
        m_styler = std::make_unique<home::TItemJournalStyler>(Dataset());
        Dataset()->setCellStyler(m_styler.get());
    }
    Lending->UpdateActions();
}

THomeItemJournal::~THomeItemJournal()
{
    if (Dataset())
        Dataset()->setCellStyler(nullptr);
}

void THomeItemJournal::UpdateCustomActions()
{
    THomeJournal::UpdateCustomActions();
    if (Lending)
        Lending->UpdateActions();
}
