#pragma once

namespace db {
class Connection;
}

// Brings a catalogue made by an earlier Lumbrel up to the columns this one reads, so an
// existing Data.db keeps working after an update. Each step checks before it changes
// anything; a current catalogue is left untouched.
class CatalogueUpgrade {
public:
    // Returns the number of changes made. Throws DbError when a change fails. What cannot be
    // brought up to date without the user (items lent twice) is reported in a warning and
    // left as it is; the catalogue still opens.
    static int Apply(db::Connection &connection);
};
