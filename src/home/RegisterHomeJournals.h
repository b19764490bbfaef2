#pragma once

// Puts the home catalogue's designed journal windows and the people window behind the main
// window's actions, in place of the generic browsers.
void RegisterHomeJournals();
