/*
 * Lists the records of LinkedTable in a TLinkListModel shown by a tree view, with a search strip
 * and a context menu. Load reads the table's list query through a db::Query that is made once and
 * then reused, fills the model, and calls focusAfterReset to keep or pick the focused entry. Each
 * change of the view's current index sets m_selectedId and emits selectionChanged, which is how
 * the owner learns the choice. Searching goes through TLinkListSearch, which moves the focus in
 * the same view, so matches found by search become the choice in the same way.
 */
#include "fr_SelectLink.h"

#include "filter/fr_LinkListModel.h"
#include "filter/fr_LinkListSearch.h"
#include "meta/MetaTable.h"
#include "meta/SqlText.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "shell/ConnectInfo.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TFrameSelectLink::TFrameSelectLink(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameSelectLink"));
    // m_unused is only the model's required check set; with checking off, no entry ever shows a
    // check box.
    m_model = new TLinkListModel(&m_unused, this);
    m_model->SetCheckable(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    vstList = new QTreeView(this);
    vstList->setObjectName(QStringLiteral("vstList"));
    vstList->setHeaderHidden(true);
    vstList->setUniformRowHeights(true);
    vstList->setModel(m_model);
    // Needed so that customContextMenuRequested is emitted; its position is in viewport
    // coordinates, hence the mapping at the popup.
    vstList->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(vstList, 1);
    auto *strip = new QHBoxLayout;
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    btnFind = new QPushButton(QStringLiteral("Найти"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setAutoDefault(false);
    btnFindNext = new QToolButton(this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setArrowType(Qt::DownArrow);
    strip->addWidget(edSearch, 1);
    strip->addWidget(btnFind);
    strip->addWidget(btnFindNext);
    layout->addLayout(strip);

    pmList = new QMenu(this);
    actShowDeleted = pmList->addAction(QStringLiteral("Показывать удалённые"));
    actShowDeleted->setObjectName(QStringLiteral("actShowDeleted"));
    actShowDeleted->setCheckable(true);
    actClear = pmList->addAction(QStringLiteral("Очистить"));
    actClear->setObjectName(QStringLiteral("actClear"));

    connect(vstList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmList->popup(vstList->viewport()->mapToGlobal(pos)); });
    connect(vstList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // A current index with no entry (EntryAt below zero) leaves m_selectedId as it was
                // and emits nothing.
                const int entry = m_model->EntryAt(current);
                if (entry < 0)
                    return;
                m_selectedId = m_model->RecordOf(entry).Id;
                emit selectionChanged(m_selectedId);
            });
    // Showing or hiding deleted records changes which entries are visible, so the focus is checked
    // again against the new set.
    connect(actShowDeleted, &QAction::toggled, this, [this](bool show) {
        m_model->SetShowDeleted(show);
        focusAfterReset();
    });
    connect(edSearch, &QLineEdit::textEdited, this, &TFrameSelectLink::Search);
    connect(btnFind, &QPushButton::clicked, this, [this] { Search(edSearch->text()); });
    connect(btnFindNext, &QToolButton::clicked, this, [this] { FindNext(true); });
    // Made after the model, view and edit exist, since it works on all three.
    m_search = std::make_unique<TLinkListSearch>(m_model, vstList, edSearch);
    // Lets eventFilter take Up, Down and Enter from the search box.
    edSearch->installEventFilter(this);
}

TFrameSelectLink::~TFrameSelectLink() = default;

void TFrameSelectLink::Load()
{
    WaitCursor wait;
    // Cleared before the model empties, so an id from an earlier showing is never kept by
    // focusAfterReset.
    m_selectedId = -1;
    m_model->Load({}, false);
    if (!LinkedTable)
        return;
    // The query is reused across loads but bound again to the current connection each time.
    if (!m_query) {
        m_query = std::make_unique<db::Query>(ConnectInfo.Connection);
        m_query->setParamCheck(false);
    }
    m_query->close();
    m_query->setConnection(ConnectInfo.Connection);
    // The plain list: no filter tail, deleted rows too (they are hidden in the list).
    m_query->setSql(StripComments(LinkedTable->GetListSQL(true, false)));
    m_query->open();
    bool withParents = false;
    // The tree flag read along with the records goes to the model, which decides from it whether
    // to show a tree.
    std::vector<TLinkListModel::Record> records = ReadLinkRecords(*m_query, withParents);
    m_query->close();
    m_model->Load(std::move(records), withParents);
    // Expanded so that child entries are visible for focusing and searching.
    vstList->expandAll();
    // A choice is on screen from the start: OK never passes on an id of an earlier showing.
    focusAfterReset();
}

void TFrameSelectLink::focusAfterReset()
{
    // Keeps the previous choice when its entry still exists and is visible. For example, if a
    // focused deleted record is hidden when "show deleted" is turned off, that entry is no longer
    // visible, so the choice drops to -1 and the first visible entry is focused instead.
    const int kept = m_selectedId >= 0 ? m_model->EntryOfId(m_selectedId) : -1;
    if (kept >= 0 && m_model->IsVisible(kept)) {
        m_search->FocusEntry(kept);
        return;
    }
    m_selectedId = -1;
    const int first = m_search->FirstVisible();
    if (first >= 0) {
        m_search->FocusEntry(first);
        return;
    }
    // No entry is visible, so the owner is told -1 (for the dialog, this disables OK).
    emit selectionChanged(-1);
}

bool TFrameSelectLink::Select(qint32 id)
{
    const int entry = m_model->EntryOfId(id);
    // A hidden entry, such as a deleted one while deleted records are hidden, counts as not shown.
    if (entry < 0 || !m_model->IsVisible(entry))
        return false;
    m_search->FocusEntry(entry);
    return true;
}

void TFrameSelectLink::Search(const QString &text)
{
    m_search->Search(text);
}

bool TFrameSelectLink::FindNext(bool forward)
{
    return m_search->FindNext(forward);
}

bool TFrameSelectLink::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // In the search box, Up and Down step to the previous or next match instead of moving the
        // cursor, and the key is consumed.
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            FindNext(key == Qt::Key_Down);
            return true;
        }
        // Enter does nothing here: it neither closes the dialog nor picks.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    // All other events go to the base handler.
    return QWidget::eventFilter(watched, event);
}
