#pragma once

#include "Classes/Core/Helpers/OVEngineRecordPtr.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"
#include "EmbeddedLibs/DuzadoveZev/LKMemory.h"

#include <initializer_list>

namespace locationtests {

// An engine context on the heap holding maps (integer key, key text, units
// per metre); released with the fixture.
class EngineContext {
public:
    struct Map {
        int integerKey;
        const char* key;
        double unitsPerMeter;
    };

    EngineContext(std::initializer_list<Map> maps) : context_(OVNewLKContext()) {
        for (const auto& m : maps) {
            LKMap map;
            LKMapInit(&map);
            map.integerKey = m.integerKey;
            map.key = LKDuplicateText(m.key);
            map.unitsPerMeter = m.unitsPerMeter;
            utarray_push_back(context_->maps, &map);
            LKMapDeinit(&map);
        }
    }

    const LKContext* get() const { return context_.get(); }

private:
    OVLKContextPtr context_;
};

} // namespace locationtests
