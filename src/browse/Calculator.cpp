/*
 * Reads the calculator's command line from a text value in the settings. If the key does not open,
 * the value is missing, or reading it throws a RegistryError, a default command is used instead.
 * StartCalculator splits that line into a program and its arguments, starts it detached, and shows
 * a warning when the line is empty or the start fails.
 */
#include "Calculator.h"

#include "platform/messages/Messages.h"
#include "platform/settings/RegistryStore.h"

#include <QProcess>
#include <QStringList>

namespace {
const QString kKey = QStringLiteral("\\Software\\Veltar");
const QString kValue = QStringLiteral("Calculator");
const QString kDefault = QStringLiteral("gnome-calculator");
} // namespace

QString CalculatorCommand()
{
    RegistryStore store;
    if (store.openKeyReadOnly(kKey) && store.valueExists(kValue)) {
        try {
            return store.readString(kValue);
        } catch (const RegistryError &) {
            // A value of another type counts as unset.
        }
    }
    return kDefault;
}

bool StartCalculator()
{
    const QString command = CalculatorCommand();
    // Quoting is honoured: the line "my calc" -x gives the program my calc and the single argument
    // -x. An empty or blank value yields no words, which leads to the warning below.
    QStringList arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty()) {
        ShowWarning(QStringLiteral("Не задана команда калькулятора (параметр \"Calculator\" "
                                   "в \\Software\\Veltar)."));
        return false;
    }
    const QString program = arguments.takeFirst();
    // startDetached returns false when the program cannot be started; a started calculator is
    // never waited on.
    if (!QProcess::startDetached(program, arguments)) {
        ShowWarning(QStringLiteral("Не удалось запустить калькулятор: ") + command);
        return false;
    }
    return true;
}
