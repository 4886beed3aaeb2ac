// libFuzzer target for the PNG decoder, on files as servers send them (map
// pictures, profile and asset pictures): any input gives no image or one
// within the limits, with premultiplied pixels, and decodes for a view
// exactly when it decodes whole, to a smaller image that still covers the
// view.

#include "Tests/Fuzz/ImageFuzzSupport.h"

ORVANE_FUZZ_TARGET(PNG) {
    fuzzing::checkImageDecoding(data, size);
    return 0;
}
