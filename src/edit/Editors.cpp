/*
 * Reads, writes and checks the values of form editors, with Null as the common empty value.
 * TNumberEditor and TDateTimeEditor convert between their shown text and a QVariant. EditorValue,
 * SetEditorValue and EditorInputProblem dispatch on the editor's class with qobject_cast, testing
 * the own classes before their Qt bases, since a TNumberEditor is also a QLineEdit and a
 * TDateTimeEditor a QDateTimeEdit. The data layer's zero date marks an empty date both in the own
 * date editor and in a plain QDateTimeEdit. EditorInputProblem reports one problem at a time: a
 * bad number or date, a NUL character, or a text over the column's length.
 */
#include "Editors.h"

#include "DictionaryLookup.h"
#include "EditSql.h"
#include "platform/db/JetDate.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTextEdit>

namespace {

// A comma separator becomes a point because QString's number parsing reads only the point, so "
// 1,5 " gives "1.5".
QString normalisedNumber(QString text)
{
    return text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
}

// Seconds are shown so that saving a form never drops them from a stored moment.
QString dateFormat()
{
    return db::shortDateFormat() + QLatin1Char(' ') + db::shortTimeFormat();
}

} // namespace

TNumberEditor::TNumberEditor(bool wholeNumbers, QWidget *parent)
    : QLineEdit(parent), m_whole(wholeNumbers)
{
    // The validator matches the whole text and allows empty and partial input such as "-", which
    // is Acceptable here but gives Null from Value.
    const QString pattern =
        wholeNumbers ? QStringLiteral("-?\\d*") : QStringLiteral("-?\\d*([.,]\\d*)?");
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
}

QVariant TNumberEditor::Value() const
{
    const QString text = normalisedNumber(this->text());
    if (text.isEmpty())
        return {};
    bool ok = false;
    // A whole number beyond the qlonglong range fails toLongLong, so the value is Null and
    // HoldsNumber reports the text as no number.
    if (m_whole) {
        const qlonglong value = text.toLongLong(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    const double value = text.toDouble(&ok);
    return ok ? QVariant(value) : QVariant();
}

void TNumberEditor::SetValue(const QVariant &value)
{
    // An invalid QVariant and a null one both clear the text, which Value reads back as Null.
    if (!value.isValid() || value.isNull())
        setText(QString());
    else if (m_whole)
        setText(QString::number(value.toLongLong()));
    else
        setText(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
}

bool TNumberEditor::HoldsNumber() const
{
    // Empty text is a valid Null; any other text must parse, so "-" fails.
    return text().trimmed().isEmpty() || Value().isValid();
}

TDateTimeEditor::TDateTimeEditor(QWidget *parent) : QDateTimeEdit(parent)
{
    setDisplayFormat(dateFormat());
    setMinimumDateTime(db::zeroDate());
    // The special value text is shown at the minimum, which is the zero date, so the zero date
    // shows as a blank space.
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    setDateTime(db::zeroDate());
}

QVariant TDateTimeEditor::Value() const
{
    if (dateTime() == db::zeroDate())
        return {};
    return dateTime();
}

void TDateTimeEditor::SetValue(const QVariant &value)
{
    const QDateTime moment = value.toDateTime();
    // A null or unconvertible value becomes the zero date, which Value turns back into Null.
    setDateTime(value.isNull() || !moment.isValid() ? db::zeroDate() : moment);
}

bool TDateTimeEditor::HoldsDate() const
{
    const QString shown = text();
    if (shown.trimmed().isEmpty())
        return true;
    // The blank special text trims to empty and passes above; any other text must parse in the
    // display format.
    return QDateTime::fromString(shown, displayFormat()).isValid();
}

QValidator::State TDateTimeEditor::validate(QString &text, int &pos) const
{
    // Every digit typed: a calendar day that does not exist is refused outright.
    static const QRegularExpression complete(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4}"));
    // The first ten characters are parsed as a date once day, month and year are complete, so
    // "31.02.2024" gives an invalid QDate and the input is refused.
    if (complete.match(text).hasMatch() &&
        !QDate::fromString(text.left(10), db::shortDateFormat()).isValid())
        return QValidator::Invalid;
    return QDateTimeEdit::validate(text, pos);
}

QVariant EditorValue(QWidget *editor)
{
    // The own editor classes come before QLineEdit and QDateTimeEdit, which they derive from;
    // otherwise their Null handling would be skipped.
    if (auto *lookup = qobject_cast<TDictionaryLookup *>(editor))
        return lookup->KeyValue();
    if (auto *number = qobject_cast<TNumberEditor *>(editor))
        return number->Value();
    if (auto *date = qobject_cast<TDateTimeEditor *>(editor))
        return date->Value();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text().isEmpty() ? QVariant() : QVariant(line->text());
    if (auto *box = qobject_cast<QCheckBox *>(editor))
        return QVariant(box->isChecked());
    if (auto *date = qobject_cast<QDateTimeEdit *>(editor))
        return date->dateTime() == db::zeroDate() ? QVariant() : QVariant(date->dateTime());
    // Spin boxes always give a number, never Null.
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
        return spin->value();
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        return spin->value();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
        return memo->toPlainText().isEmpty() ? QVariant() : QVariant(memo->toPlainText());
    return {};
}

void SetEditorValue(QWidget *editor, const QVariant &value)
{
    const bool null = !value.isValid() || value.isNull();
    if (auto *lookup = qobject_cast<TDictionaryLookup *>(editor)) {
        // An inactive lookup ignores the value and keeps its current key.
        if (lookup->Active())
            lookup->SetKeyValue(value);
    } else if (auto *number = qobject_cast<TNumberEditor *>(editor)) {
        number->SetValue(value);
    } else if (auto *date = qobject_cast<TDateTimeEditor *>(editor)) {
        date->SetValue(value);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(null ? QString() : value.toString());
    } else if (auto *box = qobject_cast<QCheckBox *>(editor)) {
        // Null or false leaves the box unchecked.
        box->setChecked(!null && value.toBool());
    } else if (auto *date = qobject_cast<QDateTimeEdit *>(editor)) {
        date->setDateTime(null ? db::zeroDate() : value.toDateTime());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        // Spin boxes cannot show Null, so Null becomes 0.
        spin->setValue(null ? 0.0 : value.toDouble());
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setValue(null ? 0 : value.toInt());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        memo->setPlainText(null ? QString() : value.toString());
    }
}

QString EditorInputProblem(QWidget *editor, const QString &localName, int maxLength)
{
    // Number and date editors get only their format check, not the NUL and length checks below.
    if (auto *number = qobject_cast<TNumberEditor *>(editor))
        return number->HoldsNumber() ? QString() : NotANumberMessage(localName);
    if (auto *date = qobject_cast<TDateTimeEditor *>(editor))
        return date->HoldsDate() ? QString() : BadDateMessage(localName);
    // Editors other than line and plain-text editors leave the text empty, so they pass.
    QString text;
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        text = line->text();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
        text = memo->toPlainText();
    if (text.contains(QChar(u'\0')))
        return NulCharacterMessage(localName);
    // With maxLength 10 and 12 characters typed the message is TooLongMessage(localName, 10, 12);
    // maxLength 0 skips the check.
    if (maxLength > 0 && text.size() > maxLength)
        return TooLongMessage(localName, maxLength, int(text.size()));
    return {};
}

bool IsEditControl(const QWidget *widget)
{
    // QAbstractSpinBox also covers QDateTimeEdit and so the date editor.
    return qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QComboBox *>(widget) || qobject_cast<const QCheckBox *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}
