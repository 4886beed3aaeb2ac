#pragma once

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace locationtests {

// An engine context on the heap holding maps (integer key, key text, units
// per metre); torn down and freed with the fixture.
class EngineContext {
public:
    struct Map {
        int integerKey;
        const char* key;
        double unitsPerMeter;
    };

    EngineContext(std::initializer_list<Map> maps)
        : context_(static_cast<LKContext*>(std::calloc(1, sizeof(LKContext)))) {
        LKContextInit(context_);
        for (const auto& m : maps) {
            LKMap map;
            LKMapInit(&map);
            map.integerKey = m.integerKey;
            map.key = strdup(m.key);
            map.unitsPerMeter = m.unitsPerMeter;
            utarray_push_back(context_->maps, &map);
            LKMapDeinit(&map);
        }
    }
    ~EngineContext() {
        LKContextDeinit(context_);
        std::free(context_);
    }
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    const LKContext* get() const { return context_; }

private:
    LKContext* context_;
};

} // namespace locationtests
