#pragma once
// Registration of test classes: an area's executable runs every class registered in it.
#include <QObject>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

using Factory = std::function<QObject *()>;
std::vector<std::pair<const char *, Factory>> &registry();

struct Registrar {
    Registrar(const char *name, Factory factory) { registry().emplace_back(name, std::move(factory)); }
};

} // namespace testsupport

#define LUMBREL_TEST(Class)                                                                        \
    static const testsupport::Registrar lumbrelRegistrar##Class(#Class, [] { return new Class; });
