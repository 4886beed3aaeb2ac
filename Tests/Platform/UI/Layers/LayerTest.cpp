/*
 * Checks the layer tree from outside: key-path access, actions, animations, sublayer order,
 * geometry with hit testing, and drawing. The fixture installs a default animation engine for each
 * test; the tests about actions and animations then swap in a recording engine, whose log of
 * strings shows which calls the layers made and in what order. The engine is set through a static
 * function of Layer, so it is shared by the layers a test creates and has to be in place before
 * the changes that are to be logged. Two small drawing types fill themselves with one colour, so
 * that a single pixel shows whether the drawing reached the stored contents.
 */
#include "Platform/UI/Layers/Layer.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Layers/AnimationEngine.h"
#include "Platform/UI/Layers/GradientLayer.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Layers/TextLayer.h"
#include "Platform/UI/Views/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using graphics::Color;
using graphics::Point;
using graphics::Rect;
using graphics::Size;
using ui::AnimatableValue;
using ui::Layer;
using ui::LayerPtr;
using ui::Transform3D;

namespace {

// The layer tree only keeps animations and hands them to the engine; these
// stand for the animation objects, which it never looks into.
std::shared_ptr<ui::Animation> fakeAnimation() {
    // The returned pointer shares ownership of the int but points at it under another type. It may
    // be compared and stored, never dereferenced. Releasing the last copy deletes the int, and two
    // fakes alive at once have different addresses, so tests can tell them apart.
    const auto holder = std::make_shared<int>(0);
    return std::shared_ptr<ui::Animation>(holder, reinterpret_cast<ui::Animation*>(holder.get()));
}

// Writes into the log of the engine that made it, held by reference, so an action must not outlive
// that engine.
struct RecordingAction : ui::Action {
    std::vector<std::string>& log;
    explicit RecordingAction(std::vector<std::string>& log) : log(log) {}
    void runActionForKey(const std::string& key, Layer& layer, const AnimatableValue& previous) override {
        // Reads the layer at the moment the action runs. If the setter ran the action before
        // storing the new value, this would still equal the previous one and the entry would say
        // unchanged. The optional is dereferenced unchecked, so the key must be one the layer can
        // read.
        const auto now = layer.valueForKeyPath(key);
        log.push_back("run " + key + (previous == *now ? " unchanged" : " changed"));
    }
};

// Records what the layer tree asks of the animation machinery.
struct RecordingEngine : ui::AnimationEngine {
    std::vector<std::string> log;

    ui::ActionPtr defaultActionForKey(Layer&, const std::string& key) override {
        log.push_back("default " + key);
        return std::make_shared<RecordingAction>(log);
    }
    ui::ActionPtr actionForView(ui::View&, Layer&, const std::string& key) override {
        log.push_back("view " + key);
        // With no action returned there is nothing to run, so a view's change leaves a "view"
        // entry without a "run" entry after it.
        return nullptr;
    }
    void animationAdded(Layer&, const std::string& key, const std::shared_ptr<ui::Animation>&,
                        const std::shared_ptr<ui::Animation>& replaced) override {
        // The replaced pointer is null when the key held no animation before.
        log.push_back("added " + key + (replaced ? " replacing" : ""));
    }
    void animationRemoved(Layer&, const std::string& key, const std::shared_ptr<ui::Animation>&) override {
        log.push_back("removed " + key);
    }
    void applyAnimations(const Layer&, Layer& presentation) override {
        log.push_back("apply");
        // A value the tests don't set on a model layer, so finding it on a layer shows that the
        // engine's values were applied there.
        presentation.setOpacity(0.25);
    }
};

class LayerTest : public ::testing::Test {
protected:
    // Since the scope restores the engine when the fixture is destroyed, a test may call
    // setAnimationEngine, even with null, and leave it at that.
    Layer::EngineScope engine_{std::make_shared<ui::DefaultAnimationEngine>()}; // the one before comes back after
};

// Fills its bounds red.
class RedLayer : public Layer {
public:
    // Filling bounds() instead of a rectangle at zero matters when the bounds have another origin,
    // as in the display test, where they start at (10, 10).
    void drawInContext(graphics::Context& context) override {
        context.setFillColor(Color::red());
        context.fill(bounds());
    }
    bool needsDisplayForKey(const std::string& key) const override { return key == "cornerRadius"; }
    // Copying as a RedLayer keeps the overridden drawing and redraw key in the copy.
    LayerPtr copyLayer() const override { return LayerPtr(new RedLayer(*this)); }
};

// Fills the rectangle it is asked to draw blue, through the current context.
class BlueView : public ui::View {
public:
    using View::View;
    // No context is passed in, so one must be current while this runs; it is used without a null
    // check.
    void drawRect(const Rect& rect) override {
        drawnRect = rect;
        const auto context = graphics::Context::current();
        context->setFillColor(Color::blue());
        context->fill(rect);
    }
    Rect drawnRect;
};

} // namespace

