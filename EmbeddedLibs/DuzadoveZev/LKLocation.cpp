/*
 * Lets a utarray hold LKLocation records as plain bytes, without hooks.
 */
#include "EmbeddedLibs/DuzadoveZev/LKLocation.h"

extern "C" const UT_icd LKLocationIcd = {sizeof(LKLocation), nullptr, nullptr, nullptr};
