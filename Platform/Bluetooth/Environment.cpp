#include "Platform/Bluetooth/Environment.h"

#include "Platform/Bluetooth/CentralManager.h"

namespace bluetooth {

namespace {

std::mutex& installedMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::shared_ptr<Environment>& installed() {
    static auto* environment = new std::shared_ptr<Environment>(std::make_shared<Environment>());
    return *environment;
}

} // namespace

std::shared_ptr<Environment> Environment::shared() {
    std::lock_guard lock(installedMutex());
    return installed();
}

void Environment::install(std::shared_ptr<Environment> environment) {
    std::lock_guard lock(installedMutex());
    installed() = environment ? std::move(environment) : std::make_shared<Environment>();
}

Environment::Scope::Scope() : environment_(std::make_shared<Environment>()), previous_(shared()) {
    install(environment_);
}

Environment::Scope::~Scope() { install(previous_); }

Environment::Environment() = default;

Environment::~Environment() = default;

ManagerState Environment::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void Environment::setState(ManagerState state) {
    {
        std::lock_guard lock(mutex_);
        if (state_ == state) return;
        state_ = state;
    }
    CentralManager::updateAll(state);
}

std::size_t Environment::powerAlertCount() const {
    std::lock_guard lock(mutex_);
    return powerAlertCount_;
}

void Environment::managerCreated(bool showPowerAlert) {
    std::lock_guard lock(mutex_);
    if (showPowerAlert && state_ == ManagerState::PoweredOff) ++powerAlertCount_;
}

} // namespace bluetooth
