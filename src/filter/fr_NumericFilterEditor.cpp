/*
 * Edits a numeric range condition through two line edits, one for the lower bound and one for the
 * upper bound. Each keystroke updates the condition through ReadEdit, where an empty or unreadable
 * text clears that bound. showCondition writes both bounds back through ShowValue with the edits'
 * signals blocked.
 */
#include "fr_NumericFilterEditor.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

TFrameNumericFilterEditor::TFrameNumericFilterEditor(QWidget *parent) : TFrameFilterEditor(parent)
{
    bindCondition(&m_condition);
    auto layout = new QVBoxLayout(this);
    auto form = new QFormLayout;
    // One validator serves both edits: an optional minus, digits, and at most four decimals after
    // "." or ",". "-12,5" passes and "1.23456" does not. Partial text such as "-" is accepted, and
    // ReadEdit reads it as no bound.
    const auto validator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?\\d*([.,]\\d{0,4})?$")), this);
    edLower = new QLineEdit(this);
    edLower->setObjectName(QStringLiteral("edLower"));
    edLower->setValidator(validator);
    edUpper = new QLineEdit(this);
    edUpper->setObjectName(QStringLiteral("edUpper"));
    edUpper->setValidator(validator);
    form->addRow(QStringLiteral("Больше или равно:"), edLower);
    form->addRow(QStringLiteral("Меньше или равно:"), edUpper);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(addCommonStrip(&m_condition.Empty, &m_condition.Inverted));
    connect(edLower, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_condition.Lower = ReadEdit(text);
        notifyChange();
    });
    connect(edUpper, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_condition.Upper = ReadEdit(text);
        notifyChange();
    });
}

std::optional<double> TFrameNumericFilterEditor::ReadEdit(const QString &text)
{
    QString plain = text.trimmed();
    plain.replace(QLocale().decimalPoint(), QStringLiteral("."));
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString TFrameNumericFilterEditor::ShowValue(const std::optional<double> &value)
{
    if (!value)
        return {};
    // Four decimals match the validator. Trailing zeros and a bare point are then dropped: 2.5
    // gives "2.5000" and then "2.5", while 3 gives "3.0000" and then "3".
    QString text = QString::number(*value, 'f', 4);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0'))))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

void TFrameNumericFilterEditor::showCondition()
{
    TFrameFilterEditor::showCondition();
    // Blocked so writing the text does not run the textChanged handlers and read the values back
    // into the condition.
    const QSignalBlocker blockLower(edLower);
    const QSignalBlocker blockUpper(edUpper);
    edLower->setText(ShowValue(m_condition.Lower));
    edUpper->setText(ShowValue(m_condition.Upper));
}
