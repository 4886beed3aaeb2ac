// libFuzzer target for the REST client's response filters: an arbitrary
// answer (status, headers, body, and a transport error) goes through the
// request manager's own middleware chain as the manager runs it, without a
// network: the JSON reader, the editor error parser, the success, content
// type and empty data filters, and the retry middleware, whose resends go
// to a stand-in sender and are answered with the same answer again.
//
// Input, as text:
//   <status>\n
//   <method> <transport error: none|timeout|offline|cancelled|other>\n
//   <Header>: <value>\n ...
//   \n
//   <body>
//
// Checks what the chain promises: a failed status always ends with an
// error, a refused content type or a JSON answer leaves no object that is
// not allowed, JSON objects hold no null values, and the retry middleware
// resends at most its count of times and then lets the answer through.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/ResponseChainFuzz -max_total_time=60 build/fuzz/corpus/ResponseChain
//       Tests/Fuzz/corpus/ResponseChain

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestManagerMiddleware.h"
#include "Classes/Core/REST/OVRequestRetryMiddleware.h"
#include "Classes/Core/REST/OVRequestSender.h"
#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Platform/Network/URLResponse.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <limits>
#include <map>
#include <string>
#include <string_view>

using foundation::JSON;
using fuzzing::check;

namespace {

constexpr const char* kOrvaneErrorDomain = "OrvaneErrorDomain";

struct Answer {
    int status = 200;
    std::string method = "GET";
    foundation::ErrorPtr error;
    std::map<std::string, std::string> headers;
    foundation::Data body;
};

std::string_view nextLine(std::string_view& text) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

foundation::ErrorPtr transportError(std::string_view name) {
    const std::string url = "https://edit.orvane.example/api/maps";
    if (name == "timeout") return net::makeURLError(net::URLErrorTimedOut, url);
    if (name == "offline") return net::makeURLError(net::URLErrorNotConnectedToInternet, url);
    if (name == "cancelled") return foundation::Error::withDescription(kOrvaneErrorDomain, 8005, "Operation cancelled");
    if (name == "other") return net::makeURLError(net::URLErrorBadServerResponse, url);
    return nullptr;
}

Answer answerOf(std::string_view text) {
    Answer answer;
    const auto statusLine = nextLine(text);
    long long status = 200;
    std::from_chars(statusLine.data(), statusLine.data() + statusLine.size(), status);
    answer.status = static_cast<int>(
        std::clamp<long long>(status, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    auto requestLine = nextLine(text);
    const auto space = requestLine.find(' ');
    if (!requestLine.substr(0, space).empty()) answer.method = std::string(requestLine.substr(0, space));
    if (space != std::string_view::npos) answer.error = transportError(requestLine.substr(space + 1));
    while (!text.empty()) {
        const auto line = nextLine(text);
        if (line.empty()) break;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        while (value.starts_with(' ')) value.remove_prefix(1);
        answer.headers[std::string(line.substr(0, colon))] = std::string(value);
    }
    answer.body = foundation::Data(text.data(), text.size());
    return answer;
}

// Stands in for the request manager when the retry middleware resends.
class RecordingSender : public OVRequestSender {
public:
    OVSessionOperationPtr sendRequest(const std::optional<net::URLRequest>& request,
                                      OVRequestCompletion completion) override {
        check(request.has_value(), "a resend has its request");
        sent.push_back({*request, std::move(completion)});
        return nullptr;
    }
    std::vector<std::pair<net::URLRequest, OVRequestCompletion>> sent;
};

const OVEditorRequestManagerPtr& manager() {
    static const auto shared = OVEditorRequestManager::create("https://edit.orvane.example/", false);
    return shared;
}

// The manager's chain, with a fresh retry middleware that resends through
// `sender` in place of the manager's own.
std::vector<OVRequestManagerMiddlewarePtr> chainWithSender(const OVRequestSenderPtr& sender) {
    auto chain = manager()->middleware();
    bool replaced = false;
    for (auto& middleware : chain) {
        if (middleware->identifier() != OVRequestRetryMiddleware::kIdentifier) continue;
        middleware = OVRequestRetryMiddleware::retryMiddlewareWithManager(sender);
        replaced = true;
    }
    check(replaced, "the manager's chain has its retry middleware");
    return chain;
}

std::optional<net::URLRequest> prepared(net::URLRequest request,
                                        const std::vector<OVRequestManagerMiddlewarePtr>& chain) {
    std::optional<net::URLRequest> result = std::move(request);
    for (const auto& middleware : chain) {
        if (auto preflight = middleware->preflight()) result = preflight(std::move(*result));
        if (!result) break;
    }
    return result;
}

bool holdsNull(const JSON& value) {
    if (value.is_object()) {
        for (const auto& [key, element] : value.items())
            if (element.is_null() || holdsNull(element)) return true;
    } else if (value.is_array()) {
        for (const auto& element : value)
            if (holdsNull(element)) return true;
    }
    return false;
}

struct Outcome {
    bool passed = true;
    OVResponseObject object;
    foundation::ErrorPtr error;
};

// The operation an attempt runs as, holding its callers; never resumed.
OVSessionOperationPtr operationFor(const net::URLRequest& sent, const std::vector<OVRequestCompletion>& completions) {
    static const auto session =
        net::URLSession::create(net::URLSessionConfiguration::defaultSessionConfiguration(), nullptr, nullptr);
    auto operation = OVSessionOperation::operationWithSession(session, sent);
    for (const auto& completion : completions) operation->addCompletion(completion);
    return operation;
}

Outcome runChain(const std::vector<OVRequestManagerMiddlewarePtr>& chain, const net::URLRequest& sent,
                 const std::vector<OVRequestCompletion>& completions, const Answer& answer) {
    const auto operation = operationFor(sent, completions);
    Outcome outcome;
    outcome.object = OVResponseObject::fromData(answer.body);
    net::URLResponsePtr response = std::make_shared<net::HTTPURLResponse>(sent.url(), answer.status, answer.headers);
    outcome.error = answer.error;
    for (const auto& middleware : chain) {
        if (!middleware->runPostflight(operation, sent, outcome.object, response, outcome.error)) {
            outcome.passed = false;
            break;
        }
    }
    return outcome;
}

void checkOutcome(const Outcome& outcome, const net::URLRequest& sent, const Answer& answer) {
    const bool cancelled = answer.error && answer.error->code() == 8005;
    if (cancelled) {
        check(outcome.error == answer.error, "a cancelled request stays cancelled");
        return;
    }
    net::HTTPURLResponse response(sent.url(), answer.status, answer.headers);
    if (!hasSuccessStatus(response)) check(outcome.error != nullptr, "a failed status ends with an error");
    if (const JSON* json = outcome.object.json()) {
        check(json->is_object() || json->is_array(), "a JSON answer is an object or an array");
        check(!holdsNull(*json), "JSON objects hold no null values");
        check(isJSON(response), "only a JSON answer is read as JSON");
    }
    const std::string accept = sent.valueForHTTPHeaderField("Accept").value_or("*/*");
    if (!answer.error && hasSuccessStatus(response) && !contentTypeMatchesAccept(response, accept))
        check(outcome.error && outcome.object.isNone(), "a refused content type leaves an error and no object");
    if (!outcome.error && hasSuccessStatus(response) && isJSON(response) && !answer.body.empty())
        check(outcome.object.json() != nullptr, "a JSON answer without an error is read");
}

} // namespace

ORVANE_FUZZ_TARGET(ResponseChain) {
    const Answer answer = answerOf(fuzzing::textOf(data, size));
    foundation::ManualClock::Scope clock;
    const auto sender = std::make_shared<RecordingSender>();
    const auto chain = chainWithSender(sender);

    auto request = manager()->GET("api/locations/app-1/maps", nullptr);
    check(request.has_value(), "the manager builds its request");
    request->setHTTPMethod(answer.method);
    auto sent = prepared(*request, chain);
    check(sent.has_value(), "the chain's preflights let the request go");

    int callerAnswers = 0;
    std::vector<OVRequestCompletion> completions{
        [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) { ++callerAnswers; }};
    for (std::int64_t attempt = 0;; ++attempt) {
        const Outcome outcome = runChain(chain, *sent, completions, answer);
        if (outcome.passed) {
            checkOutcome(outcome, *sent, answer);
            break;
        }
        // Taken over by the retry middleware: a resend of the same line later.
        check(attempt < kOVRequestRetryMiddlewareMaxRetryCount, "at most the retry count of resends");
        const std::size_t before = sender->sent.size();
        clock->advance(60);
        foundation::RunLoop::main().runPendingTasks();
        check(sender->sent.size() == before + 1, "a taken-over request is sent again");
        auto [resent, completion] = sender->sent.back();
        sent = prepared(resent, chain);
        check(sent.has_value(), "the chain's preflights let the resend go");
        completions = {completion};
    }
    check(callerAnswers == 0, "the chain itself answers no caller");
    return 0;
}
