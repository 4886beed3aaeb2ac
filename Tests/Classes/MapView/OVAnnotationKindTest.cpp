#include "Classes/MapView/OVAnnotationKind.h"

#include "Classes/Core/Model/OVPointAnnotation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A host's own annotation: an object of a class the kit does not know.
class HostAnnotation : public foundation::Object, public OVAnnotation {
public:
    graphics::Point point() const override { return {1, 2}; }
};

// Each annotation is classified by its own class, and stays the same
// annotation inside its kind.
TEST(OVAnnotationKindTest, ClassifiesEachKindOnce) {
    const auto placemark = std::make_shared<OVPlacemark>();
    const struct {
        std::string name;
        OVAnnotationPtr annotation;
        std::size_t kind;
    } cases[] = {
        {"placemark", placemark, 0},
        {"friend", std::make_shared<OVFriend>(), 1},
        {"tag", std::make_shared<OVTag>(), 2},
        {"user location", std::make_shared<OVUserLocation>(), 3},
        {"cluster", std::make_shared<OVDClusteredAnnotation>(std::vector<OVAnnotationPtr>{placemark}), 4},
        {"point", std::make_shared<OVPointAnnotation>(), 5},
        {"host annotation", std::make_shared<HostAnnotation>(), 5},
        {"none", nullptr, 5},
    };
    for (const auto& c : cases) {
        const auto kind = annotationKind(c.annotation);
        EXPECT_EQ(kind.index(), c.kind) << c.name;
        const OVAnnotationPtr inside = std::visit(OVKindVisitor{
                                                      [](const OVOtherAnnotation& other) { return other.annotation; },
                                                      [](const auto& typed) -> OVAnnotationPtr { return typed; },
                                                  },
                                                  kind);
        EXPECT_EQ(inside, c.annotation) << c.name;
    }
}

// Equality, hash and description come from the annotation's object: equal
// tags (one MAC) are one annotation, a host's annotation is only itself.
TEST(OVAnnotationKindTest, ComparesAndDescribesThroughTheObject) {
    const auto tag = std::make_shared<OVTag>();
    tag->setMac("AA:BB");
    const auto sameTag = std::make_shared<OVTag>();
    sameTag->setMac("AA:BB");
    const auto otherTag = std::make_shared<OVTag>();
    otherTag->setMac("CC:DD");
    EXPECT_TRUE(tag->isSameAnnotation(*sameTag));
    EXPECT_EQ(tag->annotationHash(), sameTag->annotationHash());
    EXPECT_FALSE(tag->isSameAnnotation(*otherTag));
    EXPECT_EQ(tag->annotationDescription(), tag->description());

    const auto host = std::make_shared<HostAnnotation>();
    EXPECT_TRUE(host->isSameAnnotation(*host));
    EXPECT_FALSE(host->isSameAnnotation(*std::make_shared<HostAnnotation>()));
    EXPECT_EQ(host->annotationDescription(), host->description());
}

} // namespace
