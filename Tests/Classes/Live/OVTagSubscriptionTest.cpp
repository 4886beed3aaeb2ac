/*
 * Checks the key and value each kind of tag subscription sends, its description and its equality,
 * and then the merging of two JSON dictionaries. The subscription cases run from one table, so a
 * new kind needs one more row.
 */
#include "Classes/Live/DictionaryOVDMerged.h"
#include "Classes/Live/OVDMapTagSubscription.h"
#include "Classes/Live/OVDTagIdentifierSubscription.h"
#include "Classes/Live/OVDTagLabelSubscription.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace {

using foundation::JSON;

TEST(OVDTagSubscription, EachKindNamesItsKeyAndEqualsOnlyItself) {
    const struct {
        std::shared_ptr<OVDTagSubscriptionImpl> subscription;
        const char* key;
        const char* className;
    } cases[] = {
        {OVDTagSubscriptionImpl::subscriptionWithIdentifier("x"), "__invalid__", "OVDTagSubscriptionImpl"},
        {OVDTagIdentifierSubscription::subscriptionWithIdentifier("x"), "mac", "OVDTagIdentifierSubscription"},
        {OVDMapTagSubscription::subscriptionWithIdentifier("x"), "mapID", "OVDMapTagSubscription"},
        {OVDTagLabelSubscription::subscriptionWithIdentifier("x"), "labelID", "OVDTagLabelSubscription"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        // The identifier becomes the value under the kind's own key, for example {"mapID": "x"}
        // for a map.
        EXPECT_EQ(c.subscription->subscribeKey(), (JSON{{c.key, "x"}}));
        EXPECT_NE(c.subscription->description().find(std::string("<") + c.className + ": 0x"), std::string::npos)
            << c.subscription->description();
        EXPECT_NE(c.subscription->description().find(std::string("subscriptionKey: {\"") + c.key + "\":\"x\"}"),
                  std::string::npos);
        // The twin has the same identifier, and in the first row the same class as well, yet must
        // compare unequal: equality goes by object, not by content.
        const auto twin = std::make_shared<OVDTagSubscriptionImpl>("x");
        EXPECT_TRUE(c.subscription->isEqual(*c.subscription));
        EXPECT_FALSE(c.subscription->isEqual(*twin));
    }
    auto label = OVDTagLabelSubscription::subscriptionWithIdentifier("old");
    // The key is built from the identifier at the time of the call, so a change made after
    // creation shows in it.
    label->setIdentifier("new");
    EXPECT_EQ(label->subscribeKey(), (JSON{{"labelID", "new"}}));
}

TEST(OVDMergedDictionary, TheArgumentsEntriesWin) {
    EXPECT_EQ(ovd_addingValuesFromDictionary({{"a", 1}, {"b", 2}}, {{"b", 3}, {"c", 4}}),
              (JSON{{"a", 1}, {"b", 3}, {"c", 4}}));
    // A second argument that is not an object adds nothing and leaves the first as it was.
    EXPECT_EQ(ovd_addingValuesFromDictionary({{"a", 1}}, JSON::array()), (JSON{{"a", 1}}));
}

} // namespace
