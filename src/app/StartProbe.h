#pragma once

class QApplication;

// Start-up timing for the start benchmark, switched on by LUMBREL_START_PROBE in the
// environment: prints the monotonic time of the first paint of a journal grid that shows
// rows, then, once the start's work is done, the statement the books journal opened, and
// ends the program. Without the variable it does nothing.
void InstallStartProbe(QApplication &app);
