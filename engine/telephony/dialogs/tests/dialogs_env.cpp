// Every dialog test runs in the environment of DialogsEnv.
#include "dialogs_fixture.h"

namespace {

testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new DialogsEnv);

}  // namespace
