// Runs only the tests defined in the source files named by --sources=a,b,...
// (paths from the source root): the module's test program holds them all,
// and each CTest entry runs its own. A --gtest_filter given as well narrows
// the choice further. Call after testing::InitGoogleTest; false when the
// sources hold no test to run (reported on stderr).
#pragma once

bool qel_select_tests(int* argc, char** argv);
