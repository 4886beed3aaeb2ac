/*
 * Replaces the error of a response without a success status by one that carries the status code
 * and a text drawn from the body. The postflight first lets cancelled and non-HTTP results pass,
 * then messageOf() collects the parts in a Message, which stops taking more once it is over its
 * limit.
 */
#include "Classes/Core/REST/OVEditorErrorParserMiddleware.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVMiddlewareChecks.h"
#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using foundation::JSON;

namespace {

// An error body comes from the server: its description stays short however
// large or deep the body is.
constexpr std::size_t kMaximumMessageLength = 1024;
constexpr int kMaximumMessageDepth = 4;

// The message parts joined by ", ", no longer than the maximum.
class Message {
public:
    // Full means at least one byte over the limit: that 1025th byte is what tells text() that
    // something has to be cut. A text of exactly 1024 bytes is not full and stays whole.
    bool isFull() const { return text_.size() > kMaximumMessageLength; }

    void add(const JSON& value) {
        if (isFull()) return;
        if (!text_.empty()) text_ += ", ";
        if (value.is_string()) text_ += value.get_ref<const std::string&>().substr(0, kMaximumMessageLength + 1);
        else text_ += foundation::describeJSON(value, kMaximumMessageLength + 1, kMaximumMessageDepth);
    }
    // Assigns instead of appending, so it is meant for a message that is still empty, as in
    // messageOf().
    void add(const foundation::Data& bytes) {
        const std::size_t length = std::min(bytes.length(), kMaximumMessageLength + 1);
        text_.assign(reinterpret_cast<const char*>(bytes.bytes()), length);
    }
    std::string text() const { return foundation::truncatedText(text_, kMaximumMessageLength); }

private:
    std::string text_;
};

void addElements(Message& message, const JSON& list) {
    for (const auto& element : list) {
        if (message.isFull()) return;
        message.add(element);
    }
}

std::string messageOf(const OVResponseObject& object) {
    Message message;
    if (const auto* json = object.json()) {
        if (json->is_array()) {
            addElements(message, *json);
        } else if (json->is_object()) {
            // Keys are left out and lists are opened one level: {"errors":["a","b"]} gives "a, b".
            // A dictionary or list inside such a list is added as described JSON.
            for (const auto& [key, value] : json->items()) {
                if (message.isFull()) break;
                if (value.is_array()) addElements(message, value);
                else message.add(value);
            }
        } else {
            message.add(*json);
        }
    } else if (const auto* bytes = object.data()) {
        // A body that was not turned into JSON serves as the text itself; with neither JSON nor
        // bytes the description is empty.
        if (!bytes->empty()) message.add(*bytes);
    }
    return message.text();
}

bool errorParserPostflight(const net::URLRequest&, OVResponseObject& object, net::URLResponsePtr& response,
                           foundation::ErrorPtr& error) {
    if (isOperationCancelled(error)) return true;
    if (!checkHTTPResponse(response)) return true;
    if (hasSuccessStatus(*response)) return true;
    const auto& http = static_cast<const net::HTTPURLResponse&>(*response);
    // Only the error changes; the body stays in `object` for the middlewares that follow.
    error = foundation::Error::withDescription(OrvaneErrorDomain, http.statusCode(), messageOf(object));
    return true;
}

} // namespace

OVRequestManagerMiddleware::Postflight OVEditorErrorParserMiddleware::defaultPostflight() const {
    return &errorParserPostflight;
}
