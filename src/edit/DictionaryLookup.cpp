/*
 * A combo box listing the id and Name rows of a query, plus a browse button, that keeps the chosen
 * id in m_key. SetActive builds the list SQL from SQL, the rights row condition, the column
 * constraint, CurrentValue and the sort, then opens the query and refills the combo through Fill.
 * m_filling keeps programmatic refills from counting as user choices. In tree mode the button
 * shows, and values come from the registered lookup browser. Every value change reaches OnChange
 * through Changed.
 */
#include "DictionaryLookup.h"

#include "BrowseHook.h"
#include "platform/db/Query.h"
#include "shell/ConnectInfo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QToolButton>

TDictionaryLookup::TDictionaryLookup(QWidget *parent)
    : QWidget(parent), m_combo(new QComboBox(this)), m_browse(new QToolButton(this)),
      m_query(std::make_unique<db::Query>())
{
    m_query->setParamCheck(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_combo, 1);
    layout->addWidget(m_browse);
    m_combo->setObjectName(QStringLiteral("combo"));
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->installEventFilter(this);
    // Focus given to the widget lands on the combo, and the widget takes the combo's focus policy.
    setFocusProxy(m_combo);
    setFocusPolicy(m_combo->focusPolicy());

    m_browse->setObjectName(QStringLiteral("browse"));
    m_browse->setText(QStringLiteral("…"));
    // Clicking the button leaves the keyboard focus on the combo.
    m_browse->setFocusPolicy(Qt::NoFocus);
    m_browse->setToolTip(QStringLiteral("Alt+Enter"));
    m_browse->hide();
    connect(m_browse, &QToolButton::clicked, this, &TDictionaryLookup::Browse);
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        // Alt with either Return or Enter opens the browser while the widget or its combo has
        // focus, but only while the button is shown.
        auto *shortcut = new QShortcut(QKeySequence(int(Qt::ALT) | key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (!m_browse->isHidden())
                Browse();
        });
    }
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] {
        // Fill and SetKeyValue set m_filling around their index changes, so only user choices
        // update m_key here.
        if (m_filling)
            return;
        m_key = m_combo->currentData();
        Changed();
    });
    Constraints.Connection = nullptr;
}

TDictionaryLookup::~TDictionaryLookup() = default;

void TDictionaryLookup::SetActive(bool flag)
{
    if (flag == m_active)
        return;
    // Without SQL the lookup never opens or closes.
    if (SQL.isEmpty())
        return;
    if (!flag) {
        m_query->close();
        m_active = false;
        // Closing keeps m_key but empties the combo, and KeyValue reports null while the list is
        // closed.
        Fill();
        return;
    }
    if (!Connection)
        Connection = ConnectInfo.Connection;
    // Stays inactive when neither its own nor the global connection exists.
    if (!Connection)
        return;
    m_query->setConnection(Connection);

    TLookupSqlParts parts;
    parts.SQL = SQL;
    parts.ListEmpty = m_mode == TLookUpMode::lmTree || Empty;
    if (!RightName.isEmpty()) {
        Constraints.Connection = ConnectInfo.Connection ? ConnectInfo.Connection : Connection;
        Constraints.UserId = ConnectInfo.UserId;
        // The rights are reloaded only when the right name changes.
        if (Constraints.RightName != RightName)
            Constraints.LoadForName(RightName);
        // A row condition is applied only below NamedLevel 2; at 2 or above the rights leave the
        // rows unfiltered.
        if (Constraints.NamedLevel < 2)
            parts.RowCondition = Constraints.RowCondition();
    }
    parts.ConstraintColumnID = ConstraintColumnID;
    parts.ConstraintValue = ConstraintValue;
    parts.CurrentValue = CurrentValue;
    // Records that the list was built around a given value, so the next SetKeyValue rebuilds it.
    ValueForced = CurrentValue.isValid() && !CurrentValue.isNull();
    parts.SortMode = SortMode;
    parts.SortField = SortField;
    std::function<void(QString &)> hook;
    if (OnGetSQL)
        hook = [this](QString &text) { OnGetSQL(this, text); };
    m_listSql = LookupListSQL(parts, hook);
    m_query->setSql(m_listSql);
    m_query->open();
    m_active = true;
    Fill();
}

