#pragma once

#include "Platform/Foundation/JSON.h"

#include <cstdint>
#include <optional>
#include <string>

// One event payload in the collector's vocabulary: a category, a label and
// an event type from its class's table, and fields of its own. A type
// outside the table has no label and no event type, and the payload then
// leaves both keys out.
class OVDKeenPayload {
public:
    virtual ~OVDKeenPayload() = default;

    std::int64_t type() const { return type_; }
    virtual std::optional<std::string> category() const = 0;
    virtual std::optional<std::string> label() const = 0;
    virtual std::optional<std::string> eventType() const = 0;
    // The collection the payload's messages go to.
    virtual std::string collection() const = 0;
    // The schema identifier of the collection.
    std::string schema() const { return schemaForCollection(collection()); }
    // "category", "label" and "eventType" when set, then the class's keys.
    foundation::JSON toJSON() const;

    // The namespace shared by every collection schema.
    static constexpr const char* kSchemaNamespace = "com.orvane.analytics";
    // kSchemaNamespace + "/collections/" + name + "/v1.collection.schema.json".
    static std::string schemaForCollection(const std::string& collection);

protected:
    explicit OVDKeenPayload(std::int64_t type) : type_(type) {}
    virtual void addFields(foundation::JSON& json) const = 0;

    // The entry of a label table for `type`, or nullopt outside it.
    template <std::size_t N>
    static std::optional<std::string> entry(const char* const (&table)[N], std::int64_t type) {
        if (type < 0 || static_cast<std::size_t>(type) >= N) return std::nullopt;
        return table[type];
    }

private:
    std::int64_t type_;
};
