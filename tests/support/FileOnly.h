#pragma once
// A test about the catalogue file itself (its pages, its copies, the embedded engine's
// locks and full-text tables) has nothing to check on the suites' server run: it is skipped
// there, saying why. Use it in a test function or init(), not in initTestCase: a class
// skipped as a whole leaves Qt Test skipping every class the executable runs after it.
#include "PgCluster.h"

#include <QTest>

#define LUMBREL_FILE_ONLY(reason)                                                                  \
    do {                                                                                           \
        if (testsupport::testEngineIsServer())                                                     \
            QSKIP("on the server: " reason);                                                       \
    } while (false)
