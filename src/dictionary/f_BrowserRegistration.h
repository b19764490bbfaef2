#pragma once

// Plugs the dictionary browsers into the main window's "Справочники" actions and into the
// browse button of dictionary lookups. Called once before the main window is created.
void RegisterDictionaryBrowsers();
