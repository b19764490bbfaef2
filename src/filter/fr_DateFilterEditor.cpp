/*
 * Builds the period editor, a grid of quarter, month, day and interval rows, each bound to a
 * DateFilterCondition. Each handler edits the condition, then calls showCondition to redraw every
 * control from it under signal blockers, then calls notifyChange. The public constructor owns its
 * condition, binds it and adds the common strip. The protected one only builds the grid over a
 * condition it is given, leaving binding and layout to its caller. The month and quarter boxes are
 * read-only and change only through their arrows or the keys caught in eventFilter.
 */
#include "fr_DateFilterEditor.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

using Period = filter::DateFilterCondition::Period;

namespace {

// Minimum date of the boxes that may be empty. Their special value text shows it as a blank, and
// readDate turns it back into an invalid QDate.
const QDate noDate(1900, 1, 1);

QToolButton *arrow(QWidget *parent, Qt::ArrowType type, const char *name)
{
    auto button = new QToolButton(parent);
    button->setArrowType(type);
    button->setObjectName(QLatin1String(name));
    return button;
}

// With canBeEmpty the box's minimum is noDate, so the blank special value text stands for "no
// date".
QDateEdit *dateEdit(QWidget *parent, const char *name, bool canBeEmpty)
{
    auto edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    if (canBeEmpty) {
        edit->setMinimumDate(noDate);
        edit->setSpecialValueText(QStringLiteral(" "));
    }
    return edit;
}

} // namespace

// m_owned is declared before m_period, so it is built first and m_period can take its pointer.
TFrameDateFilterEditor::TFrameDateFilterEditor(QWidget *parent,
                                               filter::DateFilterCondition::Clock today)
    : TFrameFilterEditor(parent),
      m_owned(std::make_unique<filter::DateFilterCondition>(std::move(today))),
      m_period(m_owned.get())
{
    bindCondition(m_period);
    build();
    auto layout = new QVBoxLayout(this);
    layout->addLayout(m_grid);
    layout->addStretch();
    layout->addLayout(addCommonStrip(&m_period->Empty, &m_period->Inverted));
    // Fills the controls from the new condition; the blockers inside keep this from emitting
    // changed.
    showCondition();
}

// This constructor does not bind the condition, add the common strip or set a layout; the grid is
// reached only through periodGrid.
TFrameDateFilterEditor::TFrameDateFilterEditor(filter::DateFilterCondition *period, QWidget *parent)
    : TFrameFilterEditor(parent), m_period(period)
{
    build();
}

