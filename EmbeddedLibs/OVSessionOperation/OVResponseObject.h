#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/JSON.h"

#include <memory>
#include <optional>

// What a REST call hands its completion: the parsed JSON value of a JSON
// answer, the raw bytes of any other, or nothing. Copies share the value.
class OVResponseObject {
public:
    OVResponseObject() = default;
    static OVResponseObject fromJSON(foundation::JSON value);
    static OVResponseObject fromData(foundation::Data data);

    bool isNone() const { return !json_ && !data_; }
    // The JSON value, or nullptr when the object is not JSON.
    const foundation::JSON* json() const { return json_.get(); }
    // The bytes, or nullptr when the object is not bytes.
    const foundation::Data* data() const { return data_.get(); }
    // The same bytes for a holder that keeps them beyond the completion,
    // without copying them; nullptr when the object is not bytes.
    std::shared_ptr<const foundation::Data> sharedData() const { return data_; }
    void clear();

private:
    std::shared_ptr<const foundation::JSON> json_;
    std::shared_ptr<const foundation::Data> data_;
};
