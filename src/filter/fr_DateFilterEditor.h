#pragma once
#include "DateFilterCondition.h"
#include "fr_FilterEditor.h"

#include <memory>

class QRadioButton;
class QLineEdit;
class QToolButton;
class QCheckBox;
class QDateEdit;
class QGridLayout;

// One period: a quarter, a month, a day (each stated or the current one) or an interval.
class TFrameDateFilterEditor : public TFrameFilterEditor {
    Q_OBJECT
public:
    explicit TFrameDateFilterEditor(QWidget *parent = nullptr,
                                    filter::DateFilterCondition::Clock today = {});

    filter::DateFilterCondition &DatePeriod() { return *m_period; }

    QRadioButton *rbQuarter = nullptr;
    QLineEdit *edQuarter = nullptr;
    QToolButton *btnQuarterUp = nullptr;
    QToolButton *btnQuarterDown = nullptr;
    QCheckBox *cbQuarterCurrent = nullptr;
    QRadioButton *rbMonth = nullptr;
    QLineEdit *edMonth = nullptr;
    QToolButton *btnMonthUp = nullptr;
    QToolButton *btnMonthDown = nullptr;
    QCheckBox *cbMonthCurrent = nullptr;
    QRadioButton *rbDay = nullptr;
    QDateEdit *edDay = nullptr;
    QCheckBox *cbDayCurrent = nullptr;
    QRadioButton *rbInterval = nullptr;
    QDateEdit *edBegin = nullptr; // shows nothing at its minimum date: an open side
    QDateEdit *edEnd = nullptr;

protected:
    // For the several-range editor: the period controls bound to a condition it owns.
    TFrameDateFilterEditor(filter::DateFilterCondition *period, QWidget *parent);
    void showCondition() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    QGridLayout *periodGrid() const { return m_grid; }

private:
    void build();
    // The month and quarter boxes never cut their longest caption in the current font.
    void fitCaptionWidths();
    void stepMonth(int months);
    void stepQuarter(int quarters);
    void setCurrent(filter::DateFilterCondition::Period period, bool on);
    void select(filter::DateFilterCondition::Period period);
    static QDate readDate(const QDateEdit *edit);
    static void showDate(QDateEdit *edit, const QDate &date);

    std::unique_ptr<filter::DateFilterCondition> m_owned;
    filter::DateFilterCondition *m_period = nullptr;
    QGridLayout *m_grid = nullptr;
};
