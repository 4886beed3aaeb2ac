#include "Platform/Bluetooth/CentralManager.h"
#include "Platform/Bluetooth/Environment.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bluetooth;
using foundation::RunLoop;

namespace {

class StateRecorder : public CentralManagerDelegate {
public:
    std::vector<ManagerState> states;
    bool onMain = true;
    void centralManagerDidUpdateState(CentralManager& central) override {
        onMain = onMain && RunLoop::isMainThread();
        states.push_back(central.state());
    }
};

class CentralManagerTest : public ::testing::Test {
protected:
    CentralManagerTest() { RunLoop::main().runPendingTasks(); }
    static void pump() { RunLoop::main().runPendingTasks(); }
    Environment::Scope environment;
};

TEST_F(CentralManagerTest, StateIsLearnedAfterCreationAndEveryChangeIsReportedOnTheMainQueue) {
    environment->setState(ManagerState::PoweredOff);
    auto recorder = std::make_shared<StateRecorder>();
    auto central = CentralManager::create(recorder);
    EXPECT_EQ(central->state(), ManagerState::Unknown);
    pump();
    EXPECT_EQ(central->state(), ManagerState::PoweredOff);

    for (auto state :
         {ManagerState::PoweredOn, ManagerState::PoweredOn, ManagerState::Unauthorized, ManagerState::Resetting}) {
        environment->setState(state);
    }
    pump();
    EXPECT_EQ(recorder->states, (std::vector<ManagerState>{ManagerState::PoweredOff, ManagerState::PoweredOn,
                                                           ManagerState::Unauthorized, ManagerState::Resetting}));
    EXPECT_TRUE(recorder->onMain);
    EXPECT_EQ(static_cast<int>(central->state()), 1);
}

TEST_F(CentralManagerTest, ThePowerAlertShowsOnlyWhenAskedForWhileBluetoothIsOff) {
    struct Case {
        ManagerState state;
        bool showPowerAlert;
        std::size_t alerts;
    };
    for (const auto& c : {Case{ManagerState::PoweredOff, true, 1}, Case{ManagerState::PoweredOff, false, 0},
                          Case{ManagerState::PoweredOn, true, 0}}) {
        Environment::Scope fresh;
        fresh->setState(c.state);
        auto central =
            CentralManager::create(std::make_shared<StateRecorder>(), nullptr, {.showPowerAlert = c.showPowerAlert});
        EXPECT_EQ(fresh->powerAlertCount(), c.alerts) << static_cast<int>(c.state) << c.showPowerAlert;
    }
    pump();
}

TEST_F(CentralManagerTest, ADeadDelegateOrManagerIsNotCalled) {
    auto recorder = std::make_shared<StateRecorder>();
    auto central = CentralManager::create(recorder);
    pump();
    auto second = std::make_shared<StateRecorder>();
    auto other = CentralManager::create(second);
    other.reset();
    recorder.reset();
    environment->setState(ManagerState::PoweredOff);
    pump();
    EXPECT_TRUE(second->states.empty());
    EXPECT_EQ(central->delegate(), nullptr);
    EXPECT_EQ(central->state(), ManagerState::PoweredOff) << "the state is kept without a delegate";
}

} // namespace
