#include "Platform/UI/Layers/TiledLayer.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/WorkerPool.h"
#include "Platform/Graphics/Context.h"
#include "Platform/UI/Layers/LayerDelegate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <compare>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace ui {

using graphics::Context;
using graphics::ImagePtr;
using graphics::Rect;
using graphics::Size;

namespace {

// Tiles shrunk at rest in one frame; the others are drawn roughly meanwhile,
// so that no frame takes much longer than the others.
constexpr int kShrunkCopiesPerFrame = 4;

// Cached tile pixels per layer before the least recently shown tiles go.
constexpr std::size_t kCacheBytes = 128u << 20;

// Landings whose place a layer keeps for the compositor (see
// contentChangeSince); beyond them, an older change may be anywhere.
constexpr std::size_t kLandingsKept = 64;

// Turned tiles are sampled pixel by pixel, the costliest drawing of a frame:
// a drawing of them over this many screen pixels or more is split into
// bands of this many rows, drawn at once on the workers.
constexpr double kPixelsInBands = 256 * 256;
constexpr int kBandRows = 64;

// The process-wide tile workers: a queue of drawing jobs served by at most
// as many worker threads as the machine has cores.
class TileQueue {
public:
    static TileQueue& shared() {
        static TileQueue* queue = new TileQueue; // lives as long as the workers
        return *queue;
    }

    void submit(std::function<void()> job) { enqueue(std::move(job), false); }

    // Calls part(0) ... part(count - 1) at once on the workers and the
    // calling thread, and returns when all have run. The parts go before
    // the queued tiles, and the calling thread takes every part no worker
    // has started: it never waits for a worker that is busy with a tile,
    // only for parts already under way, which wait for nothing.
    void runAtOnce(int count, const std::function<void(int)>& part) {
        struct Parts {
            std::atomic<int> next{0};
            foundation::Mutex mutex;
            std::condition_variable finished;
            int done GUARDED_BY(mutex) = 0;
        };
        const auto parts = std::make_shared<Parts>();
        // A worker that comes after the last part was taken finds none and
        // never touches `part`.
        const auto take = [parts, count, &part] {
            for (int index; (index = parts->next.fetch_add(1)) < count;) {
                part(index);
                foundation::MutexLock lock(parts->mutex);
                if (++parts->done == count) parts->finished.notify_all();
            }
        };
        for (int helper = 1; helper < count && helper < int(maxWorkers_); ++helper) enqueue(take, true);
        take();
        foundation::MutexLock lock(parts->mutex);
        while (parts->done != count) lock.wait(parts->finished);
    }

    void drain() {
        foundation::MutexLock lock(mutex_);
        while (unfinished_ != 0) lock.wait(idle_);
    }

    bool isIdle() {
        foundation::MutexLock lock(mutex_);
        return unfinished_ == 0;
    }

private:
    TileQueue() : maxWorkers_(std::max(2u, std::thread::hardware_concurrency())) {}

    void enqueue(std::function<void()> job, bool first) {
        foundation::MutexLock lock(mutex_);
        if (first) jobs_.push_front(std::move(job));
        else jobs_.push_back(std::move(job));
        ++unfinished_;
        if (workers_ < maxWorkers_) {
            ++workers_;
            foundation::WorkerPool::shared().submit([this] { work(); });
        }
    }

    void work() {
        foundation::MutexLock lock(mutex_);
        while (!jobs_.empty()) {
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
            if (--unfinished_ == 0) idle_.notify_all();
        }
        --workers_;
    }

    // Guards: jobs_, unfinished_ (jobs submitted and not yet done; idle_ is
    // told when it reaches 0), workers_.
    foundation::Mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_ GUARDED_BY(mutex_);
    std::size_t unfinished_ GUARDED_BY(mutex_) = 0;
    unsigned workers_ GUARDED_BY(mutex_) = 0;
    const unsigned maxWorkers_;
};

double pixelsPerPointOf(const graphics::AffineTransform& transform) {
    return std::sqrt(std::abs(transform.a * transform.d - transform.b * transform.c));
}

long floorDiv(double value, double side) { return static_cast<long>(std::floor(value / side)); }

// Whether two transforms turn and scale alike (they may move differently).
bool sameLinearPart(const graphics::AffineTransform& one, const graphics::AffineTransform& other) {
    return one.a == other.a && one.b == other.b && one.c == other.c && one.d == other.d;
}

bool turns(const graphics::AffineTransform& transform) {
    return std::abs(transform.b) > 1e-9 || std::abs(transform.c) > 1e-9;
}

} // namespace

