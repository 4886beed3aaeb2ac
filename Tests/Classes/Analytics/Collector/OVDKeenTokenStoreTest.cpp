#include "Classes/Analytics/Collector/OVDKeenTokenStore.h"
#include "Platform/Foundation/Data.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The files in `directory` that damaged token files were moved to.
std::vector<std::string> setAside(const testsupport::TemporaryDirectory& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        auto name = entry.path().filename().string();
        if (name.rfind("collector-tokens.unreadable-", 0) == 0) names.push_back(std::move(name));
    }
    return names;
}

// A file that is not a JSON object would lose every other token if it were
// written over: it is kept aside, and the error names where.
TEST(CollectorTokenStore, ADamagedFileIsSetAsideWithALoggedErrorInsteadOfWrittenOver) {
    const std::vector<std::string> damagedFiles = {
        R"({"https://collector/api/v1/tokens/exchangevenue-1": "Bearer secret-1", "https://coll)",
        R"(["Bearer secret-1"])"};
    for (const auto& damaged : damagedFiles) {
        SCOPED_TRACE(damaged);
        testsupport::LogCapture log;
        testsupport::TemporaryDirectory directory;
        const auto path = directory.file("collector-tokens.json");
        ASSERT_TRUE(foundation::Data::fromString(damaged).writeToFile(path, false));

        OVDKeenTokenStore store(path);
        EXPECT_EQ(store.valueForKey("https://collector/api/v1/tokens/exchangevenue-1"), std::nullopt);
        EXPECT_TRUE(store.setValue("Bearer secret-2", "venue-2"));
        EXPECT_EQ(store.valueForKey("venue-2"), "Bearer secret-2");

        const auto aside = setAside(directory);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(foundation::Data::contentsOfFile(directory.file(aside[0]))->toString(), damaged);
        EXPECT_EQ(log.countContaining(directory.file(aside[0])), 1u);
        EXPECT_EQ(log.countContaining("secret"), 0u);
    }
}

} // namespace
