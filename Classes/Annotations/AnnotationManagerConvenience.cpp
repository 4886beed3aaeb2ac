/*
 * Compares a manager's highlighted annotations with its visible ones, matching them by annotation
 * equality rather than by pointer. The exit for an empty highlight comes before the list of
 * visible annotations is built.
 */
#include "Classes/Annotations/AnnotationManagerConvenience.h"

#include "Classes/Annotations/OVAnnotationEntry.h"
#include "Classes/Annotations/OVAnnotationManager.h"

#include <algorithm>

bool allHighlightedAnnotationsVisible(const OVAnnotationManager& manager) {
    const auto highlighted = manager.highlightedAnnotations();
    if (highlighted.empty()) return true;
    const auto visible = manager.visibleAnnotations();
    return std::all_of(highlighted.begin(), highlighted.end(), [&](const OVAnnotationPtr& annotation) {
        return std::any_of(visible.begin(), visible.end(), [&](const OVAnnotationPtr& shown) {
            return OVAnnotationEntry::annotationsEqual(shown.get(), annotation.get());
        });
    });
}
