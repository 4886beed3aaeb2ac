// libFuzzer target for the JPEG decoder, on files as servers send them:
// any input gives no image or an opaque one within the limits, and decodes
// for a view (by libjpeg's scaled decoding and averaging) exactly when it
// decodes whole, to a smaller image that still covers the view.

#include "Tests/Fuzz/ImageFuzzSupport.h"

ORVANE_FUZZ_TARGET(JPEG) {
    fuzzing::checkImageDecoding(data, size);
    return 0;
}