// Writes each value by key path, checks it through the ordinary getter, then reads it back by the
// same path.
TEST_F(LayerTest, ReadsAndWritesPropertiesByKeyPath) {
    struct Case {
        const char* keyPath;
        AnimatableValue value;
        std::function<bool(const Layer&)> check;
    };
    // Paths to a single part are checked against the whole property, to show that the rest is
    // kept: writing 7 to position.x turns (10, 20) into (7, 20). "transform.scale" sets all three
    // axes. Writing monostate clears the background colour.
    const Case cases[] = {
        {"position", Point{3, 4},
         [](const Layer& l) {
             return l.position() == Point{3, 4};
         }},
        {"position.x", 7.0,
         [](const Layer& l) {
             return l.position() == Point{7, 20};
         }},
        {"bounds.size.width", 50.0,
         [](const Layer& l) {
             return l.bounds() == Rect{0, 0, 50, 20};
         }},
        {"bounds.origin", Point{5, 6},
         [](const Layer& l) {
             return l.bounds() == Rect{5, 6, 10, 20};
         }},
        {"bounds.size", Size{1, 2},
         [](const Layer& l) {
             return l.bounds() == Rect{0, 0, 1, 2};
         }},
        {"opacity", 0.5, [](const Layer& l) { return l.opacity() == 0.5; }},
        {"hidden", true, [](const Layer& l) { return l.isHidden(); }},
        {"zPosition", 2.0, [](const Layer& l) { return l.zPosition() == 2; }},
        {"cornerRadius", 8.0, [](const Layer& l) { return l.cornerRadius() == 8; }},
        {"backgroundColor", Color::red(), [](const Layer& l) { return l.backgroundColor() == Color::red(); }},
        {"backgroundColor", std::monostate{}, [](const Layer& l) { return !l.backgroundColor(); }},
        {"shadowOffset.height", 5.0,
         [](const Layer& l) {
             return l.shadowOffset() == Size{0, 5};
         }},
        {"shadowOpacity", 0.3, [](const Layer& l) { return l.shadowOpacity() == 0.3; }},
        {"transform", Transform3D::makeScale(2, 2),
         [](const Layer& l) { return l.transform() == Transform3D::makeScale(2, 2); }},
        {"transform.scale", 3.0, [](const Layer& l) { return l.transform() == Transform3D::makeScale(3, 3, 3); }},
        {"transform.translation.x", 9.0,
         [](const Layer& l) { return l.transform() == Transform3D::makeTranslation(9, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyPath);
        // A fresh layer per case keeps one write from affecting the next check.
        const auto layer = std::make_shared<Layer>();
        layer->setPosition({10, 20});
        layer->setBounds({0, 0, 10, 20});
        EXPECT_TRUE(layer->setValueForKeyPath(c.keyPath, c.value));
        EXPECT_TRUE(c.check(*layer));
        // Variants are equal only if they hold the same alternative, so this checks the kind of
        // the value too. A cleared colour reads back as monostate, not as an empty optional.
        EXPECT_EQ(layer->valueForKeyPath(c.keyPath), c.value);
    }

    const auto layer = std::make_shared<Layer>();
    // Refused writes return false: a value of the wrong kind, a part that a point lacks, and a key
    // that only shape layers have. Reading an unknown key gives an empty optional, and the opacity
    // keeps its initial 1.
    EXPECT_FALSE(layer->setValueForKeyPath("opacity", Point{1, 1}));
    EXPECT_FALSE(layer->setValueForKeyPath("position.z", 1.0));
    EXPECT_FALSE(layer->setValueForKeyPath("strokeEnd", 0.5));
    EXPECT_EQ(layer->valueForKeyPath("noSuchKey"), std::nullopt);
    EXPECT_EQ(layer->opacity(), 1);
}

TEST_F(LayerTest, TransformKeyPathsKeepTheOtherParts) {
    const auto layer = std::make_shared<Layer>();
    // The order is scale, then rotation, then translation. The expected matrix below is built in
    // the same order, with only the angle changed.
    layer->setTransform(Transform3D::makeScale(2, 2)
                            .concatenating(Transform3D::makeRotation(0.3, 0, 0, 1))
                            .concatenating(Transform3D::makeTranslation(5, 6)));
    ASSERT_TRUE(layer->setValueForKeyPath("transform.rotation.z", std::numbers::pi / 2));
    const Transform3D expected = Transform3D::makeScale(2, 2)
                                     .concatenating(Transform3D::makeRotation(std::numbers::pi / 2, 0, 0, 1))
                                     .concatenating(Transform3D::makeTranslation(5, 6));
    const Transform3D actual = layer->transform();
    // Compared with a tolerance because the cosine of a rounded pi / 2 isn't exactly zero. A
    // quarter turn with scale 2 leaves about 0 in m11 and m22, and 2 in size in m12 and m21. The
    // translation is expected back exactly.
    EXPECT_NEAR(actual.m11, expected.m11, 1e-12);
    EXPECT_NEAR(actual.m12, expected.m12, 1e-12);
    EXPECT_NEAR(actual.m21, expected.m21, 1e-12);
    EXPECT_NEAR(actual.m22, expected.m22, 1e-12);
    EXPECT_EQ(actual.m41, 5);
    EXPECT_EQ(actual.m42, 6);
    // Without an axis, the rotation path reads the turn about z. std::get throws if the value
    // holds anything but a double.
    EXPECT_NEAR(std::get<double>(*layer->valueForKeyPath("transform.rotation")), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(std::get<double>(*layer->valueForKeyPath("transform.scale.x")), 2, 1e-12);
    // The translation comes back as a Size; a Point with the same numbers would not compare equal.
    EXPECT_EQ(layer->valueForKeyPath("transform.translation"), AnimatableValue(Size{5, 6}));
}

TEST_F(LayerTest, KindsOfLayersAddTheirOwnKeys) {
    const auto shape = std::make_shared<ui::ShapeLayer>();
    EXPECT_EQ(shape->fillColor(), Color::black());
    EXPECT_EQ(shape->strokeColor(), std::nullopt);
    EXPECT_TRUE(shape->setValueForKeyPath("strokeEnd", 0.5));
    EXPECT_TRUE(shape->setValueForKeyPath("lineDashPattern", std::vector<double>{2, 1}));
    EXPECT_TRUE(shape->setValueForKeyPath("fillColor", std::monostate{}));
    // A key of the base layer still works on the derived kind.
    EXPECT_TRUE(shape->setValueForKeyPath("opacity", 0.5));
    EXPECT_EQ(shape->strokeEnd(), 0.5);
    EXPECT_EQ(shape->lineDashPattern(), (std::vector<double>{2, 1}));
    EXPECT_EQ(shape->fillColor(), std::nullopt);
    EXPECT_EQ(shape->opacity(), 0.5);

    const auto gradient = std::make_shared<ui::GradientLayer>();
    EXPECT_TRUE(gradient->setValueForKeyPath("colors", std::vector<Color>{Color::red(), Color::blue()}));
    EXPECT_TRUE(gradient->setValueForKeyPath("endPoint.x", 1.0));
    EXPECT_EQ(gradient->colors().size(), 2u);
    // Only x was written; the 1 in y is the gradient's initial end point.
    EXPECT_EQ(gradient->endPoint(), (Point{1, 1}));
    EXPECT_EQ(gradient->startPoint(), (Point{0.5, 0}));

    const auto text = std::make_shared<ui::TextLayer>();
    EXPECT_TRUE(text->setValueForKeyPath("fontSize", 12.0));
    EXPECT_EQ(text->fontSize(), 12);
    EXPECT_FALSE(text->setValueForKeyPath("strokeEnd", 0.5));

    // A copy is of the same kind and carries the kind's fields.
    shape->setPath(graphics::Path::withRect({0, 0, 4, 4}));
    // The cast gives null if the copy is a plain Layer, so it is asserted before the fields are
    // read.
    const auto copy = std::dynamic_pointer_cast<ui::ShapeLayer>(shape->copyLayer());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->path(), shape->path());
    EXPECT_EQ(copy->strokeEnd(), 0.5);
}

TEST_F(LayerTest, ChangesRunTheirActions) {
    const auto engine = std::make_shared<RecordingEngine>();
    Layer::setAnimationEngine(engine);

    // A standalone layer takes the engine's implicit action, after the change.
    const auto layer = std::make_shared<Layer>();
    layer->setOpacity(0.5);
    layer->setValueForKeyPath("position.x", 4.0);
    // Writing position.x is reported under "position": actions are looked up by the whole
    // property, not by the part that was written.
    EXPECT_EQ(engine->log, (std::vector<std::string>{"default opacity", "run opacity changed", "default position",
                                                     "run position changed"}));

    // A view's layer asks the view, which never falls back to implicit actions.
    const auto view = std::make_shared<ui::View>(Rect{0, 0, 10, 10});
    // Drops anything logged while the view was built, leaving only the two changes below.
    engine->log.clear();
    view->setAlpha(0.5);
    view->setCenter({1, 1});
    // Alpha and centre arrive under the layer's own names, opacity and position.
    EXPECT_EQ(engine->log, (std::vector<std::string>{"view opacity", "view position"}));

    // A presentation copy is the model with the engine's values, and its own
    // changes run nothing.
    engine->log.clear();
    const auto presentation = layer->presentationLayer();
    EXPECT_EQ(engine->log, (std::vector<std::string>{"apply"}));
    EXPECT_EQ(presentation->opacity(), 0.25);
    EXPECT_EQ(presentation->position(), layer->position());
    EXPECT_EQ(layer->opacity(), 0.5);
    EXPECT_TRUE(presentation->isPresentationCopy());
    EXPECT_EQ(presentation->modelLayer(), layer);
    // Asking a presentation copy for its presentation gives the same object. The log check below
    // also proves that this didn't call the engine a second time.
    EXPECT_EQ(presentation->presentationLayer(), presentation);
    EXPECT_EQ(layer->modelLayer(), layer);
    presentation->setCornerRadius(3);
    EXPECT_EQ(engine->log, (std::vector<std::string>{"apply"}));

    // Without an engine a presentation layer is still returned, carrying the model's 0.5 instead
    // of 0.25.
    Layer::setAnimationEngine(nullptr);
    EXPECT_EQ(layer->presentationLayer()->opacity(), 0.5);
}

TEST_F(LayerTest, KeepsAnimationsByKey) {
    const auto engine = std::make_shared<RecordingEngine>();
    Layer::setAnimationEngine(engine);
    const auto layer = std::make_shared<Layer>();
    const auto first = fakeAnimation();
    const auto second = fakeAnimation();
    layer->addAnimation(first, "opacity");
    layer->addAnimation(fakeAnimation(), "position");
    layer->addAnimation(second, "opacity");
    EXPECT_EQ(layer->animationForKey("opacity"), second);
    // Replacing an animation moves its key to the end: opacity was added first but is now listed
    // after position.
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"position", "opacity"}));

    layer->addAnimation(fakeAnimation(), "");
    layer->addAnimation(fakeAnimation(), "");
    // The count goes from 2 to 4, so neither of these two adds replaced the other.
    EXPECT_EQ(layer->animationKeys().size(), 4u);

    // Detaching hands the animation back and leaves no entry in the log, unlike removing it.
    EXPECT_EQ(layer->detachAnimation("position") != nullptr, true);
    layer->removeAnimationForKey("opacity");
    // Removing a key that is already gone does nothing and logs nothing.
    layer->removeAnimationForKey("opacity");
    EXPECT_EQ(layer->animationForKey("opacity"), nullptr);
    layer->removeAllAnimations();
    EXPECT_TRUE(layer->animationKeys().empty());
    const auto& log = engine->log;
    // Five adds take entries 0 to 4, the one effective removal of opacity is entry 5, and
    // removeAllAnimations logs the last two. A call to animationRemoved from detachAnimation would
    // make it nine.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0], "added opacity");
    EXPECT_EQ(log[1], "added position");
    EXPECT_EQ(log[2], "added opacity replacing");
    EXPECT_EQ(log[5], "removed opacity");
    // rfind with position 0 tests for a prefix, which leaves open the order and the keys of these
    // two.
    EXPECT_EQ(log[6].rfind("removed ", 0), 0u);
    EXPECT_EQ(log[7].rfind("removed ", 0), 0u);
}

