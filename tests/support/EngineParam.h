#pragma once

#include "TestServer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vigilo::test {

// The engines a parameterised suite runs on: INSTANTIATE_TEST_SUITE_P(Engines,
// Suite, kBothEngines, engineName).
inline const auto kBothEngines = ::testing::Values(Engine::Files, Engine::Server);

inline void PrintTo(Engine engine, std::ostream* out)
{
    *out << (engine == Engine::Files ? "files" : "server");
}

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Files ? "Files" : "Server";
}

} // namespace vigilo::test

// In SetUp of a suite on both engines: without the test cluster a server case
// skips, unless CTest (whose fixture starts the cluster) runs it.
#define VIGILO_SKIP_WITHOUT_SERVER(installation)                                                  \
    do {                                                                                          \
        if ((installation).serverMissing()) {                                                     \
            if (::vigilo::test::serverRequired())                                                 \
                FAIL() << "no PostgreSQL test cluster answers (tests/support/pg-cluster)";        \
            GTEST_SKIP() << "no PostgreSQL test cluster (start one with tests/support/pg-cluster " \
                            "start build/pg, or run through ctest)";                              \
        }                                                                                         \
    } while (false)
