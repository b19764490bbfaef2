/*
 * Implements the linked-records editor: a tree view over TLinkListModel, a search strip and a
 * context menu. The model checks entries and writes their ids straight into the condition's
 * SelectedIds. Prepare runs the list query again and reloads the model. SetSaveText runs Prepare
 * first if needed, so that a saved selection can be matched to loaded entries. Searching and
 * focusing go to TLinkListSearch, and key presses on the search box and the list pass through
 * eventFilter.
 */
#include "fr_LinkFilterEditor.h"

#include "fr_LinkListSearch.h"
#include "meta/SqlText.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "shell/ConnectInfo.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TFrameLinkFilterEditor::TFrameLinkFilterEditor(QWidget *parent) : TFrameFilterEditor(parent)
{
    bindCondition(&m_condition);
    // The model shares SelectedIds with the condition, so each check mark changes the condition
    // directly.
    m_model = new TLinkListModel(&m_condition.SelectedIds, this);
    auto layout = new QVBoxLayout(this);
    vstList = new QTreeView(this);
    vstList->setObjectName(QStringLiteral("vstList"));
    vstList->setHeaderHidden(true);
    vstList->setUniformRowHeights(true);
    vstList->setModel(m_model);
    vstList->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(vstList);

    auto strip = new QHBoxLayout;
    btnRefresh = new QToolButton(this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setText(QStringLiteral("Обновить"));
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    btnFind = new QToolButton(this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setText(QStringLiteral("Найти"));
    btnFindNext = new QToolButton(this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setArrowType(Qt::DownArrow);
    strip->addWidget(btnRefresh);
    strip->addWidget(edSearch, 1);
    strip->addWidget(btnFind);
    strip->addWidget(btnFindNext);
    layout->addLayout(strip);
    layout->addLayout(addCommonStrip(&m_condition.Empty, &m_condition.Inverted));

    pmList = new QMenu(this);
    actShowDeleted = pmList->addAction(QStringLiteral("Показывать удалённые"));
    actShowDeleted->setCheckable(true);
    actOnlyExisting = pmList->addAction(QStringLiteral("Только существующие"));
    actOnlyExisting->setCheckable(true);
    // Stays disabled until SetExistsCondition supplies a non-empty condition.
    actOnlyExisting->setEnabled(false);
    actRefresh = pmList->addAction(QStringLiteral("Обновить"));
    pmList->addSeparator();
    actClear = pmList->addAction(QStringLiteral("Очистить"));

    m_search = std::make_unique<TLinkListSearch>(m_model, vstList, edSearch);
    edSearch->installEventFilter(this);
    vstList->installEventFilter(this);
    connect(vstList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmList->popup(vstList->viewport()->mapToGlobal(pos)); });
    // Only checks made by the user raise a change here; code paths such as Clear and ToggleFocused
    // notify for themselves.
    connect(m_model, &TLinkListModel::checkedByUser, this, [this] { notifyChange(); });
    connect(actShowDeleted, &QAction::toggled, m_model, &TLinkListModel::SetShowDeleted);
    // Toggling this changes listText, so the list is read again.
    connect(actOnlyExisting, &QAction::toggled, this, [this] { Prepare(); });
    connect(actRefresh, &QAction::triggered, this, [this] { Prepare(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { Prepare(); });
    connect(actClear, &QAction::triggered, this, [this] { Clear(); });
    connect(edSearch, &QLineEdit::textEdited, this, &TFrameLinkFilterEditor::Search);
    connect(btnFind, &QToolButton::clicked, this, [this] { Search(edSearch->text()); });
    connect(btnFindNext, &QToolButton::clicked, this, [this] { FindNext(true); });
}

TFrameLinkFilterEditor::~TFrameLinkFilterEditor() = default;

void TFrameLinkFilterEditor::SetExistsCondition(const QString &condition)
{
    m_exists = condition;
    actOnlyExisting->setEnabled(!condition.isEmpty());
}

QString TFrameLinkFilterEditor::listText() const
{
    QString text = ListSQL;
    if (actOnlyExisting->isChecked() && !m_exists.isEmpty()) {
        if (!text.contains(QLatin1String("/*Filter*/")))
            text += QStringLiteral(" /*Filter*/ where ") + m_exists;
        else
            text += QStringLiteral(" and ") + m_exists;
    }
    return text;
}

void TFrameLinkFilterEditor::Prepare()
{
    WaitCursor wait;
    // Reloading drops every selected id and empties the model before the query runs.
    m_condition.SelectedIds.Clear();
    m_model->Load({}, false);
    // Without a shared query, the editor creates its own once on the application connection with
    // parameter checking off, and reuses it on later calls.
    if (!m_query) {
        m_ownQuery = std::make_unique<db::Query>(ConnectInfo.Connection);
        m_ownQuery->setParamCheck(false);
        m_query = m_ownQuery.get();
    }
    db::Query &q = *m_query;
    q.close();
    q.setSql(StripComments(listText()));
    q.open();
    bool withParents = false;
    // withParents comes back true when the result has a Parent_ID column, and it makes the model
    // build a tree.
    std::vector<TLinkListModel::Record> records = ReadLinkRecords(q, withParents);
    q.close();
    m_model->Load(std::move(records), withParents);
    SetPrepared(true);
}

void TFrameLinkFilterEditor::SetSaveText(const QString &text)
{
    // Loading comes first because Prepare clears SelectedIds, and the saved selection must be
    // applied to entries that are already loaded.
    if (!Prepared())
        Prepare();
    // An empty saved text means no selection.
    if (text.isEmpty()) {
        Clear();
        return;
    }
    m_condition.SetSaveText(text);
    // Checks each entry whose id the condition now holds, together with all its descendants.
    m_model->ApplySelection();
    showCondition();
    notifyChange();
}

void TFrameLinkFilterEditor::Clear()
{
    // The model entries are unchecked first, removing their ids, and then the condition is
    // cleared.
    m_model->UncheckAll();
    m_condition.Clear();
    showCondition();
    notifyChange();
}

void TFrameLinkFilterEditor::showCondition()
{
    TFrameFilterEditor::showCondition();
}

int TFrameLinkFilterEditor::FocusedEntry() const
{
    return m_search->FocusedEntry();
}

void TFrameLinkFilterEditor::FocusEntry(int entry)
{
    m_search->FocusEntry(entry);
}

void TFrameLinkFilterEditor::Search(const QString &text)
{
    m_search->Search(text);
}

bool TFrameLinkFilterEditor::FindNext(bool forward)
{
    return m_search->FindNext(forward);
}

bool TFrameLinkFilterEditor::FindChecked(bool forward)
{
    return m_search->FindChecked(forward);
}

void TFrameLinkFilterEditor::ToggleFocused(bool withChildren)
{
    // -1 when no entry is focused.
    const int entry = FocusedEntry();
    if (entry < 0)
        return;
    // Inverts the focused entry; with withChildren every descendant takes the same new state.
    m_model->Check(entry, !m_model->IsChecked(entry), withChildren);
    notifyChange();
}

bool TFrameLinkFilterEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == edSearch || watched == vstList)) {
        const auto key = static_cast<QKeyEvent *>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        // Shift with Up or Down jumps between checked entries, both in the search box and in the
        // list.
        if (shift && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            FindChecked(key->key() == Qt::Key_Down);
            return true;
        }
        if (watched == edSearch) {
            // Plain Up and Down in the search box move between matches instead of moving the
            // cursor.
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                FindNext(key->key() == Qt::Key_Down);
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Ctrl with Enter toggles only the entry itself; without Ctrl its descendants
                // follow.
                ToggleFocused(!(key->modifiers() & Qt::ControlModifier));
                return true;
            }
        }
    }
    return TFrameFilterEditor::eventFilter(watched, event);
}
