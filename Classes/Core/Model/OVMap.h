#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVPageTrail.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Size.h"
#include "Platform/Network/URL.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVSessionOperation;
using OVSessionOperationPtr = std::shared_ptr<OVSessionOperation>;

// A position on earth in degrees.
struct OVGPSCoordinate {
    double latitude = 0;
    double longitude = 0;

    constexpr bool operator==(const OVGPSCoordinate&) const = default;
};

class OVMap;
using OVMapPtr = std::shared_ptr<OVMap>;

// One floor map of a location, as the editor service describes it: names,
// building (map group), level, floor-plan URLs, size in map units and in
// metres, and the reference points that tie it to GPS coordinates. Maps have
// no value equality: compare them by key(). Built and used on the main thread.
class OVMap : public foundation::Object {
public:
    using PageSuccess =
        std::function<void(const std::vector<OVMapPtr>& maps, const std::optional<net::URL>& nextPageURL)>;
    using MapSuccess = std::function<void(const OVMapPtr& map)>;
    using MapsSuccess = std::function<void(const std::vector<OVMapPtr>& maps)>;
    using Failure = std::function<void(const foundation::ErrorPtr& error)>;

    OVMap();
    ~OVMap() override;

    // A map from the service's JSON; missing keys take their defaults. The
    // map key is "id" (a number as its decimal text) under `appKey`; a
    // missing application key throws InvalidArgumentException. nullptr when
    // `json` is not a dictionary.
    static OVMapPtr mapWithJSON(const foundation::JSON& json, const std::shared_ptr<const OVEditorKey>& appKey);

    // The maps of an application, one page per call: the first page without
    // a page URL (100 maps, published ones only unless the shared
    // configuration includes unpublished maps), else the page the URL names.
    // Success gets the page's maps and the next page's URL (none on the last
    // page); a page URL that does not lead to the editor service's "/api/"
    // fails with a bad-server-response URL error.
    //
    // Only records with a map's own fields are read as maps: an "id" and a
    // numeric "width" and "height" (the plan's size, which every map of the
    // editor service has and no placemark does). Others are dropped with
    // one warning per page.
    static OVSessionOperationPtr getMapsForApp(const std::shared_ptr<const OVEditorKey>& appKey,
                                               const std::optional<net::URL>& pageURL, PageSuccess success,
                                               Failure failure);
    // How far a caller that pages through the map list may go (an
    // OVPageTrail's bounds): a location has tens of floors and a large
    // campus a few hundred, at 100 to a page; a list longer than 20 pages,
    // 2,000 maps or 60 s is read no further. A page's answer longer than
    // kMaximumMapListPageBytes (100 maps of up to 40 KiB each) fails with
    // NSURLErrorDomain -1103 before it is parsed.
    static constexpr std::size_t kMaximumMapListPages = 20;
    static constexpr std::size_t kMaximumMapListMaps = 2000;
    static constexpr double kMaximumMapListDuration = 60;
    static constexpr std::int64_t kMaximumMapListPageBytes = OVEditorRequestManager::kMaximumListPageBytes;
    static OVPageTrail::Bounds mapListBounds() {
        return {kMaximumMapListPages, kMaximumMapListMaps, kMaximumMapListDuration};
    }
    // The name a page trail knows a page of the map list by.
    static std::string mapListPageName(const std::optional<net::URL>& pageURL) {
        return pageURL ? pageURL->absoluteString() : std::string("(the first page)");
    }
    static OVSessionOperationPtr getMap(const std::shared_ptr<const OVEditorKey>& mapKey, MapSuccess success,
                                        Failure failure);
    // The maps of one building (its first page only).
    static OVSessionOperationPtr getMapGroup(const std::shared_ptr<const OVEditorKey>& groupKey, MapsSuccess success,
                                             Failure failure);
    // Every fetch calls exactly one callback, on the main queue. Before the
    // kit is configured (no shared request manager), or without the key a
    // request path needs, failure gets error 5001 "Incomplete data" of
    // OrvaneErrorDomain and the call returns nullptr.

    // GPS coordinates to map points and back through gpsTransform(). With
    // no usable reference points there is no GPS position of a map point:
    // gpsWithMapPt answers nullopt.
    graphics::Point mapPtWithGPS(OVGPSCoordinate coordinate) const;
    std::optional<OVGPSCoordinate> gpsWithMapPt(graphics::Point point) const;

    // Zoom level of a scroll scale (screen points per map unit) and back,
    // from the width dimension.
    double zoomLevelWithScale(double scale) const;
    double zoomScaleWithLevel(double level) const;
    // The zoom level at which `distance` map units fit, from a table of
    // distances in feet, capped by maxZoomLevel().
    double minimumZoomLevelForDistance(double distance) const;

    // By level, ascending.
    std::strong_ordering compareByLevel(const OVMap& other) const;
    // The building name for display: groupName when it has text, else
    // "Unnamed Building(<group id>)" (localized) with a group key and no
    // group name, else "No Associated Building" (localized).
    std::string formattedGroupName() const;

