#pragma once

#include "Classes/Core/Model/OVMap.h"
#include "Classes/MapSurface/OVSVGMap.h"
#include "Classes/MapSurface/OVSVGTiledMapViewDelegate.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/UI/Layers/TiledLayer.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <mutex>
#include <stop_token>

class OVSessionOperation;

// Shows the SVG floor plan of one map record, drawn tile by tile on worker
// threads by a tiled layer. Creating the view starts fetching the plan; once
// it arrives the view gives it the map's scale, sets the tiles up for the
// view port its delegate reports and tells the delegate.
//
// The frame is the record's size at the origin: one view point is one map
// unit. Tiles are 256 points of the main screen (256 × scale pixels) at
// every level; the levels of detail reach from the whole map inside the
// view port to three levels of magnification.
class OVSVGTiledMapView : public ui::View {
public:
    // A view for `map` that starts fetching its floor plan (from the
    // record's SVG address) through the shared REST client.
    static std::shared_ptr<OVSVGTiledMapView> create(OVMapPtr map);

    const OVMapPtr& map() const { return map_; }
    // nullptr until the floor plan has arrived.
    OVSVGMapPtr svgMap() const;
    const std::shared_ptr<OVSessionOperation>& svgMapRequest() const { return svgMapRequest_; }
    std::weak_ptr<OVSVGTiledMapViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVSVGTiledMapViewDelegate> delegate) { delegate_ = std::move(delegate); }
    ui::TiledLayer& tiledLayer() const;

    // Stops the fetch and the reading of the plan; a stopped load reports
    // nothing. A view that goes stops its load too.
    void cancelLoad();
    // Gives the floor plan the delegate's view port and configures the
    // tiles for it; nothing without a floor plan, a delegate, or with a
    // view port side under 0.001.
    void setupTiledLayer();

    void didMoveToWindow() override;
    void layoutSubviews() override;
    // Draws one tile (on a tile worker thread).
    void drawRect(const graphics::Rect& rect) override;

    explicit OVSVGTiledMapView(OVMapPtr map);
    ~OVSVGTiledMapView() override;

private:
    void startLoading();
    void svgMapRequestComplete(OVSVGMapPtr svgMap);

    OVMapPtr map_;
    mutable foundation::Mutex svgMapMutex_; // the tile threads read svgMap_
    OVSVGMapPtr svgMap_ GUARDED_BY(svgMapMutex_);
    std::shared_ptr<OVSessionOperation> svgMapRequest_;
    std::weak_ptr<OVSVGTiledMapViewDelegate> delegate_;
    bool loadCancelled_ = false;
    // Stops the reading of the plan once no one waits for it.
    std::stop_source planReading_;
};

using OVSVGTiledMapViewPtr = std::shared_ptr<OVSVGTiledMapView>;
