#include "Classes/MapSurface/OVSVGMap.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/MapSurface/OVHillCurve.h"
#include "Classes/MapSurface/OVSVGTileWork.h"
#include "EmbeddedLibs/svgreader/SVGDocument.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Layer.h"
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using foundation::ErrorPtr;
using foundation::JSON;

double OV_hill2d(double x) {
    const double n = OVHillCurveExponent;
    const double xn = std::pow(x, n);
    return OVHillCurveMaximum * xn / (std::pow(OVHillCurveHalfScale, n) + xn);
}

namespace {

// Fetched plans waiting to be read, and the serial queue that reads them
// one at a time (so that waiting reads hold no worker thread, and a view's
// floors are read in the order they are wanted). Each plan handed in queues one read of the newest plan
// waiting, newest by when it was asked for (a fetched plan: when its fetch
// began, whatever order the answers come in): after quick switches between
// floors, the floor asked for last is read first, and the plans of floors
// left behind meanwhile, asked to stop, cost next to nothing.
struct ReadingQueue : foundation::Installable<ReadingQueue> {
    struct Plan {
        std::shared_ptr<const foundation::Data> data;
        OVSVGMap::Completion completion;
        std::stop_token stop;
        std::uint64_t asked = 0;
    };

    std::uint64_t ask() { return ++asks; }
    void add(Plan plan) {
        foundation::MutexLock lock(mutex);
        waiting.push_back(std::move(plan));
    }
    std::optional<Plan> takeNewest() {
        foundation::MutexLock lock(mutex);
        if (waiting.empty()) return std::nullopt;
        const auto newest = std::ranges::max_element(waiting, {}, &Plan::asked);
        Plan plan = std::move(*newest);
        waiting.erase(newest);
        return plan;
    }

    const foundation::DispatchQueuePtr queue = foundation::DispatchQueue::create("OVSVGMap reading");
    std::atomic<std::uint64_t> asks{0};
    foundation::Mutex mutex;
    std::vector<Plan> waiting GUARDED_BY(mutex);
};

ErrorPtr parseError(const std::string& reason) {
    return foundation::Error::withDescription(foundation::CocoaErrorDomain, 3840,
                                              "The floor plan could not be read as SVG: " + reason);
}

} // namespace

OVSVGMap::OVSVGMap(const graphics::Rect& rect) : size_(rect.size) {}

// ---- Fetching and parsing

std::shared_ptr<OVSessionOperation> OVSVGMap::requestForMapWithURL(const std::string& url, Completion completion,
                                                                   std::stop_token stop) {
    const auto manager = OVEditorRequestManager::manager();
    if (!manager) {
        if (completion) completion(nullptr, ErrorHelpers::_networkIncompleteDataFound());
        return nullptr;
    }
    auto request = manager->GET(url, nullptr, OVResponseEncodingImage);
    if (request) request->setMaximumResponseBodyLength(kMaximumPlanLength);
    const std::uint64_t asked = ReadingQueue::shared()->ask();
    return manager->sendRequest(request, true,
                                [completion = std::move(completion), stop = std::move(stop), asked](
                                    const OVResponseObject& object, const net::URLResponsePtr&, const ErrorPtr& error) {
                                    if (!completion) return;
                                    if (error) return completion(nullptr, error);
                                    auto data = object.sharedData();
                                    if (!data) return completion(nullptr, parseError("the answer holds no SVG bytes"));
                                    read(std::move(data), completion, stop, asked);
                                });
}

void OVSVGMap::loadMapWithSVGData(foundation::Data data, Completion completion, std::stop_token stop) {
    read(std::make_shared<const foundation::Data>(std::move(data)), std::move(completion), std::move(stop),
         ReadingQueue::shared()->ask());
}

void OVSVGMap::read(std::shared_ptr<const foundation::Data> data, Completion completion, std::stop_token stop,
                    std::uint64_t asked) {
    const auto reading = ReadingQueue::shared();
    reading->add({std::move(data), std::move(completion), std::move(stop), asked});
    reading->queue->async([reading] {
        auto plan = reading->takeNewest();
        if (!plan) return;
        ErrorPtr error;
        auto map = mapWithSVGData(*plan->data, &error, plan->stop);
        plan->data = nullptr;
        if (plan->stop.stop_requested()) {
            OVLogInfo("Stopped reading a floor plan no view waits for: %@", error ? error->localizedDescription() : "");
            return;
        }
        if (error) map = nullptr;
        foundation::DispatchQueue::main()->async(
            [map = std::move(map), error = std::move(error), completion = std::move(plan->completion)] {
                if (completion) completion(map, error);
            });
    });
}

