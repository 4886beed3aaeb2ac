/*
 * Edits a number by keeping it in value_ and building a text row and a slider from it on each call
 * of sections().
 */
#include "Classes/Diagnostics/OVSliderPage.h"

#include "Classes/Diagnostics/OVListSection.h"
#include "Classes/Diagnostics/OVSettingListSections.h"
#include "Classes/Diagnostics/OVSliderSection.h"
#include "EmbeddedLibs/LYPageLayout/LYPageDelegate.h"

std::vector<LYSectionPtr> OVSliderPage::sections() {
    auto slider = std::make_shared<OVSliderSection>();
    slider->setValue(value_);
    slider->setMinimumValue(minimumValue_);
    slider->setMaximumValue(maximumValue_);
    const std::weak_ptr<OVSliderPage> weak = weakSelf<OVSliderPage>();
    slider->setValueDidChangeBlock([weak](double value) {
        const auto self = weak.lock();
        if (!self) return;
        // The value is stored before the delegate hears of the update, so sections built in
        // response already format the new number. The action is not called here but waits for the
        // page to go.
        self->value_ = value;
        if (const auto delegate = self->delegate()) delegate->pageDidUpdate(*self);
    });
    return {std::make_shared<OVListSection>(title_, formattedSettingValue(formatString_, value_)), slider};
}

void OVSliderPage::pageWillDisappear() {
    if (action_) action_(value_);
}