struct TiledLayer::TileKey {
    std::size_t level;
    long column;
    long row;
    auto operator<=>(const TileKey&) const = default;
};

struct TiledLayer::Tiles {
    struct Entry {
        ImagePtr image;
        std::uint64_t lastShown = 0;
        // The tile shrunk to the pixels it covered when last shown shrunk
        // at rest (see drawCachedTile).
        ImagePtr shrunk;
    };

    // Guards every field below: the layer draws on the main thread (or the
    // renderer's), the tile workers fill the cache.
    foundation::Mutex mutex;
    std::map<TileKey, Entry> cache GUARDED_BY(mutex);
    std::set<TileKey> pending GUARDED_BY(mutex);
    std::uint64_t generation GUARDED_BY(mutex) = 0;
    std::uint64_t frame GUARDED_BY(mutex) = 0;
    std::size_t bytes GUARDED_BY(mutex) = 0;
    // The transform of the last drawing in a context that favours speed in
    // motion.
    std::optional<graphics::AffineTransform> lastTransform GUARDED_BY(mutex);
    // The change count when the tiles last changed what the layer shows
    // (a tile drawn, a rough drawing to be made exact).
    std::atomic<std::uint64_t> stamp{0};
    // Where the tiles landed (bounds coordinates), oldest first, each with
    // its change count, since the count `unplaced` of the last change that
    // may show anywhere (a rough drawing to be made exact, or a landing no
    // longer kept).
    std::deque<std::pair<std::uint64_t, Rect>> landed GUARDED_BY(mutex);
    std::uint64_t unplaced GUARDED_BY(mutex) = 0;
    std::size_t drawingsInBands GUARDED_BY(mutex) = 0;

    void noteChange() REQUIRES(mutex) {
        unplaced = Layer::noteChangeFromAnyThread();
        landed.clear();
        stamp.store(unplaced, std::memory_order_release);
    }
    void noteLanding(const Rect& rect) REQUIRES(mutex) {
        const std::uint64_t count = Layer::noteChangeFromAnyThread();
        if (landed.size() == kLandingsKept) {
            unplaced = landed.front().first;
            landed.pop_front();
        }
        landed.emplace_back(count, rect);
        stamp.store(count, std::memory_order_release);
    }

    void clear() REQUIRES(mutex) {
        cache.clear();
        pending.clear();
        bytes = 0;
        ++generation;
    }
    void evictBeyondBudget() REQUIRES(mutex) {
        while (bytes > kCacheBytes) {
            auto oldest = cache.end();
            for (auto it = cache.begin(); it != cache.end(); ++it)
                if (it->second.lastShown < frame &&
                    (oldest == cache.end() || it->second.lastShown < oldest->second.lastShown))
                    oldest = it;
            if (oldest == cache.end()) return; // everything is on screen
            bytes -= imageBytes(oldest->second.image) + imageBytes(oldest->second.shrunk);
            cache.erase(oldest);
        }
    }
    static std::size_t imageBytes(const ImagePtr& image) {
        return image ? std::size_t(image->pixelWidth()) * image->pixelHeight() * 4 : 0;
    }
};

TiledLayer::TiledLayer() : tiles_(std::make_shared<Tiles>()) {}

TiledLayer::~TiledLayer() = default;

LayerPtr TiledLayer::copyLayer() const { return LayerPtr(new TiledLayer(*this)); }

// ---- Settings

void TiledLayer::setTileSize(Size size) {
    foundation::assertMainThread();
    if (!(size.width >= 1 && size.height >= 1) || size == tileSize_) return;
    tileSize_ = size;
    invalidateTiles();
}

void TiledLayer::setLevelsOfDetail(std::size_t levels) {
    foundation::assertMainThread();
    levels = std::max<std::size_t>(1, levels);
    if (levels == levelsOfDetail_) return;
    levelsOfDetail_ = levels;
    levelsOfDetailBias_ = std::min(levelsOfDetailBias_, levelsOfDetail_ - 1);
    invalidateTiles();
}

