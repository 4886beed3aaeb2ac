/*
 * Checks keys that form a chain: an identifier plus an optional parent key, so a placemark's key
 * holds its map's key, which holds the application's. The cases build chains through the
 * factories, compare them by content, by hash and as dictionary keys, then follow them through
 * copying, printing and an archive round trip. Two keys built separately from the same identifiers
 * must be interchangeable, yet a key must not share a parent object with its copy or its maker. No
 * case depends on another having run first.
 */
#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace {

// The one reason expected from all four misuses below: a missing application in keyForMap or a
// missing map in keyForPlacemark must surface with this same text.
const char* const kNilParentReason = "+[OVEditorKey keyWithIdentifier:parent:] called with a nil parent!";

// Takes its arguments from root to leaf, while the factories take the leaf first: placemark("12",
// "34", "56") has the path 12/34/56.
OVEditorKeyPtr placemark(const std::string& app, const std::string& map, const std::string& id) {
    return OVEditorKey::keyForPlacemark(id, OVEditorKey::keyForMap(map, app));
}

TEST(EditorKey, MissingIdentifiersGiveNoKeyAndMissingParentsThrow) {
    auto mapKey = OVEditorKey::keyForMap("34", "12");
    // A missing identifier is ordinary input and yields null; only a missing parent counts as
    // misuse and throws.
    EXPECT_EQ(OVEditorKey::keyWithIdentifier(std::nullopt), nullptr);
    EXPECT_EQ(OVEditorKey::create(std::nullopt, mapKey), nullptr);
    EXPECT_EQ(OVEditorKey::keyForMap(std::nullopt, "12"), nullptr);
    EXPECT_EQ(OVEditorKey::keyForPlacemark(std::nullopt, mapKey), nullptr);

    // The case without either argument settles the precedence: the parent is checked before the
    // identifier, so it throws instead of returning null.
    const std::vector<std::pair<const char*, std::function<void()>>> misuses = {
        {"keyWithIdentifier without parent", [] { OVEditorKey::keyWithIdentifier("5", nullptr); }},
        {"keyForMap without application", [] { OVEditorKey::keyForMap("5", std::nullopt); }},
        {"keyForMap without either", [] { OVEditorKey::keyForMap(std::nullopt, std::nullopt); }},
        {"keyForPlacemark without map", [] { OVEditorKey::keyForPlacemark("56", nullptr); }},
    };
    for (const auto& [name, misuse] : misuses) {
        try {
            misuse();
            // Non-fatal, so the remaining misuses still run after one that fails to throw.
            ADD_FAILURE() << name << " did not throw";
        } catch (const foundation::Exception& exception) {
            EXPECT_EQ(exception.name(), foundation::InvalidArgumentException) << name;
            EXPECT_EQ(exception.reason(), kNilParentReason) << name;
        }
    }
}

TEST(EditorKey, EqualityWalksTheWholeChain) {
    struct Case {
        const char* name;
        OVEditorKeyPtr a, b;
        bool equal;
    };
    // The unequal pairs differ at different depths: in the leaf, in the parent, in the
    // grandparent, or in the length of the chain. Comparing only identifiers would call "5" and
    // 1/5 equal.
    const std::vector<Case> cases = {
        {"same map chain", OVEditorKey::keyForMap("5", "1"), OVEditorKey::keyForMap("5", "1"), true},
        {"same placemark chain", placemark("12", "34", "56"), placemark("12", "34", "56"), true},
        {"other application", OVEditorKey::keyForMap("5", "1"), OVEditorKey::keyForMap("5", "2"), false},
        {"root against child", OVEditorKey::keyWithIdentifier("5"), OVEditorKey::keyForMap("5", "1"), false},
        {"other grandparent", placemark("12", "34", "56"), placemark("13", "34", "56"), false},
        {"other identifier", OVEditorKey::keyForMap("5", "1"), OVEditorKey::keyForMap("6", "1"), false},
    };
    for (const auto& c : cases) {
        // Asked from both sides, since a comparison that stops at the end of the shorter chain
        // could be true one way and false the other.
        EXPECT_EQ(c.a->isEqualToKey(c.b), c.equal) << c.name;
        EXPECT_EQ(c.b->isEqualToKey(c.a), c.equal) << c.name;
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal) << c.name;
        // Hashes are compared for equal keys only; unequal keys are allowed to collide.
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash()) << c.name;
        }
    }
    EXPECT_FALSE(OVEditorKey::keyWithIdentifier("5")->isEqualToKey(nullptr));
}

TEST(EditorKey, IsNeverEqualToAnotherKindOfObject) {
    // Another object whose text is the key's identifier.
    class Text : public foundation::Object {
    public:
        std::string description() const override { return "5"; }
        // Claims equality with everything, so the expectation below holds only if the key decides
        // by the other object's type and neither asks that object nor compares texts.
        bool isEqual(const foundation::Object&) const override { return true; }
    };
    Text text;
    EXPECT_FALSE(OVEditorKey::keyWithIdentifier("5")->isEqual(text));
}

