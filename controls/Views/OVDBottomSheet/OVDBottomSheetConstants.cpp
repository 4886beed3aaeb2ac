/*
 * Gives the sheet's shared tunables their starting values; the f suffix leaves
 * OVDBottomSheetDefaultMaxHeightRatio at about 0.89999998, so code that multiplies by it rounds
 * the product up.
 */
#include "controls/Views/OVDBottomSheet/OVDBottomSheetConstants.h"

double OVDBottomSheetCornerRadius = 11;
double OVDBottomDropShadowThickness = 5.5;
double OVDBottomStopHeightThreshold = 30;
double OVDBottomMagnitudeThreshold = 800;
double OVDBottomFloatHandleHeight = 20;
double OVDBottomAnimationDuration = 0.4f;
double OVDBottomSpringDampening = 0.7f;
double OVDBottomSpringVelocity = 0.9f;
double OVDBottomSheetMargin = 18;
double OVDBottomSheetFloatWidth = 376;
double OVDBottomSheetDefaultMaxHeightRatio = 0.9f;
long OVDBottomSheetIndicatorTag = 10101;