void TFrameDateFilterEditor::build()
{
    // The grid has no parent until some layout adopts it, as the public constructor does.
    m_grid = new QGridLayout;
    rbQuarter = new QRadioButton(QStringLiteral("Квартал:"), this);
    rbQuarter->setObjectName(QStringLiteral("rbQuarter"));
    edQuarter = new QLineEdit(this);
    edQuarter->setObjectName(QStringLiteral("edQuarter"));
    edQuarter->setReadOnly(true);
    btnQuarterUp = arrow(this, Qt::UpArrow, "btnQuarterUp");
    btnQuarterDown = arrow(this, Qt::DownArrow, "btnQuarterDown");
    cbQuarterCurrent = new QCheckBox(QStringLiteral("Текущий"), this);
    cbQuarterCurrent->setObjectName(QStringLiteral("cbQuarterCurrent"));

    rbMonth = new QRadioButton(QStringLiteral("Месяц:"), this);
    rbMonth->setObjectName(QStringLiteral("rbMonth"));
    edMonth = new QLineEdit(this);
    edMonth->setObjectName(QStringLiteral("edMonth"));
    edMonth->setReadOnly(true);
    btnMonthUp = arrow(this, Qt::UpArrow, "btnMonthUp");
    btnMonthDown = arrow(this, Qt::DownArrow, "btnMonthDown");
    cbMonthCurrent = new QCheckBox(QStringLiteral("Текущий"), this);
    cbMonthCurrent->setObjectName(QStringLiteral("cbMonthCurrent"));

    rbDay = new QRadioButton(QStringLiteral("День:"), this);
    rbDay->setObjectName(QStringLiteral("rbDay"));
    edDay = dateEdit(this, "edDay", false);
    cbDayCurrent = new QCheckBox(QStringLiteral("Текущий"), this);
    cbDayCurrent->setObjectName(QStringLiteral("cbDayCurrent"));

    rbInterval = new QRadioButton(QStringLiteral("Интервал:"), this);
    rbInterval->setObjectName(QStringLiteral("rbInterval"));
    edBegin = dateEdit(this, "edBegin", true);
    edEnd = dateEdit(this, "edEnd", true);

    m_grid->addWidget(rbQuarter, 0, 0);
    m_grid->addWidget(edQuarter, 0, 1);
    m_grid->addWidget(btnQuarterUp, 0, 2);
    m_grid->addWidget(btnQuarterDown, 0, 3);
    m_grid->addWidget(cbQuarterCurrent, 0, 4);
    m_grid->addWidget(rbMonth, 1, 0);
    m_grid->addWidget(edMonth, 1, 1);
    m_grid->addWidget(btnMonthUp, 1, 2);
    m_grid->addWidget(btnMonthDown, 1, 3);
    m_grid->addWidget(cbMonthCurrent, 1, 4);
    m_grid->addWidget(rbDay, 2, 0);
    // The day box spans columns 1 to 3, level with the caption and arrow columns of the rows
    // above.
    m_grid->addWidget(edDay, 2, 1, 1, 3);
    m_grid->addWidget(cbDayCurrent, 2, 4);
    m_grid->addWidget(rbInterval, 3, 0);
    m_grid->addWidget(edBegin, 3, 1);
    // edEnd spans columns 2 to 4, beside edBegin in column 1.
    m_grid->addWidget(edEnd, 3, 2, 1, 3);

    // The boxes are read-only, so their keys are caught in eventFilter and turned into steps.
    edQuarter->installEventFilter(this);
    edMonth->installEventFilter(this);
    fitCaptionWidths();

    connect(btnMonthUp, &QToolButton::clicked, this, [this] { stepMonth(1); });
    connect(btnMonthDown, &QToolButton::clicked, this, [this] { stepMonth(-1); });
    connect(btnQuarterUp, &QToolButton::clicked, this, [this] { stepQuarter(1); });
    connect(btnQuarterDown, &QToolButton::clicked, this, [this] { stepQuarter(-1); });
    // clicked fires only on user action, so setChecked in showCondition cannot trigger these
    // handlers.
    connect(cbQuarterCurrent, &QCheckBox::clicked, this,
            [this](bool on) { setCurrent(Period::Quarter, on); });
    connect(cbMonthCurrent, &QCheckBox::clicked, this,
            [this](bool on) { setCurrent(Period::Month, on); });
    connect(cbDayCurrent, &QCheckBox::clicked, this,
            [this](bool on) { setCurrent(Period::Day, on); });
    connect(rbQuarter, &QRadioButton::clicked, this, [this] { select(Period::Quarter); });
    connect(rbMonth, &QRadioButton::clicked, this, [this] { select(Period::Month); });
    connect(rbDay, &QRadioButton::clicked, this, [this] { select(Period::Day); });
    connect(rbInterval, &QRadioButton::clicked, this, [this] { select(Period::Interval); });
    // dateChanged also fires on setDate, which is why showCondition blocks the date boxes. Editing
    // a date selects its own period as well.
    connect(edDay, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        m_period->DayDate = date;
        select(Period::Day);
    });
    connect(edBegin, &QDateEdit::dateChanged, this, [this] {
        // The blank sentinel becomes an invalid date, an open side of the interval.
        m_period->IntervalBegin = readDate(edBegin);
        select(Period::Interval);
    });
    connect(edEnd, &QDateEdit::dateChanged, this, [this] {
        m_period->IntervalEnd = readDate(edEnd);
        select(Period::Interval);
    });
}

// Sets both MonthStart and QuarterStart to the first day of each month of one sample year and
// keeps the widest caption of each kind.
void TFrameDateFilterEditor::fitCaptionWidths()
{
    int month = 0;
    int quarter = 0;
    const QFontMetrics metrics = edMonth->fontMetrics();
    filter::DateFilterCondition probe;
    for (int m = 1; m <= 12; ++m) {
        probe.MonthStart = QDate(2000, m, 1);
        probe.QuarterStart = probe.MonthStart;
        month = qMax(month, metrics.horizontalAdvance(probe.MonthCaption()));
        quarter = qMax(quarter, metrics.horizontalAdvance(probe.QuarterCaption()));
    }
    // The line edit's frame and its inner margins on both sides, and room for the cursor.
    const int frame = 2 * edMonth->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
    // For example, a frame width of 1 pixel adds 2 × 1 + 8 = 10 pixels to the widest caption.
    edMonth->setMinimumWidth(month + frame);
    edQuarter->setMinimumWidth(quarter + frame);
}

