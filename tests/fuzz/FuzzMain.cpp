// The libFuzzer driver of one target; LUMBREL_FUZZ_TARGET names it (see FuzzEntries.cpp).
#include "FuzzEntries.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {
fuzz::Entry entry = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    entry = fuzz::findEntry(LUMBREL_FUZZ_TARGET);
    if (!entry) {
        std::fprintf(stderr, "no fuzz target named %s\n", LUMBREL_FUZZ_TARGET);
        std::abort();
    }
    // The stored-string cipher reads the settings store: never the user's own. Removed when
    // the run ends by itself.
    static QTemporaryDir settings;
    if (!settings.isValid())
        std::abort();
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return entry(data, size);
}