OVSVGMapPtr OVSVGMap::mapWithSVGData(const foundation::Data& data, ErrorPtr* error, std::stop_token stop) {
    auto map = std::make_shared<OVSVGMap>();
    // No lock: a read has its own bytes, parser and document and shares
    // no file, so plans are read side by side.
    // Each top-level layer becomes its group as soon as it has been read;
    // its shapes became paths as they were read, and went: the elements of
    // the whole plan are never held at once, and no layers are made.
    std::size_t topLevelLayers = 0;
    auto document = std::make_shared<OV_SVGDocument>();
    document->drawTopLevelLayersAsRead([&](SVGDrawnLayer layer) {
        ++topLevelLayers;
        map->addGroup(layer);
    });
    std::string reason = "the bytes are not a well-formed SVG document";
    try {
        if (!document->parseData(data, &reason, stop)) document = nullptr;
        else if (!document->hasSVGElement()) {
            document = nullptr;
            reason = "the document has no svg element";
        }
    } catch (const std::exception& exception) {
        OVLogInfo("SVG parsing exception:%@", std::string(exception.what()));
        document = nullptr;
        reason = exception.what();
    }
    if (!document) {
        map->removeGroups();
        if (error) *error = parseError(reason);
        return map;
    }
    map->size_ = {document->width(), document->height()};
    document = nullptr;
    // Only named top-level layers are drawn: a plan without one would show
    // nothing, and is refused as an unreadable one is.
    if (map->groups().empty()) {
        const std::string description = foundation::stringWithFormat(
            "The floor plan has nothing to draw: it has no named top-level layer (%lu unnamed).",
            static_cast<unsigned long>(topLevelLayers));
        OVLogError("%@", description);
        if (error) *error = foundation::Error::withDescription(foundation::CocoaErrorDomain, 3840, description);
    }
    return map;
}

void OVSVGMap::buildGroupsFromLayerTree(const std::shared_ptr<ui::Layer>& root) {
    foundation::assertMainThread();
    removeGroups();
    if (!root) return;
    for (const auto& layer : root->sublayers()) {
        if (layer->name().empty()) continue;
        auto group = OVSVGPathGroup::fromCALayer(layer);
        foundation::MutexLock lock(groupLock_);
        group->setTransform(transform_);
        groups_.push_back(std::move(group));
    }
}

void OVSVGMap::removeGroups() {
    foundation::MutexLock lock(groupLock_);
    groups_.clear();
}

void OVSVGMap::addGroup(SVGDrawnLayer& layer) {
    if (layer.name().empty()) return;
    auto group = OVSVGPathGroup::fromDrawnLayer(layer);
    foundation::MutexLock lock(groupLock_);
    group->setTransform(transform_);
    groups_.push_back(std::move(group));
}

// ---- Settings handed to the groups

void OVSVGMap::forEachGroup(const std::function<void(OVSVGPathGroup&)>& change) {
    foundation::MutexLock lock(groupLock_);
    const auto groups = groups_;
    for (const auto& group : groups) change(*group);
}

void OVSVGMap::setMapScale(double mapScale) {
    {
        foundation::MutexLock lock(groupLock_);
        mapScale_ = mapScale;
    }
    const double diagonal = std::hypot(size_.width, size_.height);
    forEachGroup([&](OVSVGPathGroup& group) {
        group.setMapSize(diagonal);
        group.setMapScale(mapScale);
        group.buildLimitations();
    });
}

void OVSVGMap::setViewport(graphics::Size viewport) {
    {
        foundation::MutexLock lock(groupLock_);
        viewport_ = viewport;
    }
    forEachGroup([&](OVSVGPathGroup& group) {
        group.setViewport(viewport);
        group.buildLimitations();
    });
}

void OVSVGMap::setTransform(const graphics::AffineTransform& transform) {
    {
        foundation::MutexLock lock(groupLock_);
        transform_ = transform;
    }
    forEachGroup([&](OVSVGPathGroup& group) { group.setTransform(transform); });
}

double OVSVGMap::mapScale() const {
    foundation::MutexLock lock(groupLock_);
    return mapScale_;
}

graphics::Size OVSVGMap::viewport() const {
    foundation::MutexLock lock(groupLock_);
    return viewport_;
}

graphics::AffineTransform OVSVGMap::transform() const {
    foundation::MutexLock lock(groupLock_);
    return transform_;
}

double OVSVGMap::zoomScalar() const {
    foundation::MutexLock lock(groupLock_);
    return zoomScalar_;
}