TEST_F(LayerTest, KeepsItsSublayersInOrder) {
    const auto root = std::make_shared<Layer>();
    std::vector<LayerPtr> l;
    for (int i = 0; i < 5; ++i) l.push_back(std::make_shared<Layer>());
    root->addSublayer(l[0]);
    root->addSublayer(l[1]);
    root->insertSublayerAt(l[2], 0);
    root->insertSublayerAbove(l[3], l[2]);
    root->insertSublayerBelow(l[4], l[1]);
    // Above means later in the list and below means earlier. By index the list grows as 0; 0 1; 2
    // 0 1; 2 3 0 1; 2 3 0 4 1.
    EXPECT_EQ(root->sublayers(), (std::vector<LayerPtr>{l[2], l[3], l[0], l[4], l[1]}));
    // The replacement is already a sublayer here. It leaves its old place at the end and takes
    // that of l[0], so it appears once.
    root->replaceSublayer(l[0], l[1]);
    EXPECT_EQ(root->sublayers(), (std::vector<LayerPtr>{l[2], l[3], l[1], l[4]}));
    EXPECT_EQ(l[0]->superlayer(), nullptr);
    l[4]->removeFromSuperlayer();
    EXPECT_EQ(root->sublayers(), (std::vector<LayerPtr>{l[2], l[3], l[1]}));

    // Moving a layer takes it out of its old superlayer.
    l[3]->addSublayer(l[2]);
    EXPECT_EQ(root->sublayers(), (std::vector<LayerPtr>{l[3], l[1]}));
    EXPECT_EQ(l[2]->superlayer(), l[3]);
    EXPECT_TRUE(l[2]->isDescendantOf(*root));
    // l[2] lies under l[3], which lies under root, so this would close a cycle. Adding a layer to
    // itself is refused in the same way.
    EXPECT_THROW(l[2]->addSublayer(root), foundation::Exception);
    EXPECT_THROW(root->addSublayer(root), foundation::Exception);

    // A mask belongs to no superlayer.
    root->setMask(l[1]);
    EXPECT_EQ(l[1]->superlayer(), nullptr);
    EXPECT_EQ(root->sublayers(), (std::vector<LayerPtr>{l[3]}));
}

