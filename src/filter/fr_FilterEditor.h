#pragma once
#include "FilterCondition.h"

#include <QFrame>

class QCheckBox;
class QHBoxLayout;

// An editor of one column's condition: a panel whose controls are bound to a condition
// object. The condition text is always computed from the condition, so it never lags
// behind the controls.
class TFrameFilterEditor : public QFrame {
    Q_OBJECT
public:
    explicit TFrameFilterEditor(QWidget *parent = nullptr);

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    bool Prepared() const { return m_prepared; }
    void SetPrepared(bool prepared) { m_prepared = prepared; }

    virtual bool IsActive() const;
    virtual bool IsInverted() const;
    virtual QString GetSaveText() const;
    // Throws filter::FilterTextError for a damaged text; the controls then stay as they were.
    virtual void SetSaveText(const QString &text);
    virtual QString GetFilterText() const;
    QString GetFilterTextFor(const QString &fieldName);
    virtual void Prepare();
    virtual void Clear();

    // The condition behind the controls; null for the bare base.
    filter::FilterCondition *Condition() const { return m_condition; }

    // "Пустые" and "Инверсия"; null until a subclass adds the strip.
    QCheckBox *cbEmpty = nullptr;
    QCheckBox *cbInverse = nullptr;

signals:
    // After every change of the editor's state ("OnChange").
    void changed(TFrameFilterEditor *sender);

protected:
    // Subclasses point the base at their condition and build the controls.
    void bindCondition(filter::FilterCondition *condition);
    // The strip with "Пустые" and "Инверсия"; emptyFlag and invertedFlag are the condition's.
    QHBoxLayout *addCommonStrip(bool *emptyFlag, bool *invertedFlag);
    // Controls from the condition, without raising changes.
    virtual void showCondition();
    // A control changed: the condition follows it already; tell the owner.
    void notifyChange() { emit changed(this); }

private:
    QString m_fieldName;
    bool m_prepared = false;
    filter::FilterCondition *m_condition = nullptr;
    bool *m_emptyFlag = nullptr;
    bool *m_invertedFlag = nullptr;
};