void TiledLayer::setLevelsOfDetailBias(std::size_t bias) {
    foundation::assertMainThread();
    bias = std::min(bias, levelsOfDetail_ - 1);
    if (bias == levelsOfDetailBias_) return;
    levelsOfDetailBias_ = bias;
    invalidateTiles();
}

void TiledLayer::invalidateTiles() {
    noteChange();
    foundation::MutexLock lock(tiles_->mutex);
    tiles_->clear();
}

void TiledLayer::display() { invalidateTiles(); }

// ---- Levels and tiles

double TiledLayer::scaleOfLevel(std::size_t level) const {
    return std::ldexp(1.0, static_cast<int>(levelsOfDetailBias_) - static_cast<int>(level));
}

std::size_t TiledLayer::levelForScale(double pixelsPerPoint) const {
    const double contentsScale = this->contentsScale() > 0 ? this->contentsScale() : 1;
    std::size_t level = 0;
    // A little slack, so a scale that is a level's own picks that level.
    while (level + 1 < levelsOfDetail_ && scaleOfLevel(level + 1) * contentsScale >= pixelsPerPoint * (1 - 1e-9))
        ++level;
    return level;
}

Rect TiledLayer::tileRect(std::size_t level, long column, long row) const {
    const double pixelsPerPoint = scaleOfLevel(level) * (contentsScale() > 0 ? contentsScale() : 1);
    const double width = tileSize_.width / pixelsPerPoint, height = tileSize_.height / pixelsPerPoint;
    const Rect bounds = this->bounds().standardized();
    const Rect tile{bounds.origin.x + column * width, bounds.origin.y + row * height, width, height};
    return tile.intersection(bounds);
}

std::size_t TiledLayer::cachedTileCount() const {
    foundation::MutexLock lock(tiles_->mutex);
    return tiles_->cache.size();
}

std::uint64_t TiledLayer::contentStamp() const {
    return std::max(Layer::contentStamp(), tiles_->stamp.load(std::memory_order_acquire));
}

std::optional<Rect> TiledLayer::contentChangeSince(std::uint64_t stamp) const {
    if (Layer::contentStamp() > stamp) return std::nullopt;
    foundation::MutexLock lock(tiles_->mutex);
    if (tiles_->unplaced > stamp) return std::nullopt;
    Rect changed = Rect::null();
    for (const auto& [count, rect] : tiles_->landed)
        if (count > stamp) changed = changed.unionWith(rect);
    return changed;
}

std::size_t TiledLayer::drawingsInBands() const {
    foundation::MutexLock lock(tiles_->mutex);
    return tiles_->drawingsInBands;
}

std::size_t TiledLayer::pendingTileCount() const {
    foundation::MutexLock lock(tiles_->mutex);
    return tiles_->pending.size();
}

void TiledLayer::drainTileQueue() { TileQueue::shared().drain(); }

bool TiledLayer::isTileQueueIdle() { return TileQueue::shared().isIdle(); }

// ---- Drawing

bool TiledLayer::renderOwnContent(Context& context) {
    drawTiles(context);
    return true;
}

Rect TiledLayer::delegateDrawingRect(const Context& context) const {
    return context.clipBoundingBox().intersection(bounds());
}

