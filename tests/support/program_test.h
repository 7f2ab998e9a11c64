// The set-up every end-to-end test of the real program shares: libzeph32.so
// registered as the interface in private settings roots, a boxsim child
// started on request, artifacts kept in the build's test folder and the
// checks of a run that should have ended cleanly.
#ifndef QUENTA_TESTS_SUPPORT_PROGRAM_TEST_H
#define QUENTA_TESTS_SUPPORT_PROGRAM_TEST_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/e2e_harness.h"
#include "tests/support/quenta_run.h"

namespace e2e {

// The path of an artifact in the build's test folder; what an earlier run
// left there is removed first.
std::string ArtifactPath(const std::string& name);

// No problem at the end (see EndProblems) and no toolkit message at all.
void ExpectCleanEnd(const QuentaRun& run);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Starts the box; a failure ends the test.
    void StartBox(const std::vector<std::string>& args = {}, bool socket = false);
    static std::string Artifact(const std::string& name) { return ArtifactPath(name); }

    CBoxProcess box_;
};

}  // namespace e2e

#endif
