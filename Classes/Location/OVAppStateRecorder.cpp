/*
 * Turns a repeating main-queue timer into a series of awake points. Observers switch it on and off
 * through setMonitoring, which creates the series and the timer together and drops them together,
 * so both exist exactly while monitoring_ is true. Each tick adds a point and then notifies the
 * observers.
 */
#include "Classes/Location/OVAppStateRecorder.h"

#include "Classes/Location/OVAppState.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainThread.h"

std::shared_ptr<OVAppStateRecorder> OVAppStateRecorder::create() {
    foundation::assertMainThread();
    return std::shared_ptr<OVAppStateRecorder>(new OVAppStateRecorder());
}

OVAppStateRecorder::~OVAppStateRecorder() {
    if (awakeTimer_) awakeTimer_->cancel();
}

void OVAppStateRecorder::setMonitoring(bool monitoring) {
    foundation::assertMainThread();
    if (monitoring == monitoring_) return;
    monitoring_ = monitoring;
    if (monitoring) {
        timeSeries_ = std::make_shared<OVTimeSeries>();
        awakeTimer_ = foundation::DispatchTimerSource::create(foundation::DispatchQueue::main());
        // The first delay equals the interval. Time and handler are set before resume, so no tick
        // can come without them.
        awakeTimer_->setTimer(TickInterval, TickInterval, TickLeeway);
        awakeTimer_->setEventHandler([weakSelf = weakSelf<OVAppStateRecorder>()] {
            if (const auto self = weakSelf.lock()) self->tick();
        });
        awakeTimer_->resume();
    } else {
        timeSeries_ = nullptr;
        awakeTimer_->cancel();
        awakeTimer_ = nullptr;
    }
}

void OVAppStateRecorder::addObserver(const std::shared_ptr<OVAppStateRecorderObserver>& observer) {
    foundation::assertMainThread();
    observers_ = ov_arrayByAddingPointer(observers_, observer);
    setMonitoring(!observers_.empty());
}

void OVAppStateRecorder::removeObserver(const OVAppStateRecorderObserver* observer) {
    foundation::assertMainThread();
    observers_ = ov_arrayByRemovingPointer(observers_, observer);
    setMonitoring(!observers_.empty());
}

void OVAppStateRecorder::tick() {
    // A late tick after a stop would find timeSeries_ null.
    if (!monitoring_) return;
    // At two ticks a second, the 60 s window holds about 120 points.
    timeSeries_->addDataPoint(std::make_shared<OVAppState>(foundation::Clock::current()->uptime(), true));
    const auto observers = observers_;
    // An observer that stops the recorder during the loop sets timeSeries_ to null; this copy
    // still gives the remaining observers a valid series.
    const auto series = timeSeries_;
    for (const auto& entry : observers)
        if (const auto observer = entry.lock()) observer->appStateRecorder(*this, series);
}
