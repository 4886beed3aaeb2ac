/*
 * Hands the raw pointers to the platform's comparison, leaving ownership untouched.
 */
#include "EmbeddedLibs/LYPageLayout/LYEqualObjects.h"

bool LYEqualObjects(const foundation::ObjectPtr& a, const foundation::ObjectPtr& b) {
    return foundation::objectsEqual(a.get(), b.get());
}
