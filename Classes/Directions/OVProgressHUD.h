#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Views/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class OVDLoadingIndicator;
class OVProgressRingView;
namespace ui {
class ImageView;
class Label;
class GestureRecognizer;
} // namespace ui

// The kind of a message: success and error show their image and go away by
// themselves after 3 s; status shows the spinner and progress the ring,
// each with the action text, and both stay until dismissed.
using OVProgressHUDType = std::uint64_t;
inline constexpr OVProgressHUDType OVProgressHUDTypeSuccess = 0;
inline constexpr OVProgressHUDType OVProgressHUDTypeError = 1;
inline constexpr OVProgressHUDType OVProgressHUDTypeStatus = 2;
inline constexpr OVProgressHUDType OVProgressHUDTypeProgress = 3;

// The mask's look: dimmed (dark grey at alpha 0.5) or clear. Either mask
// covers the whole window and takes every touch.
using OVProgressHUDMaskType = std::uint64_t;
inline constexpr OVProgressHUDMaskType OVProgressHUDMaskTypeDimmed = 0;
inline constexpr OVProgressHUDMaskType OVProgressHUDMaskTypeClear = 1;

// The kit's one progress overlay: a mask over the key window with a rounded
// box in its middle holding an indicator, the status text and, for status
// and progress messages, an action text; a tap on the box runs the action.
// Driven through the class members, which act on the installed instance.
//
// A report records the message's identifier at once, on the calling thread
// (any thread), and shows the message on the main queue. A dismissal fades
// the overlay out on the main queue unless another message was reported
// after it was asked for. Showing a message stops the auto-dismissal of an
// earlier one and cancels a fade-out under way, so a message reported late
// is never taken away with an older one; an auto-dismissal only ever ends
// the message that started it.
//
// One instance is installed for the process, made on first use; a test
// installs a fresh one with OVProgressHUD::Scope. Main thread for all but
// the reports.
class OVProgressHUD : public ui::View, public foundation::Installable<OVProgressHUD> {
public:
    static constexpr double AutoDismissDelay = 3.0;
    static constexpr double FadeDuration = 0.5;

    static std::shared_ptr<OVProgressHUD> sharedInstance() { return shared(); }
    static std::shared_ptr<OVProgressHUD> makeInstalledDefault() { return create(); }
    // The key window's bounds as frame (zero without one), default colours,
    // the subviews and their constraints.
    static std::shared_ptr<OVProgressHUD> create();
    ~OVProgressHUD() override;

    static void reportStatus(const std::string& status);
    static void reportStatus(const std::string& status, OVProgressHUDMaskType mask);
    static void reportStatus(const std::string& status, OVProgressHUDMaskType mask, double delay);
    static void reportStatusWithProgress(const std::string& status, double progress);
    static void reportStatusWithProgress(const std::string& status, double progress, OVProgressHUDMaskType mask);
    static void reportSuccess(const std::string& status);
    static void reportSuccess(const std::string& status, OVProgressHUDMaskType mask);
    static void reportError(const std::string& status);
    static void reportError(const std::string& status, OVProgressHUDMaskType mask);
    // Each non-null colour replaces the box's, the texts' and the indicators'.
    static void configureWithBackgroundColor(std::optional<graphics::Color> background,
                                             std::optional<graphics::Color> text,
                                             std::optional<graphics::Color> spinner);
    static void dismiss();
    // Whether the overlay is in a window.
    static bool isVisible();
    // Sets the tap action, then the action text; both stay until a
    // dismissal ends.
    static void addActionWithTitle(const std::string& title, std::function<void()> block);

    // Records a new message identifier now and queues the display on the
    // main queue (the HUD held weakly).
    void displayHUDWithMessage(const std::string& message, double progress, OVProgressHUDType type,
                               OVProgressHUDMaskType mask, double delay = 0);
    // Shows the message: see the class comment.
    void internalDisplayHUDWithMessage(const std::string& message, double progress, OVProgressHUDType type,
                                       OVProgressHUDMaskType mask, double delay);

    foundation::UUID currentMessageId() const;

    const std::optional<graphics::Color>& hudColor() const { return hudColor_; }
    void setHudColor(std::optional<graphics::Color> color);
    const std::optional<graphics::Color>& indicatorColor() const { return indicatorColor_; }
    void setIndicatorColor(std::optional<graphics::Color> color);
    const std::optional<graphics::Color>& textColor() const { return textColor_; }
    void setTextColor(std::optional<graphics::Color> color);
    void setMaskType(OVProgressHUDMaskType mask);
    void setIndicatorType(OVProgressHUDType type);

    const std::function<void()>& tapAction() const { return tapAction_; }
    // With an action: the box's recognizers are replaced by one tap
    // recognizer. Without: the action text is cleared.
    void setTapAction(std::function<void()> action);
    void hudWasTapped();

    // The pending auto-dismissal, for the message `messageId`.
    void autoDismissAfter(double seconds, const foundation::UUID& messageId);
    void stopAutoDismissTimer();
    const foundation::TimerPtr& autoDismissTimer() const { return autoDismissTimer_; }

    const ui::ViewPtr& maskView() const { return maskView_; }
    const ui::ViewPtr& hudView() const { return hudView_; }
    const ui::ViewPtr& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<ui::Label>& actionLabel() const { return actionLabel_; }
    const std::shared_ptr<OVProgressRingView>& progressRingView() const { return progressRingView_; }
    const std::shared_ptr<OVDLoadingIndicator>& loadingIndicator() const { return loadingIndicator_; }
    const std::shared_ptr<ui::ImageView>& statusImageView() const { return statusImageView_; }
    const std::vector<ui::LayoutConstraintPtr>& indicatorConstraints() const { return indicatorConstraints_; }

private:
    explicit OVProgressHUD(const graphics::Rect& frame);
    void buildSubviews();
    void makeConstraints();
    void fadeOut();
    void cancelFadeOut();

    std::optional<graphics::Color> hudColor_;
    std::optional<graphics::Color> indicatorColor_;
    std::optional<graphics::Color> textColor_;
    foundation::TimerPtr autoDismissTimer_;
    ui::ViewPtr maskView_;
    ui::ViewPtr hudView_;
    ui::ViewPtr indicatorView_;
    std::shared_ptr<OVDLoadingIndicator> loadingIndicator_;
    std::shared_ptr<OVProgressRingView> progressRingView_;
    std::shared_ptr<ui::ImageView> statusImageView_;
    std::shared_ptr<ui::Label> statusLabel_;
    std::shared_ptr<ui::Label> actionLabel_;
    std::vector<ui::LayoutConstraintPtr> indicatorConstraints_;
    std::function<void()> tapAction_;
    // Counts fade-outs; one that no longer matches was cancelled.
    std::uint64_t fadeOutGeneration_ = 0;
    bool fadingOut_ = false;

    mutable foundation::Mutex messageIdMutex_;
    foundation::UUID currentMessageId_ GUARDED_BY(messageIdMutex_);
};

using OVProgressHUDPtr = std::shared_ptr<OVProgressHUD>;
