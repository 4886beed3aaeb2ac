// libFuzzer target for the stored campaign manager model: arbitrary bytes
// read back as OVCampaignManagerModel, as savedModel() reads the stored
// data (a damaged file is outside input). A model that decodes must be
// whole (every beacon entry has its item, every date is a date) and must
// store and read back as the same model.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/CampaignManagerModelFuzz -max_total_time=60 build/fuzz/corpus/CampaignManagerModel
//       Tests/Fuzz/corpus/CampaignManagerModel

#include "Classes/Campaigns/OVCampaignManagerItem.h"
#include "Classes/Campaigns/OVCampaignManagerModel.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <cmath>

using fuzzing::check;

namespace {

bool sameKey(const std::shared_ptr<const OVEditorKey>& a, const std::shared_ptr<const OVEditorKey>& b) {
    return a == b || (a && a->isEqualToKey(b));
}

bool sameDate(const std::optional<foundation::Date>& a, const std::optional<foundation::Date>& b) {
    return a.has_value() == b.has_value() && (!a || a->timeIntervalSince1970() == b->timeIntervalSince1970());
}

void checkWhole(const OVCampaignManagerModel& model) {
    for (const auto& [majorMinor, item] : model.majorMinorDict()) {
        check(item != nullptr, "every beacon entry has its item");
        if (item->lastModifiedDate())
            check(std::isfinite(item->lastModifiedDate()->timeIntervalSince1970()), "a change date is a date");
        check(model.stateForMajorMinor(majorMinor) == item->state(), "the state of an entry");
    }
    for (const auto& [campaignID, date] : model.lastTriggerDict())
        check(std::isfinite(date.timeIntervalSince1970()), "a trigger date is a date");
    model.description();
    // What any user of the stored key does with it: compare, copy and hash.
    if (const auto& key = model.appKey()) {
        const auto copy = key->copy();
        check(copy->isEqualToKey(key) && copy->hash() == key->hash(), "a copied key is the same key");
        key->path();
    }
}

void checkSame(const OVCampaignManagerModel& a, const OVCampaignManagerModel& b) {
    check(sameKey(a.appKey(), b.appKey()), "the application key reads back");
    check(a.majorMinorDict().size() == b.majorMinorDict().size(), "the beacon entries read back");
    for (const auto& [majorMinor, item] : a.majorMinorDict()) {
        const auto found = b.majorMinorDict().find(majorMinor);
        check(found != b.majorMinorDict().end() && found->second->state() == item->state() &&
                  sameDate(found->second->lastModifiedDate(), item->lastModifiedDate()),
              "each beacon entry reads back");
    }
    check(a.lastTriggerDict().size() == b.lastTriggerDict().size(), "the trigger dates read back");
    for (const auto& [campaignID, date] : a.lastTriggerDict())
        check(sameDate(b.lastTriggerDateForCampaignID(campaignID), date), "each trigger date reads back");
}

} // namespace

ORVANE_FUZZ_TARGET(CampaignManagerModel) {
    const foundation::Data bytes(data, size);
    const auto model = foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVCampaignManagerModel>(bytes);
    if (!model) return 0;
    checkWhole(*model);
    const auto stored = foundation::KeyedArchiver::archivedDataWithRootObject(*model);
    check(stored.has_value(), "a model that was read can be stored");
    const auto reread = foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVCampaignManagerModel>(*stored);
    check(reread != nullptr, "a stored model reads back");
    checkSame(*model, *reread);
    return 0;
}
