#pragma once
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QVariant>

// Editors of edit forms. A text editor is a plain QLineEdit and a check box a plain QCheckBox;
// numbers and dates have their own classes so that an empty value (Null) can be shown.

// A number: refuses anything but digits, one sign and one decimal separator ("." or ","),
// no separator for whole-number columns. An empty editor holds Null.
class TNumberEditor : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumberEditor(bool wholeNumbers = false, QWidget *parent = nullptr);
    bool WholeNumbers() const { return m_whole; }
    // Null for an empty text and for a text that is no number ("-").
    QVariant Value() const;
    void SetValue(const QVariant &value);
    // The text is empty or a complete number.
    bool HoldsNumber() const;

private:
    bool m_whole;
};

// A date and time: the zero date (1899-12-30 00:00) is the minimum and shows as blank, and
// stands for Null. A keystroke or paste that would make an impossible date (31.02) is refused
// instead of being corrected to another day.
class TDateTimeEditor : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TDateTimeEditor(QWidget *parent = nullptr);
    QVariant Value() const; // Null for the zero date
    void SetValue(const QVariant &value);
    // The text shown is blank or a real date in the display format.
    bool HoldsDate() const;
    QLineEdit *Line() const { return lineEdit(); }

protected:
    QValidator::State validate(QString &text, int &pos) const override;
};

// The value of any editor kind the controller understands, starting from Null: text editors
// give their text (Null when empty), number and date editors their value, a lookup its key
// value, a check box its state.
QVariant EditorValue(QWidget *editor);
// A lookup takes the value only while it is active; a check box is checked for a true value.
void SetEditorValue(QWidget *editor, const QVariant &value);

// What is wrong with the input of an editor bound to a column of localName whose field holds
// at most maxLength characters (0: no limit): a refusal message, or an empty text.
QString EditorInputProblem(QWidget *editor, const QString &localName, int maxLength);

// Editors that take typed input (the first one of a form gets the focus).
bool IsEditControl(const QWidget *widget);
