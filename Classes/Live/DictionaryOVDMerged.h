#pragma once

// Merging of JSON objects (the dictionary category "OVDMergedDictionary").

#include "Platform/Foundation/JSON.h"

// A new object with the entries of `dictionary` and then those of `other`;
// on a key present in both, `other`'s value wins. A value that is not an
// object adds nothing.
foundation::JSON ovd_addingValuesFromDictionary(const foundation::JSON& dictionary, const foundation::JSON& other);
