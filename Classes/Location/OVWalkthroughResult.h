#pragma once

#include "Classes/Core/Helpers/OVEngineRecordPtr.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVClientLocationData.h"
#include "EmbeddedLibs/DuzadoveZev/LKWalkthrough.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <memory>

// The outcome of one walkthrough replay: the engine's calculated and actual
// positions with their errors, and the client data and engine context of
// the replay, which name the engine's numbered maps.
class OVWalkthroughResult : public foundation::Object {
public:
    // Takes the engine result and the context it was computed in.
    OVWalkthroughResult(OVEditorKeyPtr appKey, OVClientLocationDataPtr clientLocationData, LKWalkthroughResult* result,
                        OVLKContextPtr context);
    ~OVWalkthroughResult() override;
    OVWalkthroughResult(const OVWalkthroughResult&) = delete;
    OVWalkthroughResult& operator=(const OVWalkthroughResult&) = delete;

    const OVEditorKeyPtr& appKey() const { return appKey_; }
    void setAppKey(OVEditorKeyPtr key) { appKey_ = std::move(key); }
    const OVClientLocationDataPtr& clientLocationData() const { return clientLocationData_; }
    void setClientLocationData(OVClientLocationDataPtr data) { clientLocationData_ = std::move(data); }
    const LKWalkthroughResult* result() const { return result_; }

    // {"actualPath": [...], "calculatedPath": [...]}: each engine location as
    // an OVLocation's JSON, null where it is not a fix. Maps are named
    // through the replay's own context.
    foundation::JSON JSON() const;

private:
    OVEditorKeyPtr appKey_;
    OVClientLocationDataPtr clientLocationData_;
    LKWalkthroughResult* result_;
    OVLKContextPtr context_;
};

using OVWalkthroughResultPtr = std::shared_ptr<OVWalkthroughResult>;