void TiledLayer::drawTiles(Context& context) {
    const Rect bounds = this->bounds().standardized();
    const Rect visible = context.clipBoundingBox().intersection(bounds);
    const double screenPixelsPerPoint = pixelsPerPointOf(context.currentTransform());
    if (visible.isNull() || visible.isEmpty() || !(screenPixelsPerPoint > 0)) return;

    const double contentsScale = this->contentsScale() > 0 ? this->contentsScale() : 1;
    std::size_t level = levelForScale(screenPixelsPerPoint);
    Sampling sampling = samplingFor(context, screenPixelsPerPoint < scaleOfLevel(level) * contentsScale * (1 - 1e-9));
    // Turning, a level coarser: a quarter of the tiles, each blurred a little.
    if (sampling.coarser) level = levelForScale(screenPixelsPerPoint / 2);
    const double pixelsPerPoint = scaleOfLevel(level) * contentsScale;
    const double width = tileSize_.width / pixelsPerPoint, height = tileSize_.height / pixelsPerPoint;
    const long firstColumn = floorDiv(visible.minX() - bounds.minX(), width);
    const long lastColumn = floorDiv(std::nextafter(visible.maxX(), visible.minX()) - bounds.minX(), width);
    const long firstRow = floorDiv(visible.minY() - bounds.minY(), height);
    const long lastRow = floorDiv(std::nextafter(visible.maxY(), visible.minY()) - bounds.minY(), height);

    {
        foundation::MutexLock lock(tiles_->mutex);
        ++tiles_->frame;
    }
    std::vector<Placed> placed;
    for (long row = firstRow; row <= lastRow; ++row) {
        for (long column = firstColumn; column <= lastColumn; ++column) {
            const TileKey key{level, column, row};
            const Rect rect = tileRect(level, column, row);
            if (rect.isNull() || rect.isEmpty()) continue;
            ImagePtr image;
            {
                foundation::MutexLock lock(tiles_->mutex);
                if (auto it = tiles_->cache.find(key); it != tiles_->cache.end()) {
                    it->second.lastShown = tiles_->frame;
                    image = it->second.image;
                }
            }
            if (image) {
                if (auto tile = placeCachedTile(context, key, image, rect, sampling)) placed.push_back(*tile);
                continue;
            }
            if (auto fallback = fallbackFor(key, rect)) placed.push_back(*fallback);
            requestTile(key, rect, pixelsPerPoint);
        }
    }
    context.saveGState();
    context.setInterpolationQuality(sampling.quality);
    if (!drawInBands(context, visible, placed))
        for (const Placed& tile : placed) draw(context, tile);
    context.restoreGState();
}

void TiledLayer::draw(Context& context, const Placed& tile) {
    if (!tile.clip && !tile.quality) {
        context.drawImage(*tile.image, tile.rect);
        return;
    }
    context.saveGState();
    if (tile.clip) context.clipToRect(*tile.clip);
    if (tile.quality) context.setInterpolationQuality(*tile.quality);
    context.drawImage(*tile.image, tile.rect);
    context.restoreGState();
}

// The pixel work alone runs on the workers: the tiles were looked up and
// placed on this thread, and each band draws those that reach its rows.
// This thread draws bands too (see TileQueue::runAtOnce).
bool TiledLayer::drawInBands(Context& context, const Rect& visible, const std::vector<Placed>& placed) {
    const graphics::AffineTransform toDevice = context.currentTransform();
    const double pixels =
        visible.size.width * visible.size.height * std::abs(toDevice.a * toDevice.d - toDevice.b * toDevice.c);
    if (placed.empty() || !turns(toDevice) || pixels < kPixelsInBands) return false;
    std::vector<Rect> extents;
    extents.reserve(placed.size());
    for (const Placed& tile : placed) extents.push_back(toDevice.apply(tile.clip.value_or(tile.rect)));
    const auto drawBand = [&](Context& band, const Rect& rows) {
        for (std::size_t i = 0; i < placed.size(); ++i)
            if (std::ceil(extents[i].maxY()) > rows.minY() && std::floor(extents[i].minY()) < rows.maxY())
                draw(band, placed[i]);
    };
    const auto run = [](int count, const std::function<void(int)>& part) {
        TileQueue::shared().runAtOnce(count, part);
    };
    if (!context.drawInBands(kBandRows, drawBand, run)) return false;
    foundation::MutexLock lock(tiles_->mutex);
    ++tiles_->drawingsInBands;
    return true;
}

