/*
 * Builds the editor client's URL requests and follows its paged lists. The verb methods, their
 * shared variants and the multipart methods only fill in defaults and end in buildRequest, which
 * sets the URL, headers and body, or gives nullopt when no absolute URL comes out. Paged loading
 * starts in loadURL; loadPage fetches one page, hands it to the completion and calls itself for
 * the next link until there is none, a page fails or the OVPageTrail shared by the pages refuses.
 */
#include "Classes/Core/REST/OVRequestBuilding.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVPageTrail.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Network/URL.h"
#include "Platform/Network/URLError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstddef>

using foundation::JSON;

namespace {

constexpr const char* kKitVersion = "5.8.0";
// Used both in the body's delimiter lines and in the Content-Type header; the two must be
// identical or the receiver can't find the part.
constexpr const char* kMultipartBoundary = "0xKhTmLbOuNdArY";
// Keeps the weights in acceptLanguage between 1 and 0.5.
constexpr std::size_t kMostLanguages = 6;

// A URL of its own: a scheme and "://" before any path, query or fragment.
// A relative path may carry "://" further on (a link in its query).
bool isAbsoluteURLText(const std::string& text) {
    const auto separator = text.find("://");
    // The cast matters: isalpha is undefined for negative char values, which bytes outside ASCII
    // can be.
    if (separator == std::string::npos || separator == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(separator), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

std::string userAgent() {
    auto bundle = foundation::Bundle::main();
    auto hostPiece = foundation::stringWithFormat("%@/%@", bundle->bundleIdentifier(), bundle->shortVersion());
    auto kitPiece = foundation::stringWithFormat("Orvane/%@", kKitVersion);
    return foundation::stringWithFormat("%@ %@ (iOS; gzip; like webkit)", hostPiece, kitPiece);
}

std::string acceptLanguage() {
    std::string header;
    const auto languages = foundation::Locale::preferredLanguages();
    for (std::size_t i = 0; i < languages.size() && i < kMostLanguages; ++i) {
        // Each further language weighs 0.1 less: the third, at i = 2, gets 0.8. Printing one
        // significant digit hides the rounding of the float, so the header reads like "en;q=1,
        // de;q=0.9, fr;q=0.8".
        float q = 1.0f - 0.1f * static_cast<float>(i);
        if (!header.empty()) header += ", ";
        header += foundation::stringWithFormat("%@;q=%0.1g", languages[i], static_cast<double>(q));
    }
    return header;
}

// The blank line after Content-Type ends the part's headers, and the line break before the closing
// delimiter belongs to the delimiter, not to the data. A part without a content type is sent as
// image/png.
foundation::Data multipartBody(const OVMultipartPart& part) {
    foundation::Data body = foundation::Data::fromString(foundation::stringWithFormat(
        "\r\n--%@\r\nContent-Disposition: form-data; name=\"%@\"; filename=\"%@\"\r\nContent-Type: %@\r\n\r\n",
        kMultipartBoundary, part.name, part.filename, part.contentType.value_or("image/png")));
    body.append(part.data);
    body.append(foundation::Data::fromString(foundation::stringWithFormat("\r\n--%@--\r\n", kMultipartBoundary)));
    return body;
}

// Both encodings lead to the same body and the same Content-Type header.
bool isMultipart(OVRequestParameterEncoding encoding) {
    return encoding == OVRequestParameterEncodingMultipartPUT || encoding == OVRequestParameterEncodingMultipart;
}

// The answers of floor-plan and picture downloads.
bool isPictureEncoding(OVResponseEncoding encoding) {
    return encoding == OVResponseEncodingImage || encoding == OVResponseEncodingPNG ||
           encoding == OVResponseEncodingJPG;
}

} // namespace

// Booleans travel as 1 or 0, and arrays, objects and null as their describeJSON text. Encoding
// comes last, over the finished text, so the string "a&b" becomes "a%26b" and stays one value.
std::string URLEncodeForQuery(const JSON& value) {
    std::string text;
    if (value.is_string()) text = value.get<std::string>();
    else if (value.is_boolean()) text = value.get<bool>() ? "1" : "0";
    else if (value.is_number()) text = foundation::describeJSON(value);
    else text = foundation::describeJSON(value);
    return net::URL::percentEncode(text);
}

// Keys pass through the same encoder as values, so the "&" and "=" added here are the only ones
// that separate anything. Parameters that are no object give an empty string. An array value
// becomes one encoded text, not a repeated key.
std::string URLQueryEncodedParameters(const JSON& parameters) {
    std::string query;
    if (!parameters.is_object()) return query;
    for (const auto& [key, value] : parameters.items()) {
        if (!query.empty()) query += "&";
        query += URLEncodeForQuery(JSON(key)) + "=" + URLEncodeForQuery(value);
    }
    return query;
}

std::optional<std::string> AcceptHeaderForResponseEncoding(OVResponseEncoding encoding) {
    switch (encoding) {
    case OVResponseEncodingAny: return "*/*";
    case OVResponseEncodingHTML: return "text/html";
    case OVResponseEncodingJSON: return "application/json";
    case OVResponseEncodingImage: return "image/*";
    case OVResponseEncodingPNG: return "image/png";
    case OVResponseEncodingJPG: return "image/jpg";
    default: return std::nullopt;
    }
}

// A slash is encoded too: "a/b" becomes "a%2Fb" and can't open a further path segment.
std::string OVPathSegment(const std::string& identifier) { return net::URL::percentEncode(identifier); }

// The returned pointers lead into the given page, so they hold only while that page lives
// unchanged. A "next" that is JSON null would still count as a link; OVJSONMiddleware drops such
// keys, so on a response it has parsed, a null link looks like a missing one.
OVResultsPage OVReadResultsPage(const JSON* page) {
    OVResultsPage parts;
    if (!page || !page->is_object()) return parts;
    if (auto found = page->find("results"); found != page->end()) parts.results = &*found;
    if (auto found = page->find("next"); found != page->end()) parts.next = &*found;
    return parts;
}

// MARK: - Builders

std::optional<net::URLRequest> OVEditorRequestManager::buildRequest(const std::string& method,
                                                                    const std::string& relativeURL,
                                                                    const JSON* parameters,
                                                                    const std::optional<OVMultipartPart>& part,
                                                                    OVRequestParameterEncoding parameterEncoding,
                                                                    OVResponseEncoding responseEncoding) const {
    // The base URL and the relative path are joined as plain text, with no slash added or removed,
    // so the two must fit together as they are.
    std::string text = isAbsoluteURLText(relativeURL) ? relativeURL : baseURL_.value_or("") + relativeURL;
    const bool queryMethod = method == "GET" || method == "DELETE";
    // The "?" is added whenever parameters are given, even empty ones. A URL that already has a
    // query must therefore come with null parameters, as loadPage does for next links.
    if (queryMethod && parameters) text += "?" + URLQueryEncodedParameters(*parameters);
    auto url = net::URL::fromString(text);
    // A relative path with no base URL set also ends here, as the text then has no scheme.
    if (!url || !url->isAbsolute()) {
        OVLogError("Cannot build a request for %@", text);
        return std::nullopt;
    }
    net::URLRequest request(*url);
    request.setHTTPMethod(method);
    request.setTimeoutInterval(kDefaultRequestTimeout);
    // A floor plan or a picture may take minutes on a slow link however
    // steadily it arrives: it may load for the whole resource time-out, not
    // only for an API call's time (the idle and low-speed limits still end
    // a stalled one).
    if (method == "GET" && isPictureEncoding(responseEncoding))
        request.setResourceTimeoutInterval(kDefaultResourceTimeout);
    request.setValue(userAgent(), "User-Agent");
    request.setValue("gzip", "Accept-Encoding");
    request.setValue(acceptLanguage(), "Accept-Language");
    request.setValue(AcceptHeaderForResponseEncoding(responseEncoding), "Accept");

    // GET and DELETE already carry their parameters in the URL and never get a body. Other methods
    // with neither parameters nor a part go out without a body and without a Content-Type.
    if (queryMethod || (!parameters && !part)) return request;
    // Each branch sets the body and its Content-Type together, so the two can't disagree.
    // Parameters are sent only under the JSON or form encoding, a part only under a multipart one.
    if (parameterEncoding == OVRequestParameterEncodingJSON && parameters) {
        request.setHTTPBody(foundation::Data::fromString(foundation::serializeJSON(*parameters)));
        request.setValue("application/json", "Content-Type");
    } else if (parameterEncoding == OVRequestParameterEncodingFormURL && parameters) {
        request.setHTTPBody(foundation::Data::fromString(URLQueryEncodedParameters(*parameters)));
        request.setValue("application/x-www-form-urlencoded; charset=utf-8", "Content-Type");
    } else if (isMultipart(parameterEncoding) && part) {
        request.setHTTPBody(multipartBody(*part));
        request.setValue(foundation::stringWithFormat("multipart/form-data; boundary=%@", kMultipartBoundary),
                         "Content-Type");
    }
    return request;
}

std::optional<net::URLRequest>
OVEditorRequestManager::requestWithOperation(const std::string& method, const std::string& relativeURL,
                                             const JSON* parameters, OVRequestParameterEncoding parameterEncoding,
                                             OVResponseEncoding responseEncoding) const {
    return buildRequest(method, relativeURL, parameters, std::nullopt, parameterEncoding, responseEncoding);
}

// Takes the answer type from the manager's own response encoding; the overload above is for
// callers that choose it per request.
std::optional<net::URLRequest>
OVEditorRequestManager::requestWithOperation(const std::string& method, const std::string& relativeURL,
                                             const JSON* parameters,
                                             OVRequestParameterEncoding parameterEncoding) const {
    return requestWithOperation(method, relativeURL, parameters, parameterEncoding, responseEncoding());
}

// The parameter encoding passed on has no effect for GET, because buildRequest writes the
// parameters into the query.
std::optional<net::URLRequest> OVEditorRequestManager::GET(const std::string& url, const JSON* parameters) const {
    return requestWithOperation("GET", url, parameters, parameterEncoding());
}
// Asking for an image, PNG or JPG here also gives the request the longer resource time-out set in
// buildRequest.
std::optional<net::URLRequest> OVEditorRequestManager::GET(const std::string& url, const JSON* parameters,
                                                           OVResponseEncoding responseEncoding) const {
    return requestWithOperation("GET", url, parameters, parameterEncoding(), responseEncoding);
}
// Unlike GET, the manager's parameter encoding decides here how the body is written.
std::optional<net::URLRequest> OVEditorRequestManager::POST(const std::string& url, const JSON* parameters) const {
    return requestWithOperation("POST", url, parameters, parameterEncoding());
}
std::optional<net::URLRequest> OVEditorRequestManager::POST(const std::string& url, const JSON* parameters,
                                                            OVRequestParameterEncoding encoding) const {
    return requestWithOperation("POST", url, parameters, encoding);
}
std::optional<net::URLRequest> OVEditorRequestManager::POST(const std::string& url, const JSON* parameters,
                                                            OVRequestParameterEncoding encoding,
                                                            OVResponseEncoding responseEncoding) const {
    return requestWithOperation("POST", url, parameters, encoding, responseEncoding);
}
std::optional<net::URLRequest> OVEditorRequestManager::PUT(const std::string& url, const JSON* parameters) const {
    return requestWithOperation("PUT", url, parameters, parameterEncoding());
}
std::optional<net::URLRequest> OVEditorRequestManager::PUT(const std::string& url, const JSON* parameters,
                                                           OVRequestParameterEncoding encoding) const {
    return requestWithOperation("PUT", url, parameters, encoding);
}
std::optional<net::URLRequest> OVEditorRequestManager::PUT(const std::string& url, const JSON* parameters,
                                                           OVRequestParameterEncoding encoding,
                                                           OVResponseEncoding responseEncoding) const {
    return requestWithOperation("PUT", url, parameters, encoding, responseEncoding);
}
std::optional<net::URLRequest> OVEditorRequestManager::PATCH(const std::string& url, const JSON* parameters) const {
    return requestWithOperation("PATCH", url, parameters, parameterEncoding());
}
std::optional<net::URLRequest> OVEditorRequestManager::PATCH(const std::string& url, const JSON* parameters,
                                                             OVRequestParameterEncoding encoding) const {
    return requestWithOperation("PATCH", url, parameters, encoding);
}
std::optional<net::URLRequest> OVEditorRequestManager::PATCH(const std::string& url, const JSON* parameters,
                                                             OVRequestParameterEncoding encoding,
                                                             OVResponseEncoding responseEncoding) const {
    return requestWithOperation("PATCH", url, parameters, encoding, responseEncoding);
}
// Accepts any answer type, where the short forms of the other verbs ask for the manager's response
// encoding.
std::optional<net::URLRequest> OVEditorRequestManager::DELETE(const std::string& url, const JSON* parameters) const {
    return requestWithOperation("DELETE", url, parameters, parameterEncoding(), OVResponseEncodingAny);
}
// The parameter encoding changes nothing here either, since DELETE parameters go into the query;
// only the response encoding has an effect, on the Accept header.
std::optional<net::URLRequest> OVEditorRequestManager::DELETE(const std::string& url, const JSON* parameters,
                                                              OVRequestParameterEncoding encoding,
                                                              OVResponseEncoding responseEncoding) const {
    return requestWithOperation("DELETE", url, parameters, encoding, responseEncoding);
}

// A multipart request carries the part alone: parameters are passed as null, so further form
// fields can't be sent this way.
std::optional<net::URLRequest> OVEditorRequestManager::multipartPOST(const std::string& url,
                                                                     const OVMultipartPart& part) const {
    return buildRequest("POST", url, nullptr, part, OVRequestParameterEncodingMultipart, responseEncoding());
}

// The file name comes before the field name in this signature but after it in OVMultipartPart, so
// the two are swapped when the part is filled. Both are strings, and the compiler would not notice
// a mix-up.
std::optional<net::URLRequest>
OVEditorRequestManager::multipartPOST(const std::string& url, const std::string& filename, const std::string& fieldName,
                                      const std::string& contentType, const foundation::Data& data) const {
    return multipartPOST(url, OVMultipartPart{fieldName, filename, contentType, data});
}

// Uses "image_url" as the form field name.
std::optional<net::URLRequest> OVEditorRequestManager::multipartPUT(const std::string& url,
                                                                    const foundation::Data& data,
                                                                    const std::string& filename) const {
    return multipartPUT(url, data, filename, "image_url");
}

// Leaves the content type open, so multipartBody writes image/png whatever the data is; use the
// overload with a content type for other data.
std::optional<net::URLRequest> OVEditorRequestManager::multipartPUT(const std::string& url,
                                                                    const foundation::Data& data,
                                                                    const std::string& filename,
                                                                    const std::string& name) const {
    return buildRequest("PUT", url, nullptr, OVMultipartPart{name, filename, std::nullopt, data},
                        OVRequestParameterEncodingMultipartPUT, responseEncoding());
}

// Passes the other multipart encoding than the shorter overloads, which makes no difference to the
// body; what differs is the caller's own content type and answer type.
std::optional<net::URLRequest>
OVEditorRequestManager::multipartPUT(const std::string& url, const foundation::Data& data, const std::string& filename,
                                     const std::string& name, const std::string& contentType,
                                     OVResponseEncoding responseEncoding) const {
    return buildRequest("PUT", url, nullptr, OVMultipartPart{name, filename, contentType, data},
                        OVRequestParameterEncodingMultipart, responseEncoding);
}

namespace {

// Runs a verb on the shared manager. A nullopt result can mean that there is no shared manager or
// that the verb could not build the request; callers can't tell which.
template <class Verb>
std::optional<net::URLRequest> onSharedManager(Verb verb) {
    auto manager = OVEditorRequestManager::manager();
    if (!manager) return std::nullopt;
    return verb(*manager);
}

} // namespace

// Capturing by reference is fine in these shared variants because the lambda is run before
// onSharedManager returns and is not stored.
std::optional<net::URLRequest> OVEditorRequestManager::sharedGET(const std::string& url, const JSON* parameters) {
    return onSharedManager([&](const OVEditorRequestManager& m) { return m.GET(url, parameters); });
}
std::optional<net::URLRequest> OVEditorRequestManager::sharedPOST(const std::string& url, const JSON* parameters) {
    return onSharedManager([&](const OVEditorRequestManager& m) { return m.POST(url, parameters); });
}
std::optional<net::URLRequest> OVEditorRequestManager::sharedPUT(const std::string& url, const JSON* parameters) {
    return onSharedManager([&](const OVEditorRequestManager& m) { return m.PUT(url, parameters); });
}
std::optional<net::URLRequest> OVEditorRequestManager::sharedPATCH(const std::string& url, const JSON* parameters) {
    return onSharedManager([&](const OVEditorRequestManager& m) { return m.PATCH(url, parameters); });
}
// Goes through the short DELETE, so it accepts any answer type as well.
std::optional<net::URLRequest> OVEditorRequestManager::sharedDELETE(const std::string& url, const JSON* parameters) {
    return onSharedManager([&](const OVEditorRequestManager& m) { return m.DELETE(url, parameters); });
}

// MARK: - Paged loading

// The path of the next page relative to the base URL: only a link to this
// client's own host, from its "/api/" segment on (query included).
std::optional<std::string> OVEditorRequestManager::nextPagePath(const JSON& next) const {
    // Without a base URL there is no host to compare with, so no link is followed.
    if (!next.is_string() || !baseURL_) return std::nullopt;
    auto base = net::URL::fromString(*baseURL_);
    // Resolving against the base lets a relative link work as well as an absolute one.
    auto link = base ? net::URL::fromString(next.get<std::string>(), *base) : std::nullopt;
    // Scheme, host and port must all match, so a link in a response can't send the client to
    // another server or down to another scheme.
    if (!link || link->scheme() != base->scheme() || link->host() != base->host() ||
        link->effectivePort() != base->effectivePort())
        return std::nullopt;
    auto path = link->path();
    auto api = path.find("/api/");
    if (api == std::string::npos) return std::nullopt;
    // Skips the leading slash: the path "/editor/api/v1/list" with the query "page=2" gives
    // "api/v1/list?page=2". buildRequest then puts the base URL directly in front, so that URL has
    // to end in a slash.
    std::string relative = path.substr(api + 1);
    if (auto query = link->query()) relative += "?" + *query;
    return relative;
}

// Does nothing when no request could be built, so it can be called right after a builder without a
// test.
void OVEditorRequestManager::boundListPage(std::optional<net::URLRequest>& request) {
    if (request) request->setMaximumResponseBodyLength(kMaximumListPageBytes);
}

// The empty-page bound is left at its default, the largest size value, so pages without items are
// limited here only by the page and time bounds. One trail is made per load and handed from page
// to page; a new one per page would start the counts again.
void OVEditorRequestManager::loadURL(const std::string& relativeURL, const JSON* parameters,
                                     OVPagedLoadCompletion completion) {
    loadPage(
        relativeURL, parameters, std::move(completion),
        std::make_shared<OVPageTrail>("paged list", OVPageTrail::Bounds{kPagedLoadMaximumPages, kPagedLoadMaximumItems,
                                                                        kPagedLoadMaximumDuration}));
}

// Fetches one page and continues from its answer. The completion is called with false for a page
// that has a next link and with true for the last call, which may bring results, an error or both.
void OVEditorRequestManager::loadPage(const std::string& relativeURL, const JSON* parameters,
                                      OVPagedLoadCompletion completion, std::shared_ptr<OVPageTrail> trail) {
    auto request = GET(relativeURL, parameters);
    if (request) {
        // The trail compares full request URLs, query included, so pages that differ only in their
        // page parameter count as different ones.
        if (auto refused = trail->admit(request->url().absoluteString())) {
            // Reported later on the main queue, so the completion never runs inside the loadPage
            // call that was refused.
            foundation::DispatchQueue::main()->async([completion, refused] { completion(true, nullptr, refused); });
            return;
        }
    }
    // A weak reference, so that a page on its way does not keep the manager alive; the trail and
    // the completion are held by the callback itself.
    std::weak_ptr<OVEditorRequestManager> weak = weak_from_this();
    sendRequest(request, [weak, completion, trail](const OVResponseObject& object, const net::URLResponsePtr&,
                                                   const foundation::ErrorPtr& error) {
        if (error) {
            // A cancelled load ends silently: the completion gets no further call, not even one
            // with true, so callers must not wait for it.
            if (error->code() != 8005) completion(true, nullptr, error);
            return;
        }
        // Both pointers lead into the response object, so a completion should copy what it wants
        // to keep.
        const auto [results, next] = OVReadResultsPage(object.json());
        // Must be read before keep, which uses the room up. With room for 3 and a page of 5, keep
        // counts 3 and the first 3 results are passed on; read afterwards, the room would be 0 and
        // nothing would be.
        const std::size_t room = trail->room();
        // A missing or non-array "results" counts as 0 items. An error therefore means that at
        // least one item was offered, so results is a real array in this block.
        if (auto tooMany = trail->keep(results && results->is_array() ? results->size() : 0)) {
            // The page's results within the bound, with the error.
            const JSON kept(results->begin(), results->begin() + static_cast<std::ptrdiff_t>(room));
            completion(true, &kept, tooMany);
            return;
        }
        if (!next) {
            completion(true, results, nullptr);
            return;
        }
        auto self = weak.lock();
        // Holding the manager from here on keeps it alive through the completion call below. If it
        // is already gone, there is no path and the load ends with the error below.
        auto path = self ? self->nextPagePath(*next) : std::nullopt;
        // The page is handed over before the next one is requested, so results arrive in list
        // order.
        completion(false, results, nullptr);
        if (!path) {
            // The page's results were already delivered, so this second call brings only the error
            // and ends the load.
            completion(
                true, nullptr,
                net::makeURLError(net::URLErrorBadServerResponse, next->is_string() ? next->get<std::string>() : ""));
            return;
        }
        // A path exists only if the manager does, so self needs no test. Parameters are null
        // because the link carries its own query, and adding them again would append a second "?".
        self->loadPage(*path, nullptr, completion, trail);
    });
}
