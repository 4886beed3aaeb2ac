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
    int density; // of those that weigh, the reading's place in reading order
};

// A slice's readings as the learning goes through them: in the order of
// their entries in the tables (new beacons first, in reading order), so
// that a table is read from start to end, and in reading order for the rare
// table that lacks one of the entries the first particle has.
struct LearningPlan {
    const ParticleReading* inTableOrder;
    const ParticleReading* inReadingOrder;
    unsigned count;
    int lastSlot;      // the largest slot of a reading, or -1
    unsigned weighing; // the readings that weigh in
};

// Learns every reading into the particle's table (copied first when shared)
// and multiplies its weight by the density of each reading that weighs in,
// in reading order. densityRoom holds 2 * plan.weighing numbers.
void learnAndWeigh(LKParticle* particle, const LearningPlan& plan, double* densityRoom);
// The same for two particles at once: their arithmetic is done side by side,
// two lanes of one operation, with the same numbers as one at a time. The
// next two particles (either may be null) are those to come: their entries
// are fetched into the cache meanwhile. densityRoom holds 4 * plan.weighing
// numbers.
void learnAndWeighTwo(LKParticle* a, LKParticle* b, const LearningPlan& plan, double* densityRoom,
                      const LKParticle* nextA, const LKParticle* nextB);

} // namespace lk
