/*
 * Keeps the registered test classes in a function-local static, so registrars in any file can use
 * it before main.
 */
#include "TestRunner.h"

namespace testsupport {

std::vector<std::pair<const char *, Factory>> &registry()
{
    static std::vector<std::pair<const char *, Factory>> classes;
    return classes;
}

} // namespace testsupport
