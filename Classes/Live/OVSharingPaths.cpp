#include "Classes/Live/OVSharingPaths.h"

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestBuilding.h"

bool OVSharingIdentifierIsValid(std::string_view identifier) {
    return !identifier.empty() && identifier.find_first_of("/?#") == std::string_view::npos &&
           identifier.find("..") == std::string_view::npos;
}

std::optional<std::string> OVSharingUserPath(std::string_view user, std::initializer_list<std::string_view> pieces) {
    if (!OVSharingIdentifierIsValid(user)) return std::nullopt;
    std::string path = std::string(OVSharingUsersPath) + "/" + OVPathSegment(std::string(user));
    for (const auto piece : pieces) {
        if (!OVSharingIdentifierIsValid(piece)) return std::nullopt;
        path += "/" + OVPathSegment(std::string(piece));
    }
    return path;
}

namespace {

std::optional<net::URLRequest> build(const OVEditorRequestManager& manager, const std::string& method,
                                     const std::string& path, const foundation::JSON* body) {
    if (method == "GET") return manager.GET(path, nullptr);
    if (method == "DELETE") return manager.DELETE(path, nullptr);
    if (method == "POST") return manager.POST(path, body);
    if (method == "PATCH") return manager.PATCH(path, body);
    return manager.PUT(path, body);
}

} // namespace

OVSessionOperationPtr OVSharingSend(const char* call, const std::string& method, const std::optional<std::string>& path,
                                    const foundation::JSON* body, OVRequestCompletion completion) {
    const auto manager = OVEditorRequestManager::managerForFetch(call, path.has_value(),
                                                                 [completion](const foundation::ErrorPtr& error) {
                                                                     if (completion)
                                                                         completion(OVResponseObject(), nullptr, error);
                                                                 });
    if (!manager) return nullptr;
    return manager->sendRequest(build(*manager, method, *path, body), std::move(completion));
}
