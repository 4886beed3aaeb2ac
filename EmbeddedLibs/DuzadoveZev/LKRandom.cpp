/*
 * Draws uniform and Gaussian numbers from one shared Mersenne Twister, so the order in which
 * callers use the two samplers decides what each gets. The Gaussian sampler makes deviates in
 * pairs and keeps the second for its next call.
 */
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"

#include <cmath>
#include <random>

namespace {

struct RandomState {
    std::mt19937 generator;
    bool hasStoredDeviate = false;
    float storedDeviate = 0;
};

RandomState& state() {
    static RandomState instance;
    return instance;
}

float uniformMinusOneToOne() {
    float r = static_cast<float>(LKRandom());
    return static_cast<float>(2.0 * r / static_cast<double>(LKRandomMax) - 1.0);
}

} // namespace

extern "C" {

void LKRandomSeed(unsigned int seed) {
    state().generator.seed(seed);
    // A deviate kept from the old sequence would make the first sample after seeding differ
    // between runs.
    state().hasStoredDeviate = false;
}

// Dropping the lowest of 32 bits leaves 31, which fit a non-negative int.
int LKRandom(void) { return static_cast<int>(state().generator() >> 1); }

float box_muller(float mean, float standardDeviation) {
    RandomState& s = state();
    float y;
    if (s.hasStoredDeviate) {
        y = s.storedDeviate;
        s.hasStoredDeviate = false;
    } else {
        float u, v, w;
        do {
            u = uniformMinusOneToOne();
            v = uniformMinusOneToOne();
            // Points outside the unit circle are redrawn, and so is the exact centre, where the
            // logarithm and the division below break down.
            w = u * u + v * v;
        } while (w >= 1.0f || w == 0.0f);
        float f = std::sqrt(-2.0f * std::log(w) / w);
        y = u * f;
        s.storedDeviate = v * f;
        s.hasStoredDeviate = true;
    }
    return mean + y * standardDeviation;
}

} // extern "C"
