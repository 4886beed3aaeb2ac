/*
 * Turns one beacon's remembered state and change date into keyed archive values and back. Encoding
 * leaves the date out when there is none, and decoding treats the missing key the same way, so a
 * beacon that never changed survives the round trip.
 */
#include "Classes/Campaigns/OVCampaignManagerItem.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <cmath>

namespace {

constexpr const char* kLastModifiedKey = "lastModified";
constexpr const char* kStateKey = "state";

} // namespace

std::string_view OVCampaignManagerItem::codingClassName() const { return codingClass().name; }

const foundation::CodingClass& OVCampaignManagerItem::codingClass() {
    static const foundation::CodingClass coding{"OVCampaignManagerItem", &OVCampaignManagerItem::initWithCoder};
    return coding;
}

void OVCampaignManagerItem::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    // Absence of the key stands for no date; writing 0 instead would read back as a real date, the
    // start of 1970.
    if (lastModifiedDate_) coder.encodeDouble(lastModifiedDate_->timeIntervalSince1970(), kLastModifiedKey);
    coder.encodeInteger(state_, kStateKey);
}

std::shared_ptr<foundation::Object> OVCampaignManagerItem::initWithCoder(foundation::KeyedUnarchiver& coder) {
    auto item = std::make_shared<OVCampaignManagerItem>();
    if (coder.containsValueForKey(kLastModifiedKey)) {
        double seconds = coder.decodeDouble(kLastModifiedKey);
        // Dwell times are computed from this date: NaN or infinity is no date.
        if (!std::isfinite(seconds)) {
            // The error goes to the coder and the null return stops this item, so no half-filled
            // item leaves the method.
            coder.failWithError(
                foundation::Error::withDescription(foundation::CocoaErrorDomain, foundation::CoderReadCorruptError,
                                                   "OVCampaignManagerItem: \"lastModified\" is not a date"));
            return nullptr;
        }
        item->lastModifiedDate_ = foundation::Date(seconds);
    }
    item->state_ = coder.decodeInteger(kStateKey);
    return item;
}
