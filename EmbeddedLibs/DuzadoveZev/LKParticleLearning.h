// The particle filter's update with learned beacon corrections: each reading
// teaches every particle the beacon's correction in the directions from the
// particle toward the beacon, and weighs the particle with the corrected
// strength. Internal to the engine (LKParticleUpdate).
#pragma once

#include "EmbeddedLibs/DuzadoveZev/LKParticle.h"

#include <stdint.h>

namespace lk {

// What the update needs of one reading, worked out once for the whole set.
struct ParticleReading {
    LKPoint beacon;
    uint32_t majorMinor;
    double rssi;
    double information; // weight of one learning step: 1 / LKVarianceForRSSI(rssi)
    double deviation;   // of the density of the reading as it is
    double scale;       // the density's factor for that deviation
    int slot;           // the beacon's entry in every table of the set, or -1
    bool weighs;
};

// Learns every reading into the particle's table (copied first when shared)
// and multiplies its weight by the density of each reading that weighs in.
void learnAndWeigh(LKParticle* particle, const ParticleReading* readings, unsigned count);
// The same for two particles at once: their arithmetic is done side by side,
// two lanes of one operation, with the same numbers as one at a time. The
// next two particles (either may be null) are those to come: their entries
// are fetched into the cache meanwhile.
void learnAndWeighTwo(LKParticle* a, LKParticle* b, const ParticleReading* readings, unsigned count,
                      const LKParticle* nextA, const LKParticle* nextB);

} // namespace lk
