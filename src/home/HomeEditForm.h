#pragma once
#include "edit/EditSql.h"
#include "edit/f_EditTemplate.h"

#include <QList>
#include <QPair>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TDateTimeEditor;
class TDictionaryLookup;

// The designed edit forms of the catalogue: labelled editors placed top-down on the first
// page, stretched with it.
class THomeEditForm : public TFormEditTemplate {
    Q_OBJECT
public:
    explicit THomeEditForm(const QString &caption, QWidget *parent = nullptr);
    // Where the editors start: right of the widest caption, never left of the designed place.
    int EditorLeft() const;

protected:
    QLineEdit *AddText(const QString &label, const QString &name);
    // Word wrap; Enter makes a new line.
    QPlainTextEdit *AddMemo(const QString &label, const QString &name, int height);
    // A lookup on the dictionary localName, which its browse button opens.
    TDictionaryLookup *AddLookup(const QString &label, const QString &name,
                                 const QString &localName, TSortMode sortMode);
    TDateTimeEditor *AddDate(const QString &label, const QString &name);
    void AddSeparator();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Place(const QString &label, QWidget *editor, int height);
    void Stretch();
    void Arrange();

    int m_top = 8;
    QList<QWidget *> m_stretched;
    QList<QPair<QLabel *, QWidget *>> m_captions; // each caption with its editor
};