// Rebuilds the drop-down from the list query, showing the value when it is listed.
void TDictionaryLookup::Fill()
{
    m_filling = true;
    m_combo->clear();
    if (m_active) {
        db::Field *id = m_query->findField(QStringLiteral("id"));
        db::Field *name = m_query->findField(QStringLiteral("Name"));
        // With no id field nothing is listed.
        for (m_query->first(); id && !m_query->eof(); m_query->next())
            m_combo->addItem(name ? name->asString() : QString(), QVariant(id->asInteger()));
    }
    // A key that is not listed gives index -1: the combo shows nothing while m_key keeps the
    // value.
    m_combo->setCurrentIndex(m_key.isValid() ? m_combo->findData(m_key) : -1);
    m_filling = false;
}

void TDictionaryLookup::Reactivate()
{
    // Closing first is needed, since SetActive(true) returns at once when the list is already
    // open.
    SetActive(false);
    SetActive(true);
}

int TDictionaryLookup::RowCount() const
{
    return m_combo->count();
}

bool TDictionaryLookup::Lists(qint64 id) const
{
    return m_combo->findData(QVariant(id)) >= 0;
}

QVariant TDictionaryLookup::KeyValue() const
{
    // A closed list has no value to offer, whatever was chosen before it closed.
    return m_active && m_key.isValid() ? QVariant(m_key.toLongLong()) : QVariant();
}

void TDictionaryLookup::SetKeyValue(const QVariant &value)
{
    const bool null = !value.isValid() || value.isNull();
    CurrentValue = QVariant();
    if (!null) {
        SetActive(true);
        // Example: value 42 missing from an open list sets CurrentValue to 42 and reopens, so the
        // list SQL carries it. A list that was forced before is also rebuilt.
        if (!Lists(value.toLongLong()) || ValueForced) {
            CurrentValue = QVariant(value.toLongLong());
            Reactivate();
        }
    } else if (m_mode == TLookUpMode::lmTree || Empty || ValueForced) {
        Reactivate();
        ValueForced = false;
    }
    m_key = null ? QVariant() : QVariant(value.toLongLong());
    m_filling = true;
    m_combo->setCurrentIndex(null ? -1 : m_combo->findData(m_key));
    m_filling = false;
    // OnChange fires even when the value is unchanged.
    Changed();
}

void TDictionaryLookup::SetLookUpMode(TLookUpMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Tree mode: values come from the browser only; the list holds no more than the value.
    m_browse->setVisible(mode == TLookUpMode::lmTree);
}

void TDictionaryLookup::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TDictionaryLookup::Browse()
{
    // The button is visible only in tree mode, so browsing happens only there.
    if (m_browse->isHidden() || LocalName.isEmpty())
        return;
    const TLookupBrowser &browser = LookupBrowser();
    if (!browser)
        return;
    TLookupBrowseRequest request;
    request.LocalName = LocalName;
    request.RightName = RightName;
    request.ConstraintColumnID = ConstraintColumnID;
    request.ConstraintValue = ConstraintValue;
    request.OnlyChildren = OnlyChlildren;
    request.CurrentValue = KeyValue();
    request.Parent = window();
    const std::optional<qint64> chosen = browser(request);
    if (!chosen)
        return;
    // The list is rebuilt after a pick. The chosen id is taken in tree or Empty mode, and
    // otherwise only if the rebuilt list contains it.
    Reactivate();
    if (m_mode == TLookUpMode::lmTree || Empty || Lists(*chosen))
        SetKeyValue(QVariant(*chosen));
}

bool TDictionaryLookup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_combo && event->type() == QEvent::KeyPress && m_mode == TLookUpMode::lmTree) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // In tree mode Delete and Backspace clear the value; the key press still reaches the combo
        // afterwards.
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
            SetKeyValue(QVariant());
    }
    return QWidget::eventFilter(watched, event);
}
