#pragma once

class OVAnnotationManager;

// True when nothing is highlighted, or when every highlighted annotation was
// among those shown by the last layout pass (a shown cluster counts its
// members). The map screen asks it to decide whether to zoom out.
bool allHighlightedAnnotationsVisible(const OVAnnotationManager& manager);
