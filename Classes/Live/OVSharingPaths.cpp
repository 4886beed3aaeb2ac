/*
 * Checks identifiers, builds request paths from them and sends sharing requests through the shared
 * REST client. A path that fails its checks is nullopt, and OVSharingSend turns that into an error
 * for the completion. A request that was built must also pass OVSharingMaySend before it goes out.
 */
#include "Classes/Live/OVSharingPaths.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestBuilding.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Network/CredentialTransport.h"
#include "Platform/Network/URLError.h"

// "." and ".." are dot segments: a client removes them from a path, so an
// identifier of either would make the request go to another resource.
bool OVSharingIdentifierIsValid(std::string_view identifier) {
    // ".." is refused anywhere, "." only as the whole text: "a.b" passes, "a..b" does not.
    return !identifier.empty() && identifier != "." && identifier.find_first_of("/?#") == std::string_view::npos &&
           identifier.find("..") == std::string_view::npos;
}

std::optional<std::string> OVSharingUserPath(std::string_view user, std::initializer_list<std::string_view> pieces) {
    if (!OVSharingIdentifierIsValid(user)) return std::nullopt;
    std::string path = std::string(OVSharingUsersPath) + "/" + OVPathSegment(std::string(user));
    for (const auto piece : pieces) {
        // One invalid piece voids the whole path; skipping it would address a different resource.
        // The check reads the raw text, before encoding changes it.
        if (!OVSharingIdentifierIsValid(piece)) return std::nullopt;
        path += "/" + OVPathSegment(std::string(piece));
    }
    return path;
}

namespace {

// GET and DELETE drop the body, and a method not named here is sent as PUT.
std::optional<net::URLRequest> build(const OVEditorRequestManager& manager, const std::string& method,
                                     const std::string& path, const foundation::JSON* body) {
    if (method == "GET") return manager.GET(path, nullptr);
    if (method == "DELETE") return manager.DELETE(path, nullptr);
    if (method == "POST") return manager.POST(path, body);
    if (method == "PATCH") return manager.PATCH(path, body);
    return manager.PUT(path, body);
}

} // namespace

bool OVSharingMaySend(const char* call, const net::URLRequest& request,
                      const std::function<void(const foundation::ErrorPtr&)>& refuse) {
    if (net::mayCarryCredentials(request.url())) return true;
    OVLogError("%s: refusing to send sharing credentials without TLS to %@", call, request.url().host());
    if (refuse) {
        auto error = net::makeURLError(net::URLErrorAppTransportSecurityRequiresSecureConnection,
                                       request.url().absoluteString());
        foundation::DispatchQueue::main()->async([refuse, error] { refuse(error); });
    }
    return false;
}

OVSessionOperationPtr OVSharingSend(const char* call, const std::string& method, const std::optional<std::string>& path,
                                    const foundation::JSON* body, OVRequestCompletion completion,
                                    std::optional<std::int64_t> maximumReplyBytes) {
    // Holds its own copy of the completion, so it stays usable whatever happens to the original,
    // which is moved away in the last line.
    const auto fail = [completion](const foundation::ErrorPtr& error) {
        if (completion) completion(OVResponseObject(), nullptr, error);
    };
    // This return must stay ahead of the dereference of `path` below: an absent path yields no
    // manager.
    const auto manager = OVEditorRequestManager::managerForFetch(call, path.has_value(), fail);
    if (!manager) return nullptr;
    auto request = build(*manager, method, *path, body);
    // Needs the built request, because the decision rests on its final URL. An absent request
    // skips this and the size limit and is handed to sendRequest as it is.
    if (request && !OVSharingMaySend(call, *request, fail)) return nullptr;
    if (request && maximumReplyBytes) request->setMaximumResponseBodyLength(maximumReplyBytes);
    return manager->sendRequest(request, std::move(completion));
}
