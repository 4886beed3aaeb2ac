/*
 * Plays a parsed tour in turns: each call of play() finishes as many steps as it can and returns
 * when one has to wait. perform() decides whether a step is done, act() gives its input, and
 * shoot() writes a picture. next_, stepBegan_, waited_ and acted_ describe the current step and
 * are moved on together when it completes. fail() records the reason and sets the state that keeps
 * later turns from doing anything.
 */
#include "Samples/DesktopHost/TourPlayer.h"

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace desktop {

TourPlayer::TourPlayer(Tour tour, std::filesystem::path screens, double scale)
    : tour_(std::move(tour)), screens_(std::move(screens)), scale_(scale) {}

TourPlayer::State TourPlayer::play(TourStage& stage, double uptime) {
    const double sinceLastTurn = lastTurn_ < 0 ? 0 : uptime - lastTurn_;
    lastTurn_ = uptime;
    while (state_ == State::Playing) {
        // A tour without steps finishes here on its first turn.
        if (next_ == tour_.steps().size()) {
            state_ = State::Finished;
            break;
        }
        const TourStep& step = tour_.steps()[next_];
        if (stepBegan_ < 0) stepBegan_ = uptime;
        // In the turn where a step begins, uptime - stepBegan_ is 0, so the time before it is not
        // charged to it. With turns at 10 and 10.5 and a step begun at 10.5, min(0.5, 0) adds
        // nothing; a turn at 11 then adds 0.5.
        if (!perform(stage, step, uptime)) {
            // Time in which something loaded went on: a busy machine's slow answer is no step stuck.
            if (!stage.isLoading()) waited_ += std::min(sinceLastTurn, uptime - stepBegan_);
            // WaitSeconds is exempt because it may rightly last up to 60 seconds, well past the 20
            // of StepTimeout.
            if (step.kind != TourStep::Kind::WaitSeconds && waited_ > StepTimeout)
                fail(step, "still waiting for " + waitingFor(step));
            break;
        }
        ++next_;
        stepBegan_ = -1;
        waited_ = 0;
        acted_ = false;
    }
    return state_;
}

bool TourPlayer::perform(TourStage& stage, const TourStep& step, double uptime) {
    using Kind = TourStep::Kind;
    switch (step.kind) {
    case Kind::Shot: return shoot(stage, step);
    case Kind::WaitStill: return stage.isStill() && !stage.isLoading();
    case Kind::WaitText: return stage.scene().textPoint(step.text).has_value();
    // The index holds because the parser refuses a step with the wrong count of numbers; act()
    // relies on the same for n.
    case Kind::WaitSeconds: return uptime - stepBegan_ >= step.numbers[0];
    default: break;
    }
    // acted_ keeps the input from being given again on later turns, while the step still waits for
    // it to be handled or for the sheet.
    if (!acted_) acted_ = act(stage, step);
    if (!acted_ || !stage.inputHandled()) return false;
    // A placemark's tap has done what it means once its sheet is up.
    return step.kind != Kind::TapPlacemark || stage.scene().sheetDescription() == step.text;
}

bool TourPlayer::needsKeyboard(const TourStep& step) {
    return step.kind == TourStep::Kind::Type ||
           (step.kind == TourStep::Kind::Key && (step.text == "return" || step.text == "backspace"));
}

// Gives the step's input once what it names is shown; false until then.
bool TourPlayer::act(TourStage& stage, const TourStep& step) {
    using Kind = TourStep::Kind;
    const auto& n = step.numbers;
    // Keys sent before the field has the keyboard would be lost.
    if (needsKeyboard(step) && !stage.isTyping()) return false;
    switch (step.kind) {
    case Kind::TapPlacemark:
        if (const auto point = stage.scene().placemarkPoint(step.text)) stage.tap(*point);
        else return false;
        return true;
    case Kind::TapText:
        if (const auto point = stage.scene().textPoint(step.text)) stage.tap(*point);
        else return false;
        return true;
    case Kind::Level: {
        DesktopScene& scene = stage.scene();
        // The floor list opens first; its row is tapped once it is still.
        // (The input's end is asked first: it is what marks the picture as
        // changing, so that the list is not tapped open twice.)
        if (const auto point = scene.levelPoint(step.text); point && stage.inputHandled() && stage.isStill()) {
            stage.tap(*point);
            return true;
        }
        // Opening the list is only half the step. Returning false leaves acted_ unset, so act()
        // runs again on later turns until the row itself can be tapped.
        if (!scene.isLevelListOpen() && stage.inputHandled() && stage.isStill()) stage.tap(scene.levelsButtonPoint());
        return false;
    }
    case Kind::TapAt: stage.tap({n[0], n[1]}); return true;
    case Kind::Drag: stage.drag({n[0], n[1]}, {n[2], n[3]}); return true;
    case Kind::Hold: stage.hold({n[0], n[1]}, n[2]); return true;
    case Kind::Type: stage.type(step.text); return true;
    case Kind::Key: stage.key(step.text); return true;
    default: return true;
    }
}

// False means either "not yet" or "failed". play() stops the turn in both cases, and state_, set
// by fail(), tells whether another turn tries again.
bool TourPlayer::shoot(TourStage& stage, const TourStep& step) {
    if (!stage.isStill() || stage.isLoading()) return false;
    const graphics::ImagePtr picture = stage.scene().picture(scale_);
    const auto png = picture ? picture->pngData() : std::nullopt;
    std::error_code error;
    // An error here is not looked at, because a folder that could not be made shows up as a failed
    // write just below.
    std::filesystem::create_directories(screens_, error);
    const std::filesystem::path file = screens_ / (step.text + ".png");
    if (!png || !png->writeToFile(file.string(), true)) {
        fail(step, "cannot write " + file.string());
        return false;
    }
    shots_.push_back(file);
    stage.scene().log("shot " + step.text);
    return true;
}

void TourPlayer::fail(const TourStep& step, const std::string& why) {
    state_ = State::Failed;
    failure_ = "line " + std::to_string(step.line) + ": " + why;
}

std::string TourPlayer::waitingFor(const TourStep& step) const {
    using Kind = TourStep::Kind;
    switch (step.kind) {
    case Kind::TapPlacemark: return "the placemark \"" + step.text + "\" and its sheet";
    case Kind::TapText:
    case Kind::WaitText: return "\"" + step.text + "\" on the screen";
    case Kind::Level: return "the floor \"" + step.text + "\"";
    case Kind::Shot:
    case Kind::WaitStill: return "the screen to come to rest";
    // For typing, return and backspace, acted_ tells the two waits apart: before the input the
    // step lacks a focused field, after it the step lacks the host's answer.
    default: return needsKeyboard(step) && !acted_ ? "a text field to have the keyboard" : "the input to be handled";
    }
}

} // namespace desktop