    const OVEditorKeyPtr& key() const { return key_; }
    void setKey(const std::shared_ptr<const OVEditorKey>& key);
    const OVEditorKeyPtr& groupKey() const { return groupKey_; }
    void setGroupKey(const std::shared_ptr<const OVEditorKey>& key);
    const OVEditorKeyPtr& overviewKey() const { return overviewKey_; }
    void setOverviewKey(const std::shared_ptr<const OVEditorKey>& key);
    const std::optional<net::URL>& imageURL() const { return imageURL_; }
    void setImageURL(std::optional<net::URL> url) { imageURL_ = std::move(url); }
    const std::optional<net::URL>& svgURL() const { return svgURL_; }
    void setSvgURL(std::optional<net::URL> url) { svgURL_ = std::move(url); }
    std::int32_t level() const { return level_; }
    void setLevel(std::int32_t level) { level_ = level; }
    const std::optional<std::string>& levelLabel() const { return levelLabel_; }
    void setLevelLabel(std::optional<std::string> label) { levelLabel_ = std::move(label); }
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    const std::optional<std::string>& groupName() const { return groupName_; }
    void setGroupName(std::optional<std::string> name) { groupName_ = std::move(name); }
    // Takes the GPS plane (longitude × gpsMultiplier, −latitude) to map points.
    const graphics::AffineTransform& gpsTransform() const { return gpsTransform_; }
    void setGpsTransform(const graphics::AffineTransform& transform) { gpsTransform_ = transform; }
    // Length of a degree of longitude relative to one of latitude at the
    // first reference point; 0 without reference points.
    double gpsMultiplier() const { return gpsMultiplier_; }
    void setGpsMultiplier(double multiplier) { gpsMultiplier_ = multiplier; }
    // In map units.
    graphics::Size size() const { return size_; }
    void setSize(graphics::Size size) { size_ = size; }
    graphics::Size meterSize() const { return meterSize_; }
    void setMeterSize(graphics::Size size) { meterSize_ = size; }
    bool isOutdoor() const { return isOutdoor_; }
    void setIsOutdoor(bool outdoor) { isOutdoor_ = outdoor; }
    bool isInvalid() const { return isInvalid_; }
    void setIsInvalid(bool invalid) { isInvalid_ = invalid; }
    bool isPublished() const { return isPublished_; }
    void setIsPublished(bool published) { isPublished_ = published; }
    double unitsPerMeter() const { return unitsPerMeter_; }
    void setUnitsPerMeter(double units) { unitsPerMeter_ = units; }
    double northOffset() const { return northOffset_; }
    void setNorthOffset(double offset) { northOffset_ = offset; }
    double maxZoomLevel() const { return maxZoomLevel_; }
    void setMaxZoomLevel(double level) { maxZoomLevel_ = level; }
    float zoomScalar() const { return zoomScalar_; }
    void setZoomScalar(float scalar) { zoomScalar_ = scalar; }
    // Kept as the service sends it; the kit does not read it.
    std::optional<double> appleLevel() const { return appleLevel_; }
    void setAppleLevel(std::optional<double> level) { appleLevel_ = level; }

    // Used when a map has neither metre sizes nor a positive units-per-metre
    // value: map units are then taken as metres.
    static constexpr double kFallbackUnitsPerMeter = 1.0;

private:
    // Fits unitsPerMeter and meterSize to each other (after reading JSON).
    void reconcileSizes();

    OVEditorKeyPtr key_;
    OVEditorKeyPtr groupKey_;
    OVEditorKeyPtr overviewKey_;
    std::optional<net::URL> imageURL_;
    std::optional<net::URL> svgURL_;
    std::int32_t level_ = 0;
    std::optional<std::string> levelLabel_;
    std::optional<std::string> name_;
    std::optional<std::string> groupName_;
    graphics::AffineTransform gpsTransform_;
    double gpsMultiplier_ = 0;
    graphics::Size size_;
    graphics::Size meterSize_;
    bool isOutdoor_ = false;
    bool isInvalid_ = false;
    bool isPublished_ = false;
    double unitsPerMeter_ = 0;
    double northOffset_ = 0;
    double maxZoomLevel_ = 23;
    float zoomScalar_ = 1;
    std::optional<double> appleLevel_;
};

// Zoom level z stands for 156412 / 2^z metres per screen point.
double OVZoomLevelWithMetersPerPoint(double metersPerPoint);
double OVZoomLevelToMetersPerPoint(double zoomLevel);

// The similarity transform (scale, rotation, translation; never a mirror)
// taking P0 to Q0 and P1 to Q1, from the text "P0x,P0y,P1x,P1y,Q0x,Q0y,Q1x,Q1y".
// Identity with fewer than 8 values; pieces that are not numbers read as 0.
graphics::AffineTransform CGAffineTransformationMakeWithReferencePointString(const std::string& text);
// The transform from the GPS plane to map points, from the text
// "lat0,lon0,lat1,lon1,x0,y0,x1,y1" (degrees, then map units), and the
// longitude multiplier of that plane written to `multiplier` (when not
// null). Identity, and `multiplier` left alone, with fewer than 8 values.
graphics::AffineTransform CGAffineTransformationMakeWithGPSReferencePointString(const std::string& text,
                                                                                double* multiplier);
