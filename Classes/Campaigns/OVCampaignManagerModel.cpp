/*
 * Keeps beacon states and campaign trigger dates in two maps in memory and moves them to and from
 * the user defaults as one keyed archive. Saving wraps the beacon map in a table object and
 * flattens the trigger dates to plain numbers; loading reverses both steps and checks what it
 * reads. Damage in either map rejects the whole model, so a caller gets a complete model or null,
 * not a partly filled one. Changes stay in memory until the model is saved.
 */
#include "Classes/Campaigns/OVCampaignManagerModel.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <utility>
#include <vector>

const char* const OVCampaignManagerModelKey = "OVCampaignManagerModelKey";

namespace {

constexpr const char* kAppKey = "app";
constexpr const char* kMajorMinorKey = "majorMinor";
constexpr const char* kLastTriggerKey = "lastTrigger";

constexpr const char* kTableKeysKey = "NS.keys";
constexpr const char* kTableObjectsKey = "NS.objects";

// Only records the error on the coder; the caller must still return nullptr itself to abandon the
// object.
void failDecode(foundation::KeyedUnarchiver& coder, const std::string& reason) {
    coder.failWithError(foundation::Error::withDescription(
        foundation::CocoaErrorDomain, foundation::CoderReadCorruptError, "OVCampaignManagerModel: " + reason));
}

// Accepts integers from 0 to 4294967295 and nothing else: -1, 4294967296 and 1.0 all give nullopt.
// Unsigned values are read as 64-bit unsigned first, because a very large one read as signed could
// turn negative.
std::optional<std::uint32_t> packedNumber(const foundation::JSON& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(number);
    }
    auto number = value.get<std::int64_t>();
    if (number < 0 || number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

// The beacon items as one archived dictionary: the packed numbers as a
// property list and the items, in the same order, as an object array.
class ItemTable : public foundation::Object, public foundation::Coding {
public:
    explicit ItemTable(OVCampaignManagerModel::MajorMinorDictionary items) : items_(std::move(items)) {}

    // Not const, so that the model's decoder can move the map out of a table it no longer needs.
    OVCampaignManagerModel::MajorMinorDictionary& items() { return items_; }

    static const foundation::CodingClass& codingClass() {
        // This is the class name the archive carries for the table, so changing it would affect
        // whether stored models can still be read.
        static const foundation::CodingClass coding{"NSDictionary", &ItemTable::initWithCoder};
        return coding;
    }
    std::string_view codingClassName() const override { return codingClass().name; }

    void encodeWithCoder(foundation::KeyedArchiver& coder) const override {
        auto keys = foundation::JSON::array();
        std::vector<const foundation::Coding*> objects;
        // One pass fills both lists, so position i in the keys belongs to position i in the
        // objects, which is how decoding pairs them again. The object pointers are borrowed from
        // items_ and stay valid while this table holds them.
        for (const auto& [majorMinor, item] : items_) {
            keys.push_back(majorMinor);
            objects.push_back(item.get());
        }
        coder.encodePropertyList(keys, kTableKeysKey);
        coder.encodeArrayOfObjects(objects, kTableObjectsKey);
    }

private:
    static std::shared_ptr<foundation::Object> initWithCoder(foundation::KeyedUnarchiver& coder) {
        auto keys = coder.decodePropertyList(kTableKeysKey);
        auto objects = coder.decodeArrayOfObjectsOfClass<OVCampaignManagerItem>(kTableObjectsKey);
        // Keys and objects are matched by index alone, so lists of different lengths cannot be
        // paired: with 3 keys and 2 items the whole table is refused.
        if (!keys || !keys->is_array() || !objects || keys->size() != objects->size()) {
            failDecode(coder, "the beacon table is damaged");
            return nullptr;
        }
        OVCampaignManagerModel::MajorMinorDictionary items;
        for (std::size_t i = 0; i < objects->size(); ++i) {
            auto majorMinor = packedNumber((*keys)[i]);
            const auto& item = (*objects)[i];
            // A null item must not enter the map, since the lookups in the model dereference the
            // stored pointer without a check.
            if (!majorMinor || !item) {
                failDecode(coder, "the beacon table holds an entry that is not a beacon");
                return nullptr;
            }
            // If the same number appears twice in the archive, the later item replaces the earlier
            // one.
            items.insert_or_assign(*majorMinor, item);
        }
        return std::make_shared<ItemTable>(std::move(items));
    }

    OVCampaignManagerModel::MajorMinorDictionary items_;
};

foundation::JSON lastTriggerPropertyList(const OVCampaignManagerModel::LastTriggerDictionary& dates) {
    // Starting from an explicit object makes an empty map encode as an empty dictionary rather
    // than null, which lastTriggerDates would reject.
    auto plist = foundation::JSON::object();
    for (const auto& [campaignID, date] : dates) plist[campaignID] = date.timeIntervalSince1970();
    return plist;
}

// All or nothing: a single value that is not a number discards the whole dictionary. Integers and
// floating-point numbers both count as seconds.
std::optional<OVCampaignManagerModel::LastTriggerDictionary> lastTriggerDates(const foundation::JSON& plist) {
    if (!plist.is_object()) return std::nullopt;
    OVCampaignManagerModel::LastTriggerDictionary dates;
    for (const auto& [campaignID, seconds] : plist.items()) {
        if (!seconds.is_number()) return std::nullopt;
        dates.emplace(campaignID, foundation::Date(seconds.get<double>()));
    }
    return dates;
}

} // namespace

// A null key is allowed; decoding starts from such a model and fills the key in afterwards.
OVCampaignManagerModel::OVCampaignManagerModel(const std::shared_ptr<const OVEditorKey>& appKey)
    : appKey_(appKey ? appKey->copy() : nullptr) {
    foundation::assertMainThread();
}

OVCampaignManagerModelPtr OVCampaignManagerModel::savedModel() {
    foundation::assertMainThread();
    auto data = foundation::UserDefaults::standardUserDefaults()->dataForKey(OVCampaignManagerModelKey);
    if (!data) return nullptr;
    foundation::ErrorPtr error;
    auto model = foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVCampaignManagerModel>(*data, &error);
    // Unreadable data is logged and reported as null, the same answer as no stored model. The data
    // itself stays in the defaults until a later save replaces or removes it.
    if (!model) OVLogWarn("Ignoring the stored campaign manager model: %@", error);
    return model;
}

void OVCampaignManagerModel::saveModel(const std::shared_ptr<const OVCampaignManagerModel>& model) {
    foundation::assertMainThread();
    auto defaults = foundation::UserDefaults::standardUserDefaults();
    if (!model) {
        defaults->removeObjectForKey(OVCampaignManagerModelKey);
        return;
    }
    foundation::ErrorPtr error;
    if (auto data = foundation::KeyedArchiver::archivedDataWithRootObject(*model, &error)) {
        defaults->setData(*data, OVCampaignManagerModelKey);
        return;
    }
    // An older model must not come back in place of the one that could not be written.
    defaults->removeObjectForKey(OVCampaignManagerModelKey);
    OVLogError("Could not store the campaign manager model: %@", error);
}

std::int64_t OVCampaignManagerModel::stateForMajorMinor(std::uint32_t majorMinor) const {
    auto entry = majorMinorDict_.find(majorMinor);
    return entry == majorMinorDict_.end() ? 0 : entry->second->state();
}

// A beacon seen for the first time gets an item in state 0, so setting 0 on it leaves it without a
// date. From there, 1 stamps the current time, a repeated 1 keeps that stamp, and 2 stamps again.
void OVCampaignManagerModel::setState(std::int64_t state, std::uint32_t majorMinor) {
    foundation::assertMainThread();
    // Indexing inserts a null pointer for an unknown number; the next line must fill it before
    // anything reads the item.
    auto& item = majorMinorDict_[majorMinor];
    if (!item) item = std::make_shared<OVCampaignManagerItem>();
    // The comparison needs the old state, so it has to come before the new one is stored.
    if (item->state() != state) item->setLastModifiedDate(foundation::Date::now());
    item->setState(state);
}

std::optional<foundation::Date> OVCampaignManagerModel::modifiedDateForMajorMinor(std::uint32_t majorMinor) const {
    auto entry = majorMinorDict_.find(majorMinor);
    // No item and an item that never changed give the same answer, nullopt.
    return entry == majorMinorDict_.end() ? std::nullopt : entry->second->lastModifiedDate();
}

std::optional<foundation::Date>
OVCampaignManagerModel::lastTriggerDateForCampaignID(const std::string& campaignID) const {
    auto entry = lastTriggerDict_.find(campaignID);
    if (entry == lastTriggerDict_.end()) return std::nullopt;
    return entry->second;
}

void OVCampaignManagerModel::setLastTriggerDate(foundation::Date date, const std::string& campaignID) {
    foundation::assertMainThread();
    // Overwrites whatever date is stored, without comparing the two, so an earlier date also
    // replaces a later one.
    lastTriggerDict_.insert_or_assign(campaignID, date);
}

std::string_view OVCampaignManagerModel::codingClassName() const { return codingClass().name; }

const foundation::CodingClass& OVCampaignManagerModel::codingClass() {
    static const foundation::CodingClass coding{"OVCampaignManagerModel", &OVCampaignManagerModel::initWithCoder};
    return coding;
}

void OVCampaignManagerModel::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeObject(appKey_, kAppKey);
    // The table copies the map but shares the items, so encoding reads the live items and changes
    // nothing in the model.
    ItemTable table(majorMinorDict_);
    coder.encodeObject(&table, kMajorMinorKey);
    coder.encodePropertyList(lastTriggerPropertyList(lastTriggerDict_), kLastTriggerKey);
}

