#include "Platform/Motion/Environment.h"

#include "Platform/Motion/MotionManager.h"

namespace motion {

namespace {

std::mutex& installedMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::shared_ptr<Environment>& installed() {
    // Never destroyed: alarm threads may reach it during exit.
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

bool Environment::isDeviceMotionAvailable() const {
    std::lock_guard lock(mutex_);
    return available_;
}

void Environment::setDeviceMotionAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

std::optional<DeviceMotion> Environment::deviceMotion() const {
    std::lock_guard lock(mutex_);
    return reading_;
}

void Environment::setDeviceMotion(const DeviceMotion& reading) {
    std::lock_guard lock(mutex_);
    reading_ = reading;
}

void Environment::failDeviceMotion(ErrorCode code) { MotionManager::deliverError(makeError(code)); }

void Environment::record(Request request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
}

std::vector<Environment::Request> Environment::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void Environment::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

std::size_t Environment::activeManagerCount() const { return MotionManager::activeCount(); }

} // namespace motion