// Tiles that turn or scale from one frame to the next are most of a
// frame's cost: with the default filter every pixel of a turned tile is
// interpolated slowly, a shrunk one averages all its pixels, and a tile
// whose edges fall between pixels is blended through a coverage mask. While
// they move, a context that favours speed gets the nearest pixel of the
// next coarser level for turned tiles, and for scaled ones a bilinear blend
// onto whole pixels; the first frame at rest draws them with the context's
// own filter, and the change noted meanwhile makes sure that frame comes.
// Unturned tiles land on whole pixels, which leaves no seam between two of
// them, and at rest shrunk tiles are shrunk once (a few a frame) and then
// copied, frame after frame.
TiledLayer::Sampling TiledLayer::samplingFor(const Context& context, bool shrinks) {
    const graphics::InterpolationQuality quality = context.interpolationQuality();
    if (!context.favorsSpeedInMotion()) return {quality, false, false, 0, false};
    const graphics::AffineTransform transform = context.currentTransform();
    foundation::MutexLock lock(tiles_->mutex);
    const bool moving = tiles_->lastTransform && !sameLinearPart(*tiles_->lastTransform, transform);
    tiles_->lastTransform = transform;
    if (turns(transform)) {
        if (!moving) return {quality, false, false, 0, false};
        tiles_->noteChange();
        return {std::min(quality, graphics::InterpolationQuality::None), false, false, 0, true};
    }
    if (!moving) return {quality, true, shrinks, kShrunkCopiesPerFrame, false};
    tiles_->noteChange();
    return {std::min(quality, graphics::InterpolationQuality::Low), true, false, 0, false};
}

std::optional<TiledLayer::Placed> TiledLayer::placeCachedTile(const Context& context, const TileKey& key,
                                                              const ImagePtr& image, const Rect& rect,
                                                              Sampling& sampling) {
    if (!sampling.snapsToPixels) return Placed{image, rect};
    if (!sampling.keepsShrunkCopies) return Placed{image, snappedToPixels(context, rect)};
    // The copy's size depends on the tile's size on screen and not on where
    // it falls, so that a map that pans keeps its copies: the tile's device
    // pixels rounded up. Drawn onto the tile's whole pixels (no seam where
    // two tiles' edges would each cover part of a pixel), it is scaled by a
    // pixel at most, which the default filter does as cheaply as a copy.
    const Rect device = context.currentTransform().apply(rect).standardized();
    const Size pixels{std::ceil(device.size.width - 1e-6), std::ceil(device.size.height - 1e-6)};
    if (pixels.width < 1 || pixels.height < 1) return std::nullopt;
    ImagePtr copy = shrunkCopy(key, image, pixels, sampling.copiesLeft);
    if (!copy) {
        // Beyond this frame's share of copies: roughly for now, exactly in a
        // frame to come.
        foundation::MutexLock lock(tiles_->mutex);
        tiles_->noteChange();
        return Placed{image, snappedToPixels(context, rect), std::nullopt,
                      std::min(sampling.quality, graphics::InterpolationQuality::Low)};
    }
    return Placed{copy, snappedToPixels(context, rect)};
}

// The tile drawn into `pixels` with the default filter, kept with the tile
// until it is wanted at another size. A copy to be made takes one of
// `copiesLeft`; nullptr when none is left.
ImagePtr TiledLayer::shrunkCopy(const TileKey& key, const ImagePtr& image, Size pixels, int& copiesLeft) {
    {
        foundation::MutexLock lock(tiles_->mutex);
        const auto it = tiles_->cache.find(key);
        const ImagePtr& shrunk = it != tiles_->cache.end() ? it->second.shrunk : nullptr;
        if (shrunk && shrunk->pixelWidth() == pixels.width && shrunk->pixelHeight() == pixels.height) return shrunk;
    }
    if (copiesLeft <= 0) return nullptr;
    --copiesLeft;
    Context drawing(pixels, 1);
    drawing.drawImage(*image, {{0, 0}, pixels});
    ImagePtr shrunk = drawing.makeImage();
    foundation::MutexLock lock(tiles_->mutex);
    if (const auto it = tiles_->cache.find(key); it != tiles_->cache.end() && it->second.image == image) {
        tiles_->bytes += Tiles::imageBytes(shrunk);
        tiles_->bytes -= Tiles::imageBytes(it->second.shrunk);
        it->second.shrunk = shrunk;
    }
    return shrunk;
}

// `rect` with its corners moved to the nearest device pixels; two tiles that
// share an edge still do. The context neither turns nor skews.
Rect TiledLayer::snappedToPixels(const Context& context, const Rect& rect) {
    const graphics::AffineTransform transform = context.currentTransform();
    const Rect device = transform.apply(rect).standardized();
    const double minX = std::round(device.minX()), minY = std::round(device.minY());
    const Rect snapped{minX, minY, std::round(device.maxX()) - minX, std::round(device.maxY()) - minY};
    return transform.inverted().apply(snapped).standardized();
}