std::shared_ptr<foundation::Object> OVCampaignManagerModel::initWithCoder(foundation::KeyedUnarchiver& coder) {
    // Built through the public constructor, which asserts the main thread, so decoding has to
    // happen there too.
    auto model = std::make_shared<OVCampaignManagerModel>(nullptr);
    model->appKey_ = coder.decodeObjectOfClass<OVEditorKey>(kAppKey);
    // A missing entry leaves its map empty and decoding goes on, while an entry that is present
    // but malformed fails the whole model. The trigger dates below follow the same rule.
    if (coder.containsValueForKey(kMajorMinorKey)) {
        auto table = coder.decodeObjectOfClass<ItemTable>(kMajorMinorKey);
        if (!table) {
            failDecode(coder, "\"majorMinor\" is not a beacon table");
            return nullptr;
        }
        model->majorMinorDict_ = std::move(table->items());
    }
    if (coder.containsValueForKey(kLastTriggerKey)) {
        auto plist = coder.decodePropertyList(kLastTriggerKey);
        auto dates = plist ? lastTriggerDates(*plist) : std::nullopt;
        if (!dates) {
            failDecode(coder, "\"lastTrigger\" is not a dictionary of dates");
            return nullptr;
        }
        model->lastTriggerDict_ = std::move(*dates);
    }
    return model;
}
