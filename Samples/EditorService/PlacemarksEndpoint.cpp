/*
 * Converts the building's placemarks once into the JSON the service returns, then answers list and
 * single requests from that copy. The constructor also draws a picture for placemarks that name
 * one and registers it as a fixed reply. The shared JSON is complete before the two handlers are
 * registered and const from then on, so connection threads read it without a lock; the page sizes
 * can change while serving and are atomic.
 */
#include "Samples/EditorService/PlacemarksEndpoint.h"

#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Gradient.h"
#include "Platform/Graphics/ImageContext.h"
#include "Samples/EditorService/QueryString.h"
#include "Samples/EditorService/ResultPages.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace samples {

using foundation::JSON;

namespace {

constexpr double kPictureWidth = 640, kPictureHeight = 400;

graphics::Color colorOf(const JSON& placemark) {
    // Red, green and blue are the high, middle and low bytes: the default "607D8B" gives 96, 125
    // and 139, each divided by 255.
    const long rgb = std::strtol(placemark.value("color", "607D8B").c_str(), nullptr, 16);
    return graphics::Color::rgba(((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

// A stand-in photograph: the placemark's colour in soft light, with a few
// out-of-focus highlights.
std::string picture(const JSON& placemark) {
    const graphics::Color color = colorOf(placemark);
    const auto image = graphics::ImageContext::render(
        {kPictureWidth, kPictureHeight},
        [&](graphics::Context& context) {
            const graphics::Gradient light({color.withAlpha(0.55), color}, {0, 1});
            context.drawLinearGradient(light, {0, 0}, {kPictureWidth, kPictureHeight});
            // Each spot is a centre x, a centre y and a radius: the first fills a circle in the
            // square at (50, 40) with side 140.
            const double spots[][3] = {{120, 110, 70}, {420, 90, 45}, {520, 300, 90}, {230, 290, 55}};
            for (const auto& spot : spots) {
                context.setFillColor(graphics::Color::white().withAlpha(0.18));
                context.fillEllipse({spot[0] - spot[2], spot[1] - spot[2], 2 * spot[2], 2 * spot[2]});
            }
        },
        true, 1);
    const auto data = image ? image->pngData() : std::nullopt;
    // If rendering or encoding gives nothing, the picture is an empty string and is served as an
    // empty body.
    return data ? std::string(data->vector().begin(), data->vector().end()) : std::string();
}

// A placemark of the data file as the service serves it.
JSON served(const JSON& placemark, const std::string& baseURL, double unitsPerMeter) {
    // The copy keeps the data file's fields, "map" among them, so a query may name "map" or
    // "map_id".
    JSON result = placemark;
    result["map_id"] = placemark.at("map");
    // Positions are scaled to map units: 12.5 at 8 units per metre is served as 100.
    result["x"] = placemark.at("x").get<double>() * unitsPerMeter;
    result["y"] = placemark.at("y").get<double>() * unitsPerMeter;
    result["uid"] = "pm-" + placemark.at("id").get<std::string>();
    if (placemark.contains("image")) {
        result.erase("image");
        // A picture "cafe" becomes images/placemarks/cafe.png under the base URL, matching the
        // path the constructor registers.
        result["image_url"] = baseURL + "images/placemarks/" + placemark.at("image").get<std::string>() + ".png";
        result["image_width"] = kPictureWidth;
        result["image_height"] = kPictureHeight;
    }
    if (placemark.contains("clones")) {
        JSON clones = JSON::array();
        // Clones have the form of placemarks and go through the same conversion, however deep they
        // nest.
        for (const JSON& clone : placemark.at("clones")) clones.push_back(served(clone, baseURL, unitsPerMeter));
        result["clones"] = clones;
    }
    return result;
}

// A field's value as a query compares it: strings as they are, numbers and
// booleans as their JSON text.
std::optional<std::string> textOf(const JSON& placemark, const std::string& field) {
    const auto found = placemark.find(field);
    // Objects, arrays and null have no text to compare, so a parameter naming such a field matches
    // nothing.
    if (found == placemark.end() || found->is_structured() || found->is_null()) return std::nullopt;
    // dump() keeps a number's JSON form: the floating-point value 100 compares as "100.0", not as
    // "100".
    return found->is_string() ? found->get<std::string>() : found->dump();
}

} // namespace

PlacemarksEndpoint::PlacemarksEndpoint(LoopbackHTTPServer& server, const SampleBuilding& building, double unitsPerMeter)
    : baseURL_(server.baseURL()), path_("/api/locations/" + building.appIdentifier() + "/placemarks") {
    auto all = std::make_shared<JSON>(JSON::array());
    for (const JSON& placemark : building.placemarks()) {
        all->push_back(served(placemark, baseURL_, unitsPerMeter));
        if (placemark.contains("image"))
            server.reply("GET", "/images/placemarks/" + placemark.at("image").get<std::string>() + ".png",
                         Reply{.body = picture(placemark), .contentType = "image/png"});
    }
    // Set before the handlers below are registered, because a request may arrive as soon as they
    // are.
    served_ = std::move(all);
    server.on("GET", path_, [this](const RecordedRequest& request) { return list(request); });
    server.onPrefix("GET", path_ + "/", [this](const RecordedRequest& request) { return one(request); });
}

Reply PlacemarksEndpoint::list(const RecordedRequest& request) const {
    const QueryString query(request.query);
    JSON matching = JSON::array();
    for (const JSON& placemark : *served_) {
        bool matches = true;
        for (const auto& [field, value] : query.parameters()) {
            // These two steer the paging and are not fields to match.
            if (field == "page" || field == "page_size") continue;
            // The parameters must all match. A missing field yields nullopt, which differs from
            // any text, so an unknown name empties the list.
            if (textOf(placemark, field) != value) matches = false;
        }
        if (matches) matching.push_back(placemark);
    }
    const auto page =
        ResultPages::page(matching, query, baseURL_ + path_.substr(1), defaultPageSize_, "page_size", maximumPageSize_);
    if (!page) return Reply{.status = 404, .body = ResultPages::refusal().dump()};
    return Reply{.body = page->dump()};
}

Reply PlacemarksEndpoint::one(const RecordedRequest& request) const {
    // The prefix is registered with its trailing slash, so the path is longer than path_ and
    // substr() stays in range. The path arrives still percent-encoded, while "id" is plain text.
    const std::string identifier = QueryString::percentDecode(request.path.substr(path_.size() + 1));
    for (const JSON& placemark : *served_)
        if (placemark.at("id") == identifier) return Reply{.body = placemark.dump()};
    return Reply{.status = 404, .body = JSON{{"detail", "Not found."}}.dump()};
}

} // namespace samples
