#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Layers/Layer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// A layer whose content is drawn in tiles, on worker threads, at the level
// of detail the on-screen scale calls for, so that a very large drawing
// (a floor plan) shows sharp at any zoom without ever being drawn whole.
//
// Levels of detail: level k (0 ≤ k < levelsOfDetail) draws at 2^(bias − k)
// times the contents scale, so `levelsOfDetailBias` levels magnify and the
// rest minify. A rendering picks the coarsest level at least as sharp as
// the screen shows the layer (the sharpest one when none is).
//
// Each tile is `tileSize` pixels of its level. The delegate's drawLayer is
// called once per tile, on a worker thread, with a context of its own whose
// clip is the tile's rectangle (in bounds coordinates) and whose transform
// maps bounds coordinates to the tile's pixels; that context is the
// thread's current one while the delegate draws. Drawn tiles are cached per
// level; a rendering draws the cached tiles it needs, queues the missing
// ones and shows a coarser cached tile where one is missing. In a context
// that favours speed in motion, tiles that turn or scale since the last
// frame are sampled with a cheaper filter until they stand still, and tiles
// shown shrunk at rest are shrunk once and kept at that size. Marking the
// layer for display (or a bounds change, with needsDisplayOnBoundsChange)
// drops the cache and every tile still being drawn for it.
//
// The tile queue is one process-wide set of worker threads (as many as the
// machine has cores, at least two). drainTileQueue() waits until every
// queued tile has been drawn: a test or a snapshot calls it between two
// renderings to see the finished picture. The workers also help draw a
// large screen of turned tiles: the tiles are looked up on the drawing
// thread, and bands of the context's rows are drawn at once on the workers
// and the drawing thread, which takes every band no idle worker has
// taken, so a drawing never waits for tiles being drawn. The bands lie
// where the context's bitmap puts them, so the picture is the same
// however many workers help (see graphics::Context::drawInBands).
class TiledLayer : public Layer {
public:
    TiledLayer();
    ~TiledLayer() override;
    LayerPtr copyLayer() const override;

    // Pixels; 256 by 256 by default. Sides under one pixel are refused.
    graphics::Size tileSize() const { return tileSize_; }
    void setTileSize(graphics::Size size);
    // 1 by default; at least 1.
    std::size_t levelsOfDetail() const { return levelsOfDetail_; }
    void setLevelsOfDetail(std::size_t levels);
    // 0 by default; at most levelsOfDetail − 1.
    std::size_t levelsOfDetailBias() const { return levelsOfDetailBias_; }
    void setLevelsOfDetailBias(std::size_t bias);

    // Drops the cached tiles (display() of a tiled layer draws nothing itself).
    void display() override;
    // Draws the cached tiles that cover what `context` shows of the layer
    // (its clip, in bounds coordinates) and queues the missing ones. The
    // renderer calls it in place of drawing a contents bitmap.
    void drawTiles(graphics::Context& context);
    bool renderOwnContent(graphics::Context& context) override;
    // Changes with the tiles too.
    std::uint64_t contentStamp() const override;
    // Where tiles landed since `stamp`, when nothing else changed.
    std::optional<graphics::Rect> contentChangeSince(std::uint64_t stamp) const override;
    // One tile at a time: the tile is the context's clip.
    graphics::Rect delegateDrawingRect(const graphics::Context& context) const override;

    // The level a rendering at `pixelsPerPoint` (the screen's pixels per
    // point of the layer) uses, and that level's scale relative to the
    // contents scale.
    std::size_t levelForScale(double pixelsPerPoint) const;
    double scaleOfLevel(std::size_t level) const;
    // The rectangle, in bounds coordinates, of tile (column, row) of a level.
    graphics::Rect tileRect(std::size_t level, long column, long row) const;

    // Tiles cached now, and tiles queued or being drawn, for this layer.
    std::size_t cachedTileCount() const;
    std::size_t pendingTileCount() const;
    // Drawings of the tiles split into bands drawn at once.
    std::size_t drawingsInBands() const;
    // Waits until no tile of any tiled layer is queued or being drawn.
    static void drainTileQueue();
    // Whether no tile of any tiled layer is queued or being drawn: a host
    // that waits for the picture to settle without blocking asks this.
    static bool isTileQueueIdle();

protected:
    TiledLayer(const TiledLayer& other) = default;

private:
    struct Tiles;
    struct TileKey;
    // A tile's image where a drawing puts it: a coarser tile standing in
    // for a missing one is clipped to the missing tile, a tile drawn
    // roughly for now has a filter of its own.
    struct Placed {
        graphics::ImagePtr image;
        graphics::Rect rect;
        std::optional<graphics::Rect> clip;
        std::optional<graphics::InterpolationQuality> quality;
    };
    void invalidateTiles();
    void requestTile(const TileKey& key, const graphics::Rect& rect, double pixelsPerPoint);
    std::optional<Placed> fallbackFor(const TileKey& key, const graphics::Rect& rect) const;
    static void draw(graphics::Context& context, const Placed& tile);
    bool drawInBands(graphics::Context& context, const graphics::Rect& visible, const std::vector<Placed>& placed);
    struct Sampling {
        graphics::InterpolationQuality quality;
        bool snapsToPixels;
        bool keepsShrunkCopies;
        int copiesLeft; // shrunk copies this drawing may still make
        bool coarser;   // tiles of the next coarser level
    };
    Sampling samplingFor(const graphics::Context& context, bool shrinks);
    std::optional<Placed> placeCachedTile(const graphics::Context& context, const TileKey& key,
                                          const graphics::ImagePtr& image, const graphics::Rect& rect,
                                          Sampling& sampling);
    graphics::ImagePtr shrunkCopy(const TileKey& key, const graphics::ImagePtr& image, graphics::Size pixels,
                                  int& copiesLeft);
    static graphics::Rect snappedToPixels(const graphics::Context& context, const graphics::Rect& rect);

    graphics::Size tileSize_{256, 256};
    std::size_t levelsOfDetail_ = 1;
    std::size_t levelsOfDetailBias_ = 0;
    // Shared with the presentation copies, which draw from the same cache.
    std::shared_ptr<Tiles> tiles_;
};

using TiledLayerPtr = std::shared_ptr<TiledLayer>;

} // namespace ui
