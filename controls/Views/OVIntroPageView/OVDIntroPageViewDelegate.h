#pragma once

class OVDIntroPageView;

// Hears taps on an intro page's button.
class OVDIntroPageViewDelegate {
public:
    virtual ~OVDIntroPageViewDelegate() = default;
    virtual void introPageViewDidTapButton(OVDIntroPageView& view) = 0;
};
