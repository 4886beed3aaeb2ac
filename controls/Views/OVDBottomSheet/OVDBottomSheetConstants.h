#pragma once

// Tunable constants of the bottom sheet, writable so that a host may change
// them before it makes its sheets. Duration, damping, velocity and the
// default ratio hold single-precision values widened to double.

// Corner radius of the sheet's shadow path.
extern double OVDBottomSheetCornerRadius;
// The shadow radius is half of it.
extern double OVDBottomDropShadowThickness;
// How far a drag may overshoot the minimum or maximum; also the extra frame
// height kept under a moved bottom sheet.
extern double OVDBottomStopHeightThreshold;
// Release speed (points per second) from which a drag counts as a fling.
extern double OVDBottomMagnitudeThreshold;
// Height of the grabber strip of a floating sheet.
extern double OVDBottomFloatHandleHeight;
// The sheet spring: duration (seconds), damping ratio, initial velocity.
extern double OVDBottomAnimationDuration;
extern double OVDBottomSpringDampening;
extern double OVDBottomSpringVelocity;
// Margin and width of a floating sheet.
extern double OVDBottomSheetMargin;
extern double OVDBottomSheetFloatWidth;
// Default maximum height as a fraction of the parent height.
extern double OVDBottomSheetDefaultMaxHeightRatio;
// View tag of the content's loading indicator.
extern long OVDBottomSheetIndicatorTag;
