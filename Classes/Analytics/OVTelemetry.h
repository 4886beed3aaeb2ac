#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Uploads one telemetry report about a map of a location to the editor
// service (POST "api/telemetry" on the shared REST client), which answers
// with the new report's identifier.
class OVTelemetry {
public:
    using Success = std::function<void(const OVEditorKeyPtr& reportKey)>;
    using Failure = std::function<void(const foundation::ErrorPtr& error)>;

    // The error of a missing key or blob, and of a blob that JSON cannot
    // express: POSIX EINVAL.
    static foundation::ErrorPtr invalidParameterError(const std::string& what);

    // The key of the report the editor service made, from its reply: the
    // reply's "id" (a string, or an integer written in decimal); null when
    // there is none.
    static OVEditorKeyPtr reportKeyFromReply(const foundation::JSON* reply);

    // Sends the report. Missing strings go as "". Exactly one block is
    // called (when given): the failure block at once, with nothing sent,
    // for a missing application key, map key or blob, or a blob that cannot
    // be serialised; otherwise one of them on the main queue when the
    // request completes, success with the key made from the reply's "id"
    // (null without one). Answers the running operation, or null when
    // nothing was sent.
    static OVSessionOperationPtr
    addTelemetryForApp(const OVEditorKeyPtr& appKey, const OVEditorKeyPtr& mapKey,
                       const std::optional<std::string>& platform, const std::optional<std::string>& OSVersion,
                       const std::optional<std::string>& orvaneVersion, const std::optional<std::string>& deviceModel,
                       const std::optional<std::string>& comment, const std::optional<std::string>& info,
                       const foundation::JSON* jsonBlob, Success success, Failure failure);
};
