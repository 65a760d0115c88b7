#pragma once
// Shared by the module tests: each test in its own directory, entered as the current directory
// (module transcripts land there, and a death test's child makes its own inside it), with the
// program's string table.
#include "resources/OstracalStrings.h"
#include "tests/support/TempDir.h"

namespace moduletest {

class TempDirTest : public testsupport::TestDirectoryTest {
protected:
    void SetUp() override {
        ostra::OstracalStrings::Register();
        TestDirectoryTest::SetUp();
    }
};

}  // namespace moduletest
