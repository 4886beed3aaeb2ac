// A host that exits while the kit's workers still finish its requests, read
// and draw its plans and look up the kit's resources ends cleanly, every
// time: nothing a worker reads is destroyed under it
// (Tests/Classes/MapSurface/ExitInFlight).

#include "Tests/Support/KitResources.h"
#include "Tests/Support/ShellCommand.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExitWithWorkInFlight, TheHostExitsCleanlyEveryTime) {
    testsupport::TemporaryDirectory container;
    // Freed memory is overwritten, so that a read of a destroyed static
    // does not find its old contents still there: MALLOC_PERTURB_ fills
    // what is freed, but only what reaches the allocator's bins. A block
    // kept in a thread's cache is left as it was but for its first 16
    // bytes, so the caches are turned off.
    const std::string command = "GLIBC_TUNABLES=glibc.malloc.tcache_count=0 MALLOC_PERTURB_=165 timeout 60 '" +
                                std::string(EXIT_WITH_WORK_IN_FLIGHT) + "' '" + container.path() + "' '" +
                                testsupport::kitResourcesPath() + "'";
    for (int run = 0; run < 10; ++run) {
        const auto result = testsupport::runShellCommand(command);
        ASSERT_EQ(result.status, 0) << "run " << run << " did not exit cleanly: " << result.output;
    }
}

} // namespace
