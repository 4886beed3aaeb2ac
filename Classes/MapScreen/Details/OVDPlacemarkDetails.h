#pragma once

#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/MapScreen/Details/OVDLinkStub.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Size.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVDPlacemarkDetails;
using OVDPlacemarkDetailsPtr = std::shared_ptr<OVDPlacemarkDetails>;

// How the details sheet fits the place's picture into its frame.
enum class OVDPlacemarkImageLayout : std::int64_t {
    Widescreen = 0, // fills the frame
    FullPage = 1,   // fits inside it
};

// A placemark with a details page: an HTML description, a free-text
// location, a picture size and layout, links, and clones (the same place
// repeated, each with details of its own). Not thread-safe. The description
// converts on the main thread only: read on another thread it is the HTML
// itself, and that answer is not kept.
class OVDPlacemarkDetails : public OVPlacemark {
public:
    // Clones of clones are read this many levels deep; deeper ones are
    // dropped with one warning.
    static constexpr int MaximumCloneDepth = 8;

    // The placemark and its details from the service's JSON under the map the
    // JSON names in the application `appKey`; a missing key throws as
    // OVPlacemark's readers do.
    static OVDPlacemarkDetailsPtr placemarkWithJSONApp(const foundation::JSON& json,
                                                       const std::shared_ptr<const OVEditorKey>& appKey);
    // Only the placemark's own fields: the details are read by the
    // application form above alone (not by OVPlacemark's, either).
    template <class T = OVDPlacemarkDetails>
    static std::shared_ptr<T> placemarkWithJSON(const foundation::JSON& json,
                                                const std::shared_ptr<const OVEditorKey>& mapKey) {
        return OVPlacemark::placemarkWithJSON<T>(json, mapKey);
    }

    // The description as plain text, converted once and kept; setting the
    // HTML later does not change it.
    std::string descriptionString();
    // The description as styled text in regular Open Sans 12 (bold and italic
    // kept, no paragraph styles), converted once and kept. The first call
    // turns empty paragraphs ("<p><br></p>") of the HTML into "<p></p>".
    std::shared_ptr<const graphics::AttributedText> attributedDescriptionString();
    // The description as the service sent it, in HTML; "" when none.
    const std::string& descriptionHTML() const { return descriptionHTML_; }
    void setDescriptionString(std::string html) { descriptionHTML_ = std::move(html); }

    const std::optional<std::string>& location() const { return location_; }
    void setLocation(std::optional<std::string> location) { location_ = std::move(location); }
    // As the service states it; (0, 0) when not given.
    graphics::Size imageSize() const { return imageSize_; }
    void setImageSize(graphics::Size size) { imageSize_ = size; }
    OVDPlacemarkImageLayout imageLayout() const { return imageLayout_; }
    void setImageLayout(OVDPlacemarkImageLayout layout) { imageLayout_ = layout; }
    const std::vector<std::shared_ptr<OVDLinkStub>>& linkStubs() const { return linkStubs_; }
    void setLinkStubs(std::vector<std::shared_ptr<OVDLinkStub>> stubs) { linkStubs_ = std::move(stubs); }
    const std::vector<OVDPlacemarkDetailsPtr>& clones() const { return clones_; }
    void setClones(std::vector<OVDPlacemarkDetailsPtr> clones) { clones_ = std::move(clones); }
    // Kept for the host; the reader fills neither.
    const std::vector<std::shared_ptr<OVDLinkInterface>>& eventLinks() const { return eventLinks_; }
    void setEventLinks(std::vector<std::shared_ptr<OVDLinkInterface>> links) { eventLinks_ = std::move(links); }
    const std::vector<std::shared_ptr<OVDLinkInterface>>& linkAndLinkStubs() const { return linkAndLinkStubs_; }
    void setLinkAndLinkStubs(std::vector<std::shared_ptr<OVDLinkInterface>> links) {
        linkAndLinkStubs_ = std::move(links);
    }

private:
    struct Reading;

    static OVDPlacemarkDetailsPtr detailsWithJSON(const foundation::JSON& json, Reading& reading, int depth);
    void readDetails(const foundation::JSON& json, Reading& reading, int depth);
    void readClones(const foundation::JSON& json, Reading& reading, int depth);
    void readLinks(const foundation::JSON& json);

    std::string descriptionHTML_;
    std::optional<std::string> parsedHTMLDescription_;
    std::shared_ptr<const graphics::AttributedText> attributedParsedHTMLDescription_;
    std::optional<std::string> location_;
    graphics::Size imageSize_;
    OVDPlacemarkImageLayout imageLayout_ = OVDPlacemarkImageLayout::Widescreen;
    std::vector<std::shared_ptr<OVDLinkStub>> linkStubs_;
    std::vector<OVDPlacemarkDetailsPtr> clones_;
    std::vector<std::shared_ptr<OVDLinkInterface>> eventLinks_;
    std::vector<std::shared_ptr<OVDLinkInterface>> linkAndLinkStubs_;
};