void TFrameDateFilterEditor::changeEvent(QEvent *event)
{
    TFrameFilterEditor::changeEvent(event);
    // The widths depend on the font and the style, so they are measured again whenever either
    // changes.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitCaptionWidths();
}

QDate TFrameDateFilterEditor::readDate(const QDateEdit *edit)
{
    return edit->date() == noDate ? QDate() : edit->date();
}

void TFrameDateFilterEditor::showDate(QDateEdit *edit, const QDate &date)
{
    // An invalid date is shown as the blank sentinel.
    edit->setDate(date.isValid() ? date : noDate);
}

void TFrameDateFilterEditor::stepMonth(int months)
{
    // The controls are redrawn and a change is raised only when StepMonth reports that it moved.
    if (m_period->StepMonth(months)) {
        showCondition();
        // Focus goes back to the caption box, so Up and Down keep stepping through eventFilter.
        edMonth->setFocus();
        notifyChange();
    }
}

void TFrameDateFilterEditor::stepQuarter(int quarters)
{
    if (m_period->StepQuarter(quarters)) {
        showCondition();
        edQuarter->setFocus();
        notifyChange();
    }
}

void TFrameDateFilterEditor::setCurrent(Period period, bool on)
{
    m_period->SetCurrent(period, on);
    showCondition();
    notifyChange();
}

void TFrameDateFilterEditor::select(Period period)
{
    m_period->Selected = period;
    showCondition();
    notifyChange();
}

bool TFrameDateFilterEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Up and Down step by one. PageUp and PageDown step by a year: 12 months or 4 quarters. A
    // handled key is consumed; any other event goes to the base.
    if (event->type() == QEvent::KeyPress && (watched == edMonth || watched == edQuarter)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        int step = 0;
        if (key == Qt::Key_Up)
            step = 1;
        else if (key == Qt::Key_Down)
            step = -1;
        else if (key == Qt::Key_PageUp)
            step = watched == edMonth ? 12 : 4;
        else if (key == Qt::Key_PageDown)
            step = watched == edMonth ? -12 : -4;
        if (step != 0) {
            if (watched == edMonth)
                stepMonth(step);
            else
                stepQuarter(step);
            return true;
        }
    }
    return TFrameFilterEditor::eventFilter(watched, event);
}

void TFrameDateFilterEditor::showCondition()
{
    TFrameFilterEditor::showCondition();
    const filter::DateFilterCondition &p = *m_period;
    // These controls have signals connected to handlers that call select or setCurrent. They are
    // blocked for the whole redraw so that no handler runs and no change is emitted.
    const QList<QObject *> all{rbQuarter,      rbMonth,      rbDay, rbInterval, cbQuarterCurrent,
                               cbMonthCurrent, cbDayCurrent, edDay, edBegin,    edEnd};
    // QSignalBlocker is movable, so a vector can hold every block until the method returns.
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(size_t(all.size()));
    for (QObject *object : all)
        blockers.emplace_back(object);
    edQuarter->setText(p.QuarterCaption());
    edMonth->setText(p.MonthCaption());
    showDate(edDay, p.DayDate);
    showDate(edBegin, p.IntervalBegin);
    showDate(edEnd, p.IntervalEnd);
    cbQuarterCurrent->setChecked(p.CurrentQuarter);
    cbMonthCurrent->setChecked(p.CurrentMonth);
    cbDayCurrent->setChecked(p.CurrentDay);
    // While a period is set to current, its caption box and arrows are disabled.
    for (QWidget *w : {static_cast<QWidget *>(edQuarter), static_cast<QWidget *>(btnQuarterUp),
                       static_cast<QWidget *>(btnQuarterDown)})
        w->setEnabled(!p.CurrentQuarter);
    for (QWidget *w : {static_cast<QWidget *>(edMonth), static_cast<QWidget *>(btnMonthUp),
                       static_cast<QWidget *>(btnMonthDown)})
        w->setEnabled(!p.CurrentMonth);
    edDay->setEnabled(!p.CurrentDay);
    // Exactly one radio button ends up checked, the one matching Selected.
    rbQuarter->setChecked(p.Selected == Period::Quarter);
    rbMonth->setChecked(p.Selected == Period::Month);
    rbDay->setChecked(p.Selected == Period::Day);
    rbInterval->setChecked(p.Selected == Period::Interval);
}