void OVSVGMap::setZoomScalar(double zoomScalar) {
    foundation::MutexLock lock(groupLock_);
    zoomScalar_ = zoomScalar;
}

std::vector<OVSVGPathGroupPtr> OVSVGMap::groups() const {
    foundation::MutexLock lock(groupLock_);
    return groups_;
}

// ---- Drawing

std::int32_t OVSVGMap::zoomLevelForContextScale(double a) const {
    const double screenScale = graphics::Screen::main()->scale();
    foundation::MutexLock lock(groupLock_);
    if (mapScale_ == 0) return 0;
    // The side of a 256-point tile in map units; the diagonal of a square
    // two tiles wide, in metres, picks the level.
    const double base = 256 * screenScale / a;
    const double level = std::floor(OV_hill2d(std::sqrt(8 * base * base) / (mapScale_ * screenScale * zoomScalar_)));
    if (!std::isfinite(level)) return 0;
    return static_cast<std::int32_t>(std::clamp(level, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

void OVSVGMap::drawToContext(graphics::Context& context) { drawToContext(context, context.clipBoundingBox()); }

void OVSVGMap::drawToContext(graphics::Context& context, const graphics::Rect& rect) {
    const std::int32_t level = zoomLevelForContextScale(context.currentTransform().a);
    foundation::MutexLock lock(groupLock_);
    const auto groups = groups_;
    OVSVGTileWork work(context);
    std::string firstLeftOut;
    for (const auto& group : groups) {
        if (!OVSVGPathGroup::meets(group->frame(), rect)) continue;
        // The time may run out as a group's last batch is painted: the
        // group is whole, and the next left out.
        const std::size_t leftOut = work.elementsLeftOut();
        try {
            group->drawGroupInContext(context, rect, level, work);
        } catch (const std::exception& exception) {
            OVLogError("Floor-plan group %@ could not be drawn: %@", group->name(), std::string(exception.what()));
        }
        if (firstLeftOut.empty() && work.elementsLeftOut() > leftOut) firstLeftOut = group->name();
    }
    if (work.elementsLeftOut() > 0 && !toldOfWorkLeftOut_) {
        toldOfWorkLeftOut_ = true;
        // Which bound ended it: the count's, or the drawing thread's time
        // past it (a plan the count misses).
        const std::string past = work.endedForTime() ? "processor time" : "work";
        OVLogError("The floor plan is too dense to draw whole: a tile of %g by %g map units left out %lu path "
                   "elements, from group %@ on, past the %@ a tile may take. Further tiles that leave some out are "
                   "not logged.",
                   rect.size.width, rect.size.height, static_cast<unsigned long>(work.elementsLeftOut()), firstLeftOut,
                   past);
    }
}

// ---- Archiving

const foundation::CodingClass& OVSVGMap::codingClass() {
    static const foundation::CodingClass coding{"OVSVGMap", &OVSVGMap::initWithCoder};
    return coding;
}

void OVSVGMap::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    foundation::MutexLock lock(groupLock_);
    coder.encodeDouble(mapScale_, "mapScale");
    coder.encodeDouble(zoomScalar_, "zoomScalar");
    coder.encodePropertyList(JSON::array({size_.width, size_.height}), "size");
    coder.encodeArrayOfObjects(groups_, "groups");
}

std::shared_ptr<foundation::Object> OVSVGMap::initWithCoder(foundation::KeyedUnarchiver& coder) {
    auto map = std::make_shared<OVSVGMap>();
    if (const auto size = coder.decodePropertyList("size");
        size && size->is_array() && size->size() == 2 && (*size)[0].is_number() && (*size)[1].is_number())
        map->size_ = {(*size)[0].get<double>(), (*size)[1].get<double>()};
    auto groups = coder.decodeArrayOfObjectsOfClass<OVSVGPathGroup>("groups");
    const double zoomScalar = coder.decodeDouble("zoomScalar");
    {
        foundation::MutexLock lock(map->groupLock_);
        if (groups) {
            for (auto& group : *groups)
                if (group) map->groups_.push_back(std::move(group));
        }
        map->zoomScalar_ = zoomScalar;
    }
    map->setMapScale(coder.decodeDouble("mapScale"));
    return map;
}

std::optional<foundation::Data> OVSVGMap::cacheData() const {
    return foundation::KeyedArchiver::archivedDataWithRootObject(*this);
}

// Only a map may come out of the blob; its own reads accept only groups,
// and theirs only styles (whose reads accept only colours).
OVSVGMapPtr OVSVGMap::mapWithCacheData(const std::optional<foundation::Data>& data) {
    if (!data) return nullptr;
    return foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVSVGMap>(*data);
}
