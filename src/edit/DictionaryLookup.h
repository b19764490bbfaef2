#pragma once
#include "EditSql.h"
#include "rights/RightConstraints.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QToolButton;
class TMetaColumn;

namespace db {
class Connection;
class Query;
} // namespace db

// The editor of a link column: a drop-down list of a dictionary's rows by their display text
// ("Name") that stores the chosen row's id. Its list statement is the base SQL plus the rights
// restriction, the master column's restriction, the current value (so that a value outside
// the restricted list still shows) and an ordering. The browse button (Alt+Enter) opens the
// dictionary browser registered with SetLookupBrowser.
class TDictionaryLookup : public QWidget {
    Q_OBJECT
public:
    explicit TDictionaryLookup(QWidget *parent = nullptr);
    ~TDictionaryLookup() override;

    bool Active() const { return m_active; }
    // Opens or closes the list; nothing happens without a base text or a connection.
    void SetActive(bool flag);

    QVariant KeyValue() const; // the chosen id, or Null (always Null while inactive)
    // Lists the value's row even when the restrictions leave it out, then chooses it; raises
    // OnChange.
    void SetKeyValue(const QVariant &value);

    TLookUpMode LookUpMode() const { return m_mode; }
    void SetLookUpMode(TLookUpMode mode);

    // The browse button (edit button 0); hidden until the owner shows it.
    QToolButton *BrowseButton() const { return m_browse; }
    QComboBox *Combo() const { return m_combo; }
    // Runs the browse button's action (also Alt+Enter while the button is visible).
    void Browse();

    db::Connection *Connection = nullptr; // ConnectInfo.Connection when none at activation
    QStringList SQL;
    TSortMode SortMode = TSortMode::smNone;
    QString SortField;
    QString LocalName;
    QString RightName;
    qint32 ConstraintColumnID = -1;
    qint32 ConstraintValue = -1;
    bool Empty = false;
    bool OnlyChlildren = false;
    std::function<void(TDictionaryLookup *, QString &)> OnGetSQL;
    // Raised whenever the value is set or chosen; the edit controller wires masters and
    // selectors through it.
    std::function<void(QWidget *)> OnChange;
    TMetaColumn *Column = nullptr; // the column edited, set by the controller (not owned)

    // State kept for the list: a value that must stay listed, and whether it was added.
    QVariant CurrentValue;
    bool ValueForced = false;
    TRightConstraints Constraints;

    // The list statement of the last activation.
    QString ListSQL() const { return m_listSql; }
    int RowCount() const;
    bool Lists(qint64 id) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Fill();
    void Reactivate();
    void Changed();

    QComboBox *m_combo;
    QToolButton *m_browse;
    std::unique_ptr<db::Query> m_query;
    QString m_listSql;
    QVariant m_key; // the chosen id; kept while the list closes and opens again
    TLookUpMode m_mode = TLookUpMode::lmList;
    bool m_active = false;
    bool m_filling = false;
};
