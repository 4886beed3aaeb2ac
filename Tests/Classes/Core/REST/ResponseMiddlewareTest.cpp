/*
 * Runs hand-built HTTP responses through the postflight half of the REST middleware chain and
 * checks what comes out. The filters share one mutable result, an object and an error, so each one
 * works on what the filters before it left behind. A body enters as raw bytes and ends as parsed
 * JSON, as unchanged bytes or as nothing, while the error is set, kept or replaced on the way. The
 * last test leaves the chain and swaps the postflight of a single middleware.
 */
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/REST/OVContentTypeFilterMiddleware.h"
#include "Classes/Core/REST/OVEditorErrorParserMiddleware.h"
#include "Classes/Core/REST/OVEmptyDataFilterMiddleware.h"
#include "Classes/Core/REST/OVJSONMiddleware.h"
#include "Classes/Core/REST/OVSuccessFilterMiddleware.h"
#include "Platform/Network/URLError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using foundation::Data;
using foundation::JSON;

namespace {

const net::URL kURL = *net::URL::fromString("https://edit.orvane.example/api/maps");

// A nullopt type leaves the header out altogether. That is a case of its own: a missing type
// raises no error and the body stays as bytes, while a type that does not match Accept is an
// error.
net::URLResponsePtr httpResponse(int status, std::optional<std::string> contentType) {
    std::map<std::string, std::string> headers;
    if (contentType) headers["Content-Type"] = *contentType;
    return std::make_shared<net::HTTPURLResponse>(kURL, status, headers);
}

struct Result {
    OVResponseObject object;
    foundation::ErrorPtr error;
};

// Runs the five response filters in their chain order.
Result runFilters(net::URLResponsePtr response, std::optional<std::string> body, foundation::ErrorPtr error = nullptr,
                  std::string accept = "application/json") {
    // The content type filter runs after the success filter, so its error can replace one already
    // set for the status. A 500 with text/html under the default Accept therefore ends as -1016.
    std::vector<OVRequestManagerMiddlewarePtr> chain{
        std::make_shared<OVJSONMiddleware>(), std::make_shared<OVEditorErrorParserMiddleware>(),
        std::make_shared<OVSuccessFilterMiddleware>(), std::make_shared<OVContentTypeFilterMiddleware>(),
        std::make_shared<OVEmptyDataFilterMiddleware>()};
    net::URLRequest request(kURL);
    request.setValue(accept, "Accept");
    // A nullopt body still becomes an object holding empty Data, so the chain never starts from a
    // none object. The timed-out case below relies on this when it expects empty Data at the end.
    Result result{body ? OVResponseObject::fromData(Data::fromString(*body)) : OVResponseObject::fromData(Data()),
                  error};
    // Each postflight gets the same object and error by reference. All must return true, even when
    // one reports a failure: the failure travels in result.error and does not stop the chain.
    for (const auto& middleware : chain)
        EXPECT_TRUE(middleware->postflight()(request, result.object, response, result.error));
    return result;
}

TEST(ResponseFilters, DefaultChainResults) {
    // Null members are dropped from objects, also from an object inside an array, but a null array
    // element stays, as removing it would shift the ones after it. So "gone" disappears, {"x":
    // null} becomes {} and the list keeps its two elements.
    auto ok =
        runFilters(httpResponse(200, "application/json"), R"({"a": 1, "gone": null, "list": [null, {"x": null}]})");
    ASSERT_NE(ok.object.json(), nullptr);
    EXPECT_EQ(*ok.object.json(), JSON::parse(R"({"a": 1, "list": [null, {}]})"));
    EXPECT_EQ(ok.error, nullptr);

    // The charset parameter plays no part in the match against Accept. An empty body ends as none,
    // not as empty Data, and is no error.
    auto empty = runFilters(httpResponse(200, "application/json; charset=utf-8"), "");
    EXPECT_TRUE(empty.object.isNone());
    EXPECT_EQ(empty.error, nullptr);

    auto emptyObject = runFilters(httpResponse(200, "application/json"), "{}");
    EXPECT_EQ(*emptyObject.object.json(), JSON::object());

    auto broken = runFilters(httpResponse(200, "application/json"), "{nope");
    ASSERT_NE(broken.object.data(), nullptr) << "the raw bytes stay";
    EXPECT_EQ(broken.error->domain(), foundation::CocoaErrorDomain);
    EXPECT_EQ(broken.error->code(), 3840);

    // A quoted string is valid JSON by the current standard, so this error comes from a stricter
    // rule than syntax.
    auto fragment = runFilters(httpResponse(200, "application/json"), "\"text\"");
    EXPECT_EQ(fragment.error->code(), 3840) << "a bare string is not a document";
}

TEST(ResponseFilters, ErrorBodiesBecomeDescriptions) {
    struct Case {
        int status;
        const char* body;
        const char* description;
    };
    // Members are joined in key order, not in the order of the body: "level" sorts before "name",
    // so its two messages lead. Arrays are flattened, the number 3 is written as text, and an
    // empty object gives an empty description but still an error.
    const Case cases[] = {
        {404, R"({"detail": "Not found."})", "Not found."},
        {400, R"({"name": ["This field is required."], "level": ["Too high.", "Not a number."]})",
         "Too high., Not a number., This field is required."},
        {409, R"(["first", "second"])", "first, second"},
        {500, R"({})", ""},
        {422, R"({"count": 3, "why": "bad"})", "3, bad"},
    };
    for (const auto& c : cases) {
        auto result = runFilters(httpResponse(c.status, "application/json"), c.body);
        ASSERT_NE(result.error, nullptr) << c.status;
        EXPECT_EQ(result.error->domain(), OrvaneErrorDomain);
        EXPECT_EQ(result.error->code(), c.status);
        EXPECT_EQ(result.error->localizedDescription(), c.description) << c.body;
        EXPECT_NE(result.object.json(), nullptr) << "the success filter keeps the parsed body";
    }
}

// nested(2, "1") gives [[1]]. The inner text is inserted as it stands, so a string has to bring
// its own quotes.
std::string nested(int depth, const std::string& inner) {
    return std::string(static_cast<std::size_t>(depth), '[') + inner +
           std::string(static_cast<std::size_t>(depth), ']');
}

TEST(ResponseFilters, ErrorDescriptionsStayShortWhateverTheBody) {
    std::string wide = "[";
    // Only the first element has no comma before it. The 100,000 numbers have 488,890 digits, and
    // joined with ", " they would make 688,888 bytes, far over the limit checked below.
    for (int i = 0; i < 100'000; ++i) wide += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    wide += "]";
    struct Case {
        const char* name;
        std::string body;
        const char* contentType;
        std::string start;
        bool cut; // ends in an ellipsis
    };
    // The last case has 1020 + 3 * 2 = 1026 bytes, two over the limit of 1024. The ellipsis needs
    // 3 bytes, which leaves 1021 for text, and byte 1021 is the first half of a two-byte
    // character. That character goes as a whole, so the result is 1020 + 3 = 1023 bytes.
    const Case cases[] = {
        {"deep", nested(500, "\"bottom\""), "application/json", "(", false},
        {"wide", wide, "application/json", "0, 1, 2, 3", true},
        {"a long message", "{\"detail\": \"" + std::string(1'000'000, 'w') + "\"}", "application/json", "www", true},
        {"a long page", "<html>" + std::string(1'000'000, 'p'), "text/html", "<html>ppp", true},
        {"a cut through a character", "[\"" + std::string(1020, 'a') + "\u00e9\u00e9\u00e9\"]", "application/json",
         std::string(1020, 'a') + "\u2026", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body's own type is passed as Accept. With the default, the text/html page would fail
        // the content type filter and the expected code 500 would be replaced by -1016.
        auto result = runFilters(httpResponse(500, c.contentType), c.body, nullptr, c.contentType);
        ASSERT_NE(result.error, nullptr);
        EXPECT_EQ(result.error->code(), 500);
        const std::string description = result.error->localizedDescription();
        EXPECT_LE(description.size(), 1024u);
        EXPECT_EQ(description.substr(0, c.start.size()), c.start);
        EXPECT_EQ(description.ends_with("\u2026"), c.cut) << description.substr(description.size() - 10);
        // Holds for the deep case too: its description is also shortened, but the ellipsis stands
        // inside the text and not at its end.
        EXPECT_NE(description.find("\u2026"), std::string::npos);
        // dump() throws on invalid UTF-8, so a character cut in half would show up here.
        EXPECT_NO_THROW(JSON(description).dump()) << "the cut keeps whole characters";
    }
}

TEST(ResponseFilters, ContentTypeMismatchAndMissingResponse) {
    // A status of 200 does not save a body of the wrong type: it is dropped, so a caller cannot
    // take an HTML page for data.
    auto html = runFilters(httpResponse(200, "text/html"), "<html></html>");
    ASSERT_NE(html.error, nullptr);
    EXPECT_EQ(html.error->code(), -1016);
    EXPECT_EQ(html.error->localizedDescription(), "Content-Type (text/html) does not match Accept (application/json)");
    EXPECT_TRUE(html.object.isNone());

    auto serverError = runFilters(httpResponse(500, "text/html"), "<h1>oops</h1>");
    EXPECT_EQ(serverError.error->code(), -1016) << "the mismatch replaces the status error";

    auto noType = runFilters(httpResponse(200, std::nullopt), "raw");
    EXPECT_EQ(noType.error, nullptr);
    EXPECT_NE(noType.object.data(), nullptr) << "no Content-Type: kept as bytes";

    auto image = runFilters(httpResponse(200, "image/png"), "png", nullptr, "image/*");
    EXPECT_EQ(image.error, nullptr);

    // With neither a response nor an error to explain its absence, the chain makes an error of its
    // own. An error that is already there wins, as the timed-out case shows.
    auto missing = runFilters(nullptr, std::nullopt);
    EXPECT_EQ(missing.error->code(), -1017);
    EXPECT_EQ(missing.error->localizedDescription(), "No response was passed to middleware. Unable to process further");

    auto timedOut = runFilters(nullptr, std::nullopt, net::makeURLError(net::URLErrorTimedOut, kURL.absoluteString()));
    EXPECT_EQ(timedOut.error->code(), net::URLErrorTimedOut) << "an existing error stays";
    ASSERT_NE(timedOut.object.data(), nullptr);
    EXPECT_TRUE(timedOut.object.data()->empty());
}

TEST(ResponseFilters, CancelledOperationsPassUntouched) {
    auto cancelled = ErrorHelpers::_internalNetworkOperationCancelled();
    auto result = runFilters(nullptr, std::nullopt, cancelled);
    EXPECT_EQ(result.error, cancelled);
}

TEST(ResponseFilters, PostflightsCanBeReplacedAndComeBack) {
    OVJSONMiddleware middleware;
    EXPECT_EQ(middleware.identifier(), "OVJSONMiddleware");
    EXPECT_EQ(middleware.preflight(), nullptr);
    ASSERT_NE(middleware.postflight(), nullptr);
    // The built-in postflight returns true, so false proves that the replacement is the one that
    // runs.
    middleware.setPostflight(
        [](const net::URLRequest&, OVResponseObject&, net::URLResponsePtr&, foundation::ErrorPtr&) { return false; });
    net::URLRequest request(kURL);
    // Object, response and error all stay empty: the built-in postflight has to return true even
    // without a response.
    OVResponseObject object;
    net::URLResponsePtr response;
    foundation::ErrorPtr error;
    EXPECT_FALSE(middleware.postflight()(request, object, response, error));
    // Null is a reset, not a way to switch the step off: postflight() gives a callable function
    // again.
    middleware.setPostflight(nullptr);
    EXPECT_TRUE(middleware.postflight()(request, object, response, error)) << "the default is back";
}

} // namespace
