#pragma once
#include <QString>

// The calculator the browsers start: a command line kept in the settings as the text value
// "Calculator" under \Software\Veltar.
QString CalculatorCommand();

// Starts the calculator command detached, its program and arguments split as a command line
// and never handed to a shell; a command that does not start is reported in a warning.
bool StartCalculator();
