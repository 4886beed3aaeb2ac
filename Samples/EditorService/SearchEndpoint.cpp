/*
 * Answers searches over one building: one in a query language over placemarks, tags and maps, and
 * two for places alone. The constructor turns everything once into pairs of reply JSON and
 * searchable document, and search() filters that list with a parsed SearchQuery. local() serves
 * both place routes: it reads the placemarks at each request, matches plain words, adds distance
 * and time through row() and sorts. Both handlers end in page(). Distances are worked out in
 * metres, while positions are sent in map units.
 */
#include "Samples/EditorService/SearchEndpoint.h"

#include "Samples/EditorService/MapsEndpoint.h"
#include "Samples/EditorService/PlacemarksEndpoint.h"
#include "Samples/EditorService/QueryString.h"
#include "Samples/EditorService/ResultPages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace samples {

using foundation::JSON;

namespace {

std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Splits at white space and lowercases, so "Main  Hall" gives "main" and "hall". The space added
// at the end flushes the last word, which would otherwise be lost.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    std::string word;
    for (char c : text + " ") {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) result.push_back(lowercase(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return result;
}

// A missing key, a null and a value of another type all read as an empty string, so callers need
// no check.
std::string text(const JSON& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The type's name and the location are in the text alone, so no field term can ask for them.
// local() matches its words against this same text.
SearchDocument placemarkDocument(const JSON& placemark) {
    SearchDocument document;
    document.fields = {{"kind", {"placemark"}},
                       {"id", {text(placemark, "id")}},
                       {"map", {text(placemark, "map_id")}},
                       {"type", {text(placemark, "type")}},
                       {"type_category", {text(placemark, "type_category")}},
                       {"name", {text(placemark, "name")}}};
    document.text = text(placemark, "name") + " " + text(placemark, "type_name") + " " +
                    text(placemark, "type_category") + " " + text(placemark, "location");
    return document;
}

// An asset tag as the tag stream sends it, with the search's own keys.
JSON tagJSON(const JSON& tag, const std::string& appIdentifier, double unitsPerMeter) {
    JSON labels = JSON::array();
    for (const JSON& label : tag.at("labels")) labels.push_back({{"id", label.at(0)}, {"name", label.at(1)}});
    // at() throws when the tag lacks a key; is_control_tag alone has a default. Positions go from
    // metres to map units: at 20 units per metre, x 3.5 becomes 70.
    return {{"kind", "assetbeacon"},
            {"mac", tag.at("mac")},
            {"name", tag.at("name")},
            {"external_id", tag.at("external_id")},
            {"in_use", tag.at("in_use")},
            {"is_control_tag", tag.value("is_control_tag", false)},
            {"tags", labels},
            {"calculations",
             {{"default",
               {{"location",
                 {{"x", tag.at("x").get<double>() * unitsPerMeter},
                  {"y", tag.at("y").get<double>() * unitsPerMeter},
                  {"map_id", tag.at("map")},
                  {"location_id", appIdentifier}}}}}}}};
}

// Expects the output of tagJSON(), not a raw tag: it reads the nested location, and operator[] on
// a const object requires the key to exist. The flag becomes a word because fields are compared as
// strings.
SearchDocument tagDocument(const JSON& tag) {
    SearchDocument document;
    document.fields = {{"kind", {"assetbeacon"}},
                       {"id", {text(tag, "mac")}},
                       {"mac", {text(tag, "mac")}},
                       {"name", {text(tag, "name")}},
                       {"map", {tag["calculations"]["default"]["location"]["map_id"].get<std::string>()}},
                       {"is_control_tag", {tag.at("is_control_tag").get<bool>() ? "true" : "false"}}};
    document.text = text(tag, "name") + " " + text(tag, "external_id") + " " + text(tag, "mac");
    for (const JSON& label : tag.at("tags")) document.text += " " + text(label, "name");
    return document;
}

// There is no "map" field here, so a map: term finds the placemarks and tags on a map but not the
// map itself.
SearchDocument mapDocument(const JSON& map) {
    SearchDocument document;
    document.fields = {{"kind", {"map"}}, {"id", {text(map, "id")}}, {"name", {text(map, "name")}}};
    document.text = text(map, "name") + " " + text(map, "group_name") + " " + text(map, "level_label");
    return document;
}

Reply refuse(const std::string& detail) { return Reply{.status = 400, .body = JSON{{"detail", detail}}.dump()}; }

} // namespace

// building, routes and placemarks are kept by reference and must outlive this object; maps is used
// only here. The handlers capture this, so the object must stay in place for as long as the server
// may call them. The order in which hits are added is the order of the search results.
SearchEndpoint::SearchEndpoint(LoopbackHTTPServer& server, const SampleBuilding& building, const BuildingRoutes& routes,
                               double unitsPerMeter, const PlacemarksEndpoint& placemarks, const MapsEndpoint& maps)
    : building_(building), routes_(routes), unitsPerMeter_(unitsPerMeter), baseURL_(server.baseURL()),
      placemarks_(placemarks) {
    for (const JSON& placemark : placemarks.placemarks()) {
        JSON hit = placemark;
        hit["kind"] = "placemark";
        hit["is_map_published"] = true;
        hits_.push_back({std::make_shared<const JSON>(std::move(hit)), placemarkDocument(placemark)});
    }
    for (const JSON& tag : building.tags()) {
        JSON hit = tagJSON(tag, building.appIdentifier(), unitsPerMeter);
        // Built before hit is moved into the shared pointer, since it reads from hit.
        SearchDocument document = tagDocument(hit);
        hits_.push_back({std::make_shared<const JSON>(std::move(hit)), std::move(document)});
    }
    for (const BuildingMap& map : building.maps()) {
        JSON hit = maps.map(map.identifier).mapRecord();
        hit["kind"] = "map";
        SearchDocument document = mapDocument(hit);
        hits_.push_back({std::make_shared<const JSON>(std::move(hit)), std::move(document)});
    }
    // The handlers are registered last, so that a request finds hits_ complete.
    server.on("GET", "/api/locations/" + building.appIdentifier() + "/search",
              [this](const RecordedRequest& request) { return search(request); });
    server.on("GET", "/api/search/local", [this](const RecordedRequest& request) { return local(request, false); });
    server.on("GET", "/api/search/start", [this](const RecordedRequest& request) { return local(request, true); });
}

// The routes name their page size differently, hence sizeParameter. When ResultPages gives no
// page, the reply is a 404 with its refusal.
Reply SearchEndpoint::page(const JSON& results, const QueryString& query, const std::string& path,
                           const char* sizeParameter) const {
    const auto page = ResultPages::page(results, query, baseURL_ + path, DefaultPageSize, sizeParameter);
    if (!page) return Reply{.status = 404, .body = ResultPages::refusal().dump()};
    return Reply{.body = page->dump()};
}

// A request without "q" is parsed as an empty query and so returns every hit, page by page.
Reply SearchEndpoint::search(const RecordedRequest& request) const {
    const QueryString query(request.query);
    const auto parsed = SearchQuery::parse(query.value("q").value_or(""));
    if (!parsed.query) return refuse(parsed.error);
    JSON results = JSON::array();
    for (const Hit& hit : hits_)
        if (parsed.query->matches(hit.document)) results.push_back(*hit.json);
    return page(results, query, request.path.substr(1), "page_size");
}

std::optional<SearchEndpoint::Origin> SearchEndpoint::origin(const QueryString& query) const {
    const auto point = MapPoint::fromQuery(building_, query.value("map_id").value_or(""),
                                           query.value("point").value_or(""), unitsPerMeter_);
    if (!point) return std::nullopt;
    return Origin{*point, query.value("transport_type") == "accessible"};
}

std::optional<JSON> SearchEndpoint::row(const JSON& placemark, const Origin& origin) const {
    const int map = building_.mapIndex(text(placemark, "map_id"));
    if (map < 0) return std::nullopt;
    // Back from map units to metres, the reverse of tagJSON(): at 20 units per metre, x 70 becomes
    // 3.5.
    const LKPoint point{placemark.at("x").get<double>() / unitsPerMeter_,
                        placemark.at("y").get<double>() / unitsPerMeter_};
    double metres = 0, seconds = 0;
    // A route is preferred to the straight line. Without one, a place 30 m across and 40 m along
    // on the same map counts as 50 m away, walked at WalkingSpeed.
    if (const auto route = routes_.quickest(origin.point, {map, point}, origin.accessible)) {
        metres = route->metres, seconds = route->seconds;
    } else if (map == origin.point.map) {
        // A floor without a route graph: as the crow flies.
        metres = std::hypot(point.x - origin.point.point.x, point.y - origin.point.point.y);
        seconds = metres / BuildingRoutes::WalkingSpeed;
    } else {
        // A straight line between two maps would say nothing about the way, so the place is left
        // out.
        return std::nullopt;
    }
    JSON result = placemark;
    result["distance"] = metres;
    result["time"] = seconds;
    return result;
}

Reply SearchEndpoint::local(const RecordedRequest& request, bool start) const {
    const QueryString query(request.query);
    if (query.value("appid") != building_.appIdentifier())
        return Reply{.status = 404, .body = R"({"detail":"Not found."})"};
    const auto from = origin(query);
    if (!from && !start) return refuse("A local search needs a \"point\" on a \"map_id\" of the location.");
    const std::vector<std::string> wanted = words(query.value("q").value_or(""));

    std::vector<std::pair<double, JSON>> found; // ordered by time, else by name
    for (const JSON& placemark : placemarks_.placemarks()) {
        const std::vector<std::string> own = words(placemarkDocument(placemark).text);
        const std::vector<std::string> name = words(text(placemark, "name"));
        // Each word asked for must match some word of the pool, in any order. The name search
        // takes beginnings, so "caf" finds "Cafe" and "afe" does not; the other takes any part of
        // a word. With no words asked for, all_of is true and every placemark passes.
        const bool matches = std::all_of(wanted.begin(), wanted.end(), [&](const std::string& word) {
            const auto& pool = start ? name : own;
            return std::any_of(pool.begin(), pool.end(), [&](const std::string& candidate) {
                return start ? candidate.starts_with(word) : candidate.find(word) != std::string::npos;
            });
        });
        if (!matches) continue;
        if (!from) {
            // One key for all leaves the order to the name.
            found.emplace_back(0, placemark);
        } else if (auto result = row(placemark, *from)) {
            const double seconds = (*result)["time"].get<double>();
            found.emplace_back(seconds, std::move(*result));
        }
    }
    // Equal times fall back to the name, compared byte by byte, so "Zoo" comes before "atrium".
    // The stable sort keeps full ties in placemark order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return text(a.second, "name") < text(b.second, "name");
    });
    JSON results = JSON::array();
    for (auto& [seconds, result] : found) results.push_back(std::move(result));
    return page(results, query, request.path.substr(1), "limit");
}

} // namespace samples
