/*
 * Turns a raw curve number into the matching animation option; the enum constants are cast to
 * long, so any number can be compared without first becoming an enum value.
 */
#include "controls/Categories/ViewAnimationUtil.h"

ui::ViewAnimationOptions ovdAnimationOptionsForCurve(long curve) {
    switch (curve) {
    case static_cast<long>(ui::ViewAnimationCurve::EaseInOut): return ui::ViewAnimationOptionCurveEaseInOut;
    case static_cast<long>(ui::ViewAnimationCurve::EaseIn): return ui::ViewAnimationOptionCurveEaseIn;
    case static_cast<long>(ui::ViewAnimationCurve::EaseOut): return ui::ViewAnimationOptionCurveEaseOut;
    case static_cast<long>(ui::ViewAnimationCurve::Linear): return ui::ViewAnimationOptionCurveLinear;
    default: return ui::ViewAnimationOptionCurveEaseIn;
    }
}
