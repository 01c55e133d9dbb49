#pragma once

#include "TestServer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vigilo::test {

// The engines a parameterised suite runs on: INSTANTIATE_TEST_SUITE_P(Engines,
// Suite, kBothEngines, engineName).
inline const auto kBothEngines = ::testing::Values(Engine::Files, Engine::Server);
// For operations between the current environment and another one: both
// engines, and the current one's tables in another database than the others'.
inline const auto kEnginePairs = ::testing::Values(Engine::Files, Engine::Server, Engine::FilesToServer,
                                                   Engine::ServerToFiles, Engine::TwoServers);
// The suites of the program's modes run once more on the server through a
// workstation's role that holds only the rights the documentation gives it:
// INSTANTIATE_TEST_SUITE_P(Workstation, Suite, kWorkstation, engineName).
inline const auto kWorkstation = ::testing::Values(Engine::Workstation);

inline std::string engineWord(Engine engine)
{
    switch (engine) {
    case Engine::Files:
        return "Files";
    case Engine::Server:
        return "Server";
    case Engine::FilesToServer:
        return "FilesToServer";
    case Engine::ServerToFiles:
        return "ServerToFiles";
    case Engine::TwoServers:
        return "TwoServers";
    case Engine::Workstation:
        return "Workstation";
    }
    return "?";
}

inline void PrintTo(Engine engine, std::ostream* out)
{
    *out << engineWord(engine);
}

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return engineWord(info.param);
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