TEST_F(LayerTest, AnchorPointPlacesTheBoundsAndHitTestingFindsTheFrontmostLayer) {
    const auto root = std::make_shared<Layer>();
    root->setFrame({0, 0, 200, 200});
    const auto a = std::make_shared<Layer>();
    a->setBounds({0, 0, 100, 50});
    a->setAnchorPoint({0, 0});
    a->setPosition({20, 30});
    // With the anchor at the corner of the bounds, the position is the frame's origin.
    EXPECT_EQ(a->frame(), (Rect{20, 30, 100, 50}));
    a->setAffineTransform(graphics::AffineTransform::makeRotation(std::numbers::pi / 2));
    // Turned about its top-left corner: it now hangs to the left of (20, 30).
    const Rect turned = a->frame();
    EXPECT_NEAR(turned.origin.x, -30, 1e-9);
    EXPECT_NEAR(turned.origin.y, 30, 1e-9);
    EXPECT_NEAR(turned.size.width, 50, 1e-9);
    EXPECT_NEAR(turned.size.height, 100, 1e-9);
    a->setAffineTransform({});
    root->addSublayer(a);

    const auto b = std::make_shared<Layer>();
    b->setFrame({50, 40, 100, 100});
    root->addSublayer(b);
    const auto child = std::make_shared<Layer>();
    child->setFrame({90, 90, 50, 50}); // reaches past b's bounds
    b->addSublayer(child);

    // In root's coordinates a covers x 20 to 120 and y 30 to 80, b covers 50 to 150 and 40 to 140,
    // and the child 140 to 190 and 130 to 180. Where a and b overlap, the later sublayer wins. The
    // child is found at (145, 145) even though that is below b.
    EXPECT_EQ(root->hitTest({60, 50}), b);
    EXPECT_EQ(root->hitTest({30, 40}), a);
    EXPECT_EQ(root->hitTest({145, 145}), child);
    EXPECT_EQ(root->hitTest({300, 10}), nullptr);
    a->setZPosition(1);
    // A higher z position outranks the order of the sublayers.
    EXPECT_EQ(root->hitTest({60, 50}), a);
    // Masking to its bounds, b keeps only the part of the child inside them.
    b->setMasksToBounds(true);
    // y = 145 is past b's lower edge at 140, so both b and the child are passed over and root
    // itself is hit. At y = 135 the point is inside both again.
    EXPECT_EQ(root->hitTest({145, 145}), root);
    EXPECT_EQ(root->hitTest({145, 135}), child);
    a->setHidden(true);
    // A hidden layer is skipped, even with the higher z position.
    EXPECT_EQ(root->hitTest({60, 50}), b);
    // The child's origin is (140, 130) in root and a's is (20, 30), which leaves (120, 100).
    // Hiding a doesn't affect the conversion.
    EXPECT_EQ(child->convertPointToLayer({0, 0}, a.get()), (Point{120, 100}));
    EXPECT_EQ(a->convertRectFromLayer({0, 0, 10, 10}, child.get()), (Rect{120, 100, 10, 10}));
}

