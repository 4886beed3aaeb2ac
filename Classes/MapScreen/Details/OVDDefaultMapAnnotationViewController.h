#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/MapScreen/Details/OVDAnnotationDetailsController.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Text/Label.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"

#include <memory>
#include <vector>

// The details sheet of an annotation the kit has no sheet of its own for:
// the annotation's title on one line beside the close button and, when it
// has one, its subtitle below. The texts are read when the view is built.
// Main thread only.
class OVDDefaultMapAnnotationViewController : public OVDBottomSheetAbstractController,
                                              public OVDAnnotationDetailsController {
public:
    static constexpr double MinimumHeight = 130;

    // With the close button and a minimum height of 130 points.
    explicit OVDDefaultMapAnnotationViewController(OVAnnotationViewPtr annotationView);

    const OVAnnotationViewPtr& annotationView() const { return annotationView_; }
    // Made on first use.
    const std::shared_ptr<ui::Label>& titleLabel();
    const std::shared_ptr<ui::Label>& subtitleLabel();
    // Holds the subtitle label when there is a subtitle.
    const std::shared_ptr<ui::StackView>& stackView();
    // Kept for the host; the sheet never shows it.
    const std::shared_ptr<ui::StackView>& accessoryViewStackView() const { return accessoryViewStackView_; }
    void setAccessoryViewStackView(std::shared_ptr<ui::StackView> stackView) {
        accessoryViewStackView_ = std::move(stackView);
    }

    OVAnnotationPtr detailedAnnotation() const override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void layOutTexts();

    OVAnnotationViewPtr annotationView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> subtitleLabel_;
    std::shared_ptr<ui::StackView> stackView_;
    std::shared_ptr<ui::StackView> accessoryViewStackView_;
    std::vector<ui::LayoutConstraintPtr> textConstraints_;
};
