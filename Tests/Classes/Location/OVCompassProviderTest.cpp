#include "Classes/Location/OVCompassProvider.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"

#include <gtest/gtest.h>

#include <vector>

using foundation::RunLoop;

namespace {

struct HeadingRecorder : OVCompassProviderDelegate {
    std::vector<std::pair<OVCompassProvider*, location::HeadingPtr>> headings;
    void compassProvider(OVCompassProvider& provider, const location::HeadingPtr& heading) override {
        headings.emplace_back(&provider, heading);
    }
};

class CompassProviderTest : public ::testing::Test {
protected:
    CompassProviderTest() { pump(); }
    static void pump() { RunLoop::main().runPendingTasks(); }
    void deliver(double trueHeading) {
        const auto now = foundation::Date::now();
        // The magnetic heading is set 2 degrees below the true one, so 91.5 comes with 89.5 and
        // swapped values would show.
        device->deliverHeading(std::make_shared<location::Heading>(trueHeading - 2, trueHeading, 5, now));
        pump();
    }

    foundation::ManualClock::Scope time;
    location::Environment::Scope device;
    std::shared_ptr<HeadingRecorder> delegate = std::make_shared<HeadingRecorder>();
};

TEST_F(CompassProviderTest, RunsHeadingUpdatesForItsWholeLifeAndPassesThemOn) {
    auto provider = OVCompassProvider::create();
    provider->setDelegate(delegate);
    EXPECT_EQ(device->headingUpdaterCount(), 1u);
    EXPECT_EQ(provider->heading(), nullptr);

    deliver(90);
    deliver(91.5);
    ASSERT_EQ(delegate->headings.size(), 2u);
    EXPECT_EQ(delegate->headings[0].first, provider.get());
    EXPECT_EQ(delegate->headings[1].second->trueHeading(), 91.5);
    EXPECT_EQ(delegate->headings[1].second->magneticHeading(), 89.5);
    EXPECT_EQ(provider->heading(), delegate->headings[1].second);

    provider.reset();
    EXPECT_EQ(device->headingUpdaterCount(), 0u);
    const auto requests = device->requests();
    std::vector<location::Environment::RequestKind> kinds;
    for (const auto& request : requests) kinds.push_back(request.kind);
    EXPECT_EQ(kinds, (std::vector{location::Environment::RequestKind::StartUpdatingHeading,
                                  location::Environment::RequestKind::StopUpdatingHeading}));
    deliver(180);
    EXPECT_EQ(delegate->headings.size(), 2u);
}

TEST_F(CompassProviderTest, WithoutADelegateOrACompassNothingArrives) {
    const auto provider = OVCompassProvider::create();
    deliver(10);
    EXPECT_EQ(provider->heading()->trueHeading(), 10); // kept, told to nobody

    provider->setDelegate(delegate);
    // The delegate is set by now, so its empty list comes from the unavailable compass and not
    // from a missing listener.
    device->setHeadingAvailable(false);
    EXPECT_FALSE(OVCompassProvider::headingAvailable());
    deliver(20);
    EXPECT_TRUE(delegate->headings.empty());
    device->setHeadingAvailable(true);
    EXPECT_TRUE(OVCompassProvider::headingAvailable());
}

} // namespace