TEST_F(LayerTest, DisplaysWhatALayerOrAViewDraws) {
    const auto layer = std::make_shared<RedLayer>();
    layer->setBounds({10, 10, 4, 3});
    layer->setContentsScale(2);
    layer->displayIfNeeded();
    // A new plain layer isn't marked for display, so the call above drew nothing.
    EXPECT_EQ(layer->drawnContents(), nullptr);
    layer->setNeedsDisplay();
    layer->displayIfNeeded();
    ASSERT_TRUE(layer->drawnContents());
    EXPECT_FALSE(layer->needsDisplay());
    // Bounds of 4 by 3 points at scale 2 give 8 by 6 pixels. Pixel (7, 5) is the last one; red
    // there shows that the bounds' origin of (10, 10) was mapped to the image's corner.
    EXPECT_EQ(layer->drawnContents()->pixelWidth(), 8);
    EXPECT_EQ(layer->drawnContents()->pixelHeight(), 6);
    EXPECT_EQ(layer->drawnContents()->pixelAt(7, 5), (graphics::Image::Pixel{255, 0, 0, 255}));
    // Its own key asks for a redraw; others do not.
    layer->setOpacity(0.5);
    EXPECT_FALSE(layer->needsDisplay());
    layer->setCornerRadius(2);
    EXPECT_TRUE(layer->needsDisplay());

    const auto view = std::make_shared<BlueView>(Rect{0, 0, 5, 5});
    // Unlike the plain layer above, this view's layer starts out marked for display.
    EXPECT_TRUE(view->layer()->needsDisplay());
    EXPECT_EQ(view->layer()->contentsScale(), graphics::Screen::main()->scale());
    EXPECT_EQ(ui::View::viewForLayer(*view->layer()), view);
    view->layer()->displayIfNeeded();
    EXPECT_EQ(view->drawnRect, (Rect{0, 0, 5, 5}));
    EXPECT_EQ(view->layer()->drawnContents()->pixelAt(0, 0), (graphics::Image::Pixel{0, 0, 255, 255}));
    // The context that was current during drawRect must not stay current afterwards.
    EXPECT_EQ(graphics::Context::current(), nullptr);

    // A view whose content mode is redraw displays again when resized.
    view->setContentMode(ui::ContentMode::Redraw);
    view->setBounds({0, 0, 6, 6});
    EXPECT_TRUE(view->layer()->needsDisplay());
}
