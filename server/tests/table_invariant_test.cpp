// Every client's tables equal the server's truth after every step, with the client model as the
// test world's clients.
#include <gtest/gtest.h>

#include "server/tests/client_model.h"
#include "server/tests/table_scenarios.h"

namespace jov::server::testing {
namespace {

TEST(TableInvariant, ScriptedPathsWithTheClientModel) {
    runScripts<ModelClient>();
}

TEST(TableInvariant, RandomSequencesWithTheClientModel) {
    runRandomSequences<ModelClient>(40, 400);
}

}  // namespace
}  // namespace jov::server::testing
