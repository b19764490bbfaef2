#pragma once
class TFormMain;
class TFormMainTemplate;

// What the home catalogue adds to the main window beyond its journals and dictionaries:
// the overdue list ("Должники") with its count in the status bar.
void InstallHomeMainExtras(TFormMain *main);

// Re-reads every journal open in the main window (after rows changed behind their backs).
void RefreshOpenJournals(TFormMainTemplate *main);
