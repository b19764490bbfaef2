#pragma once

// Until the designed journal windows come, the main window's journal actions open a
// register browser on the register of the same caption.
void RegisterDefaultJournals();
