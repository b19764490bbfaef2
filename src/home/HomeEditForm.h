#pragma once
#include "edit/EditSql.h"
#include "edit/f_EditTemplate.h"

#include <QList>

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

private:
    void Place(const QString &label, QWidget *editor, int height);
    void Stretch();

    int m_top = 8;
    QList<QWidget *> m_stretched;
};
