/*
 * Reads a placemark's details from JSON and converts its HTML description on demand. The entry
 * point makes one shared reading state and passes it down a recursion in which each placemark
 * reads its own fields and then its clones by the same path, one level deeper. The two description
 * getters work apart from that: each converts the HTML when first asked and keeps the result only
 * if it ran on the main thread.
 */
#include "Classes/MapScreen/Details/OVDPlacemarkDetails.h"

#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Helpers/StringHTML.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/MapScreen/Base/MutableAttributedStringFontChange.h"
#include "Platform/Foundation/RunLoop.h"
#include "controls/Helpers/FontOVDFormView.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kDescriptionFontSize = 12;

// Continues behind the inserted text, so a replacement is never searched again: after
// "<p><br></p>" at 0 becomes "<p></p>", the search goes on at 7. `found` must not be empty, or the
// loop would not end.
void replaceAll(std::string& text, std::string_view found, std::string_view replacement) {
    for (auto at = text.find(found); at != std::string::npos; at = text.find(found, at + replacement.size()))
        text.replace(at, found.size(), replacement);
}

// A missing or unknown value gives Widescreen.
OVDPlacemarkImageLayout imageLayoutForJSON(const foundation::JSON& json) {
    return ovd_stringForKey(json, "image_layout") == "full_page" ? OVDPlacemarkImageLayout::FullPage
                                                                 : OVDPlacemarkImageLayout::Widescreen;
}

} // namespace

// What the reading of one placemark and its clones shares.
struct OVDPlacemarkDetails::Reading {
    std::shared_ptr<const OVEditorKey> appKey;
    bool deeperClonesDropped = false;
};

OVDPlacemarkDetailsPtr OVDPlacemarkDetails::placemarkWithJSONApp(const foundation::JSON& json,
                                                                 const std::shared_ptr<const OVEditorKey>& appKey) {
    // One state for the whole tree, so any number of dropped clones ends in a single warning that
    // names the outermost placemark.
    Reading reading{appKey};
    auto details = detailsWithJSON(json, reading, 0);
    if (reading.deeperClonesDropped)
        OVLogWarn("Placemark %@: clones nested deeper than %d levels dropped", details->key()->identifier(),
                  MaximumCloneDepth);
    return details;
}

OVDPlacemarkDetailsPtr OVDPlacemarkDetails::detailsWithJSON(const foundation::JSON& json, Reading& reading, int depth) {
    auto details = OVPlacemark::placemarkWithJSONApp<OVDPlacemarkDetails>(json, reading.appKey);
    details->readDetails(json, reading, depth);
    return details;
}

void OVDPlacemarkDetails::readDetails(const foundation::JSON& json, Reading& reading, int depth) {
    descriptionHTML_ = ovd_stringForKey(json, "description").value_or("");
    location_ = ovd_stringForKey(json, "location");
    readClones(json, reading, depth);
    readLinks(json);
    // Each side falls back to 0 on its own, so a width without a height gives (width, 0).
    imageSize_ = {ovd_floatForKey(json, "image_width").value_or(0), ovd_floatForKey(json, "image_height").value_or(0)};
    imageLayout_ = imageLayoutForJSON(json);
}

void OVDPlacemarkDetails::readClones(const foundation::JSON& json, Reading& reading, int depth) {
    const foundation::JSON* clones = ovd_arrayForKey(json, "clones");
    if (!clones) return;
    for (const auto& clone : *clones) {
        // Checked before the depth, so entries that are no dictionaries do not count as dropped
        // clones.
        if (!ov_asDictionary(clone)) continue;
        // Each level is a nested call: a hostile document must not run the stack out.
        if (depth == MaximumCloneDepth) {
            // The outermost placemark has depth 0, so one at depth 8 is still read but its own
            // clones are not. Returning is enough, as the remaining entries are at the same depth.
            reading.deeperClonesDropped = true;
            return;
        }
        clones_.push_back(detailsWithJSON(clone, reading, depth + 1));
    }
}

void OVDPlacemarkDetails::readLinks(const foundation::JSON& json) {
    const foundation::JSON* links = ovd_arrayForKey(json, "links");
    if (!links) return;
    for (const auto& link : *links)
        if (ov_asDictionary(link)) linkStubs_.push_back(std::make_shared<OVDLinkStub>(link));
}

std::string OVDPlacemarkDetails::descriptionString() {
    // An optional and not an empty-string test, so a description that converts to "" is kept as
    // well.
    if (parsedHTMLDescription_) return *parsedHTMLDescription_;
    std::string text = stringByConvertingHTML(descriptionHTML_);
    // The HTML converts on the main thread only; elsewhere the answer is the
    // HTML itself, which must not stay for later reads.
    if (foundation::RunLoop::isMainThread()) parsedHTMLDescription_ = text;
    return text;
}

std::shared_ptr<const graphics::AttributedText> OVDPlacemarkDetails::attributedDescriptionString() {
    if (attributedParsedHTMLDescription_) return attributedParsedHTMLDescription_;
    // Changes the stored HTML itself, so descriptionHTML() returns the shortened form afterwards,
    // and so does a descriptionString() that has not yet converted.
    replaceAll(descriptionHTML_, "<p><br></p>", "<p></p>");
    // The HTML reader sets no paragraph styles, so the text has none.
    auto text = std::make_shared<graphics::AttributedText>(graphics::AttributedText::fromAttributedString(
        attributedStringByConvertingHTML(descriptionHTML_), graphics::TextAttributes{}));
    // Without the Open Sans font the text keeps the fonts it got from the conversion.
    if (auto font = ovd_openSans()) ov_setFontFace(*text, font->withSize(kDescriptionFontSize));
    // As for the plain text: a conversion off the main thread is no conversion.
    if (foundation::RunLoop::isMainThread()) attributedParsedHTMLDescription_ = text;
    return text;
}