// A coarser level's cached tile covering `rect` stands in for a missing
// one: the grids of two levels nest, a tile lying inside one tile of every
// coarser level.
std::optional<TiledLayer::Placed> TiledLayer::fallbackFor(const TileKey& key, const Rect& rect) const {
    const Rect bounds = this->bounds().standardized();
    for (std::size_t level = key.level + 1; level < levelsOfDetail_; ++level) {
        const double pixelsPerPoint = scaleOfLevel(level) * (contentsScale() > 0 ? contentsScale() : 1);
        const TileKey coarse{level, floorDiv(rect.midX() - bounds.minX(), tileSize_.width / pixelsPerPoint),
                             floorDiv(rect.midY() - bounds.minY(), tileSize_.height / pixelsPerPoint)};
        ImagePtr image;
        {
            foundation::MutexLock lock(tiles_->mutex);
            if (auto it = tiles_->cache.find(coarse); it != tiles_->cache.end()) image = it->second.image;
        }
        if (image) return Placed{image, tileRect(level, coarse.column, coarse.row), rect};
    }
    return std::nullopt;
}

namespace {

// Draws one tile through the layer's delegate into a bitmap of its own.
ImagePtr drawTile(Layer& layer, LayerDelegate& delegate, const Rect& rect, double pixelsPerPoint) {
    const Size pixels{std::ceil(rect.size.width * pixelsPerPoint - 1e-6),
                      std::ceil(rect.size.height * pixelsPerPoint - 1e-6)};
    if (pixels.width < 1 || pixels.height < 1) return nullptr;
    auto context = std::make_shared<Context>(pixels, 1.0);
    context->scaleCTM(pixelsPerPoint, pixelsPerPoint);
    context->translateCTM(-rect.origin.x, -rect.origin.y);
    context->clipToRect(rect);
    Context::pushContext(context);
    try {
        delegate.drawLayer(layer, *context);
    } catch (const std::exception&) {
        // A tile that cannot be drawn stays as far as it got; the worker lives on.
    }
    Context::popContext();
    return context->makeImage();
}

} // namespace

void TiledLayer::requestTile(const TileKey& key, const Rect& rect, double pixelsPerPoint) {
    std::uint64_t generation;
    {
        foundation::MutexLock lock(tiles_->mutex);
        if (!tiles_->pending.insert(key).second) return;
        generation = tiles_->generation;
    }
    const LayerPtr model = modelLayer();
    std::weak_ptr<Layer> weakLayer = model;
    std::weak_ptr<LayerDelegate> weakDelegate = model ? model->delegate() : std::weak_ptr<LayerDelegate>();
    // A view lends its layer a pointer that expires with the view's link to
    // it, not with the view: the worker holds the view itself while it draws,
    // or the main thread could end the view in the middle of its drawing.
    const auto* object = dynamic_cast<const foundation::Object*>(weakDelegate.lock().get());
    const std::weak_ptr<const foundation::Object> weakOwner =
        object ? object->weak_from_this() : std::weak_ptr<const foundation::Object>();
    const bool owned = !weakOwner.expired();
    std::weak_ptr<Tiles> weakTiles = tiles_;
    TileQueue::shared().submit([=] {
        const auto tiles = weakTiles.lock();
        if (!tiles) return;
        {
            foundation::MutexLock lock(tiles->mutex);
            if (tiles->generation != generation) return; // dropped while it waited
        }
        auto owner = weakOwner.lock();
        const auto layer = weakLayer.lock();
        const auto delegate = owned && !owner ? nullptr : weakDelegate.lock();
        ImagePtr image = layer && delegate ? drawTile(*layer, *delegate, rect, pixelsPerPoint) : nullptr;
        // The view ends on the main thread, as views do, should the worker hold it last.
        if (owner) foundation::DispatchQueue::main()->async([owner = std::move(owner)] {});
        foundation::MutexLock lock(tiles->mutex);
        if (tiles->generation != generation) return;
        tiles->pending.erase(key);
        if (!image) return;
        tiles->bytes += Tiles::imageBytes(image);
        tiles->cache[key] = {std::move(image), tiles->frame};
        tiles->evictBeyondBudget();
        // The next frame can show the tile.
        tiles->noteLanding(rect);
    });
}

} // namespace ui