TEST(EditorKey, SeparatelyBuiltKeysAreOneDictionaryKey) {
    // The functors hash and compare the keys pointed to. The default ones for shared pointers go
    // by address and would count four entries here.
    std::unordered_map<OVEditorKeyPtr, int, OVEditorKeyHash, OVEditorKeyEqual> counts;
    ++counts[placemark("12", "34", "56")];
    ++counts[placemark("12", "34", "56")];
    ++counts[placemark("12", "35", "56")];
    ++counts[OVEditorKey::keyForMap("56", "12")];
    // Three entries: both 12/34/56 keys merge, while 12/35/56 and the shorter 12/56 stay apart.
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[placemark("12", "34", "56")], 2);
    EXPECT_EQ(std::hash<OVEditorKey>{}(*placemark("12", "34", "56")), placemark("12", "34", "56")->hash());
}

// The identifier's hash plus each ancestor's own hash shifted left by 2, 3,
// ... bits, in wrapping arithmetic; worked out once per ancestor, so a chain
// as deep as a stored archive allows hashes at once.
TEST(EditorKey, HashAddsEachAncestorsOwnHashShifted) {
    const auto text = [](const char* identifier) -> std::uint64_t { return std::hash<std::string>{}(identifier); };
    const std::uint64_t app = text("12");
    const std::uint64_t map = text("34") + (app << 2);
    // The application's hash enters twice: inside the map's full hash, shifted by 2 + 2 = 4 bits
    // in total, and once more as an ancestor in its own right, shifted by 3.
    const std::uint64_t place = text("56") + (map << 2) + (app << 3);
    EXPECT_EQ(OVEditorKey::keyWithIdentifier("12")->hash(), app);
    EXPECT_EQ(OVEditorKey::keyForMap("34", "12")->hash(), map);
    EXPECT_EQ(placemark("12", "34", "56")->hash(), place);

    std::shared_ptr<const OVEditorKey> deep = OVEditorKey::keyWithIdentifier("root");
    // If each key asked every ancestor for its hash afresh, the work would double with each level,
    // and 300 levels would never finish.
    for (int level = 0; level < 300; ++level) deep = std::make_shared<OVEditorKey>(std::to_string(level), deep);
    EXPECT_EQ(deep->hash(), deep->copy()->hash());
}

TEST(EditorKey, CopiesShareNoChain) {
    auto original = placemark("12", "34", "56");
    auto copy = original->copy();
    EXPECT_TRUE(copy->isEqualToKey(original));
    // Compares the pointers, not the keys: the parents are equal in content but must be distinct
    // objects, at both levels.
    EXPECT_NE(copy->parent(), original->parent());
    EXPECT_NE(copy->parent()->parent(), original->parent()->parent());

    // A parent handed to a key is stored as a copy: changing it later
    // leaves the key alone.
    auto parent = OVEditorKey::keyForMap("34", "12");
    auto child = OVEditorKey::keyForPlacemark("56", parent);
    parent->setIdentifier("99");
    EXPECT_EQ(child->path(), "12/34/56");
}

TEST(EditorKey, DescriptionShowsThePathFromTheRoot) {
    EXPECT_EQ(OVEditorKey::keyWithIdentifier("12")->description(), "<OVEditorKey 12>");
    EXPECT_EQ(placemark("12", "34", "56")->description(), "<OVEditorKey 12/34/56>");
}

TEST(EditorKey, ArchiveRoundTripKeepsTheChain) {
    auto key = placemark("12", "34", "56");
    auto data = foundation::KeyedArchiver::archivedDataWithRootObject(*key);
    ASSERT_TRUE(data);
    auto decoded = foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVEditorKey>(*data);
    ASSERT_NE(decoded, nullptr);
    EXPECT_TRUE(decoded->isEqualToKey(key));
    EXPECT_EQ(decoded->path(), "12/34/56");
    EXPECT_TRUE(OVEditorKey::supportsSecureCoding());
}

TEST(EditorKey, DecodingWithoutIdentifierGivesNoKey) {
    // Writes the archive by hand around the given keys, so that single fields can be left out.
    auto archive = [](const std::string& keys) {
        return foundation::Data::fromString(
            R"({"$archiver":"OrvaneKeyedArchive","$version":1,"$top":{"root":{"$class":"OVEditorKey","$keys":)" + keys +
            "}}}");
    };
    // Without "id" decoding gives null, not a key with an empty identifier; without a parent, as
    // below, it gives a valid root key.
    EXPECT_EQ(foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVEditorKey>(archive("{}")), nullptr);
    auto root = foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVEditorKey>(archive(R"({"id":"12"})"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(root->identifier(), "12");
}

} // namespace
