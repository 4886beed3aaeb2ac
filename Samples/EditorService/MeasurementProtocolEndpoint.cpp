/*
 * Checks posted batches of form-encoded hits and keeps the good ones. A POST goes to answer(),
 * which first uses up a queued failure if there is one; otherwise it checks the content type and
 * lets parseBatch() split the body into lines, pairs and decoded values, with checkHit() judging
 * each finished hit. A batch is kept whole or not at all. One mutex covers the failure queue and
 * the results, since the handler runs on connection threads while other threads may read the
 * results.
 */
#include "Samples/EditorService/MeasurementProtocolEndpoint.h"

#include <cctype>
#include <optional>
#include <set>

namespace samples {

namespace {

// Form decoding: "+" is a space, "%XX" a byte; nullopt for a broken escape.
std::optional<std::string> formDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must exist: in "a%4" the escape starts at 1, and 1 + 2 reaches the size
            // 3, so it is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            // stoi alone would accept "+1" and throw on "zz", so both characters are checked
            // first. "%2C" then gives 44, a comma.
            if (!std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
                return std::nullopt;
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto end = text.find(separator, start);
        // Empty parts are kept: "a&" gives "a" and "", and an empty text gives one empty part. For
        // the last part `end` is npos, and the huge count makes substr() take the rest.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + separator.size();
    }
}

// The rule a hit breaks, or "".
std::string checkHit(const MeasurementProtocolEndpoint::Hit& hit) {
    static const std::set<std::string> types = {"pageview", "screenview", "event",     "transaction",
                                                "item",     "social",     "exception", "timing"};
    // A parameter that is present but empty counts as missing.
    auto value = [&](const char* name) -> const std::string* {
        auto found = hit.find(name);
        return found == hit.end() || found->second.empty() ? nullptr : &found->second;
    };
    if (!value("v") || *value("v") != "1") return "a hit without \"v\" = \"1\"";
    if (!value("tid")) return "a hit without \"tid\"";
    // Either of the two is enough.
    if (!value("cid") && !value("uid")) return "a hit without \"cid\"";
    if (!value("t") || !types.count(*value("t"))) return "a hit without a known \"t\"";
    if (*value("t") == "event" && (!value("ec") || !value("ea"))) return "an event hit without \"ec\" and \"ea\"";
    if (*value("t") == "screenview" && !value("cd")) return "a screen view without \"cd\"";
    return "";
}

} // namespace

MeasurementProtocolEndpoint::MeasurementProtocolEndpoint(LoopbackHTTPServer& server, std::string path)
    : server_(server), path_(std::move(path)) {
    server_.on("POST", path_, [this](const RecordedRequest& request) { return answer(request); });
}

void MeasurementProtocolEndpoint::failNext(int status, std::size_t count) {
    foundation::MutexLock lock(mutex_);
    // Calls add up in order: failNext(500, 2) and then failNext(429) answer 500, 500, 429.
    failures_.insert(failures_.end(), count, status);
}

// The size limits apply to the raw bytes, before decoding. `violation` is written just on a
// failure, so the caller passes it in empty; a failure also drops the hits parsed so far.
std::vector<MeasurementProtocolEndpoint::Hit> MeasurementProtocolEndpoint::parseBatch(const std::string& body,
                                                                                      std::string& violation) {
    std::vector<Hit> hits;
    if (body.empty()) {
        violation = "an empty batch";
        return {};
    }
    if (body.size() > kMaxBatchBytes) {
        violation = "a batch of " + std::to_string(body.size()) + " bytes";
        return {};
    }
    // A line break at the end makes an empty last line that counts as a hit: 20 hits closed by one
    // are 21 lines and over the limit, and a smaller batch fails on the empty line as a malformed
    // pair.
    const auto lines = split(body, "\r\n");
    if (lines.size() > kMaxHitsPerBatch) {
        violation = "a batch of " + std::to_string(lines.size()) + " hits";
        return {};
    }
    for (const auto& line : lines) {
        if (line.size() > kMaxHitBytes) {
            violation = "a hit of " + std::to_string(line.size()) + " bytes";
            return {};
        }
        Hit hit;
        for (const auto& pair : split(line, "&")) {
            // The first "=" divides the pair, so "el=a=b" has the value "a=b". "el=" is well
            // formed with an empty value, while "el" and "=a" are refused.
            auto equals = pair.find('=');
            auto name = formDecode(pair.substr(0, equals));
            auto value = formDecode(equals == std::string::npos ? "" : pair.substr(equals + 1));
            if (equals == std::string::npos || !name || !value || name->empty()) {
                violation = "a malformed pair \"" + pair + "\"";
                return {};
            }
            // Decoded names are compared, so "ab" and "a%62" are the same parameter.
            if (hit.count(*name)) {
                violation = "a repeated parameter \"" + *name + "\"";
                return {};
            }
            hit[*name] = *value;
        }
        if (auto broken = checkHit(hit); !broken.empty()) {
            violation = broken;
            return {};
        }
        hits.push_back(std::move(hit));
    }
    return hits;
}

Reply MeasurementProtocolEndpoint::answer(const RecordedRequest& request) {
    foundation::MutexLock lock(mutex_);
    // A queued failure is used up before the request is looked at, so it records neither hits nor
    // a violation.
    if (!failures_.empty()) {
        Reply reply;
        reply.status = failures_.front();
        // 0: a transfer that fails (bytes that are not HTTP).
        if (reply.status == 0) reply.raw = [](const auto& send) { send("not HTTP\r\n\r\n"); };
        failures_.pop_front();
        reply.body = "{}";
        return reply;
    }
    auto type = request.headers.find("Content-Type");
    std::string violation;
    // Testing the prefix lets a parameter such as "; charset=UTF-8" follow.
    if (type == request.headers.end() || type->second.rfind("application/x-www-form-urlencoded", 0) != 0)
        violation = "a body that is not form-encoded";
    auto hits = violation.empty() ? parseBatch(request.body, violation) : std::vector<Hit>{};
    if (!violation.empty()) {
        violations_.push_back(violation);
        Reply reply;
        reply.status = 400;
        reply.body = "{}";
        return reply;
    }
    // One entry per accepted batch, which is why acceptedBatchCount() can return the vector's
    // length.
    batchSizes_.push_back(hits.size());
    for (auto& hit : hits) hits_.push_back(std::move(hit));
    Reply reply;
    reply.body = "{}";
    return reply;
}

std::vector<MeasurementProtocolEndpoint::Hit> MeasurementProtocolEndpoint::hits() const {
    foundation::MutexLock lock(mutex_);
    // The copy is made under the lock, so the caller can read it while more batches arrive.
    return hits_;
}

std::size_t MeasurementProtocolEndpoint::acceptedBatchCount() const {
    foundation::MutexLock lock(mutex_);
    return batchSizes_.size();
}

std::vector<std::size_t> MeasurementProtocolEndpoint::batchSizes() const {
    foundation::MutexLock lock(mutex_);
    return batchSizes_;
}

std::vector<std::string> MeasurementProtocolEndpoint::violations() const {
    foundation::MutexLock lock(mutex_);
    return violations_;
}

} // namespace samples
