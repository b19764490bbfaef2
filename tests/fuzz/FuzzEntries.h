#pragma once
// The entry functions of the fuzz targets. The libFuzzer build (make fuzz) calls one of them
// per input; the regression test of `make test` feeds them the inputs that once failed.
// Besides not crashing, each checks what must hold of its parser's result and reports a
// breach through fail().
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

using Entry = int (*)(const std::uint8_t *data, std::size_t size);

struct Target {
    const char *name; // also the folder of its inputs under corpus-regressions/
    Entry entry;
};

// Every target, in the order make fuzz runs them.
const std::vector<Target> &targets();
Entry findEntry(const std::string &name);

// A breached expectation: aborts (a crash to libFuzzer) unless a handler is installed.
[[noreturn]] void fail(const std::string &what);
void setFailureHandler(std::function<void(const std::string &)> handler);

// TResultIDs::FromText, and AsText reading back to the same set.
int resultIdsFromText(const std::uint8_t *data, std::size_t size);
// The stored-string decipher: the raw block cipher and the connection-string check.
int storedStringDecipher(const std::uint8_t *data, std::size_t size);
// Every filter condition's read-back, and its write / read / write round trip.
int filterConditionReadBack(const std::uint8_t *data, std::size_t size);
// The tokenizer, the parameter scan, the comment stripper and the dialect translator.
int sqlText(const std::uint8_t *data, std::size_t size);
// The registered date functions on an in-memory database, and the day-number helpers.
int dateFunctions(const std::uint8_t *data, std::size_t size);
// The connection-string parser: the dialog and the driver read the same items, and any value
// written by SetParam reads back unchanged through both.
int connectionString(const std::uint8_t *data, std::size_t size);

} // namespace fuzz
