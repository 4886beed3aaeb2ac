/* The steps of the particle filter on one set of particles (an array of
   LKParticle, LKParticleIcd). Random draws come from the engine's one
   generator (LKRandom.h), so a seeded run repeats exactly. */
#ifndef DUZADOVEZEV_LKPARTICLEFILTER_H
#define DUZADOVEZEV_LKPARTICLEFILTER_H

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A new set of particleCount particles: each coordinate drawn around (x, y)
   with deviation particleInitialPositionNoise, equal weights, heading bias 0
   with variance particleInitialHeadingNoise, no adjustments. Release it with
   utarray_free. */
UT_array* LKParticleCreate(const LKContext* context, double x, double y);
/* Multiplies every weight by the likelihood of the slice's mean strengths
   (rssi, of double) of the beacons (of LKBeacon, same order, strongest
   first) and, with particleSlamEnabled, learns each beacon's correction.
   Every beacon is calibrated; the first particleBeaconsToUse and those
   stronger than -75 dBm weigh in. A strength that is not a finite number is
   passed over. */
void LKParticleUpdate(UT_array* particles, const UT_array* beacons, const UT_array* rssi, const LKContext* context);
/* Moves every particle for one slice and weights moves along the map's route
   graph up. heading (radians, from LKCompass) and distance (metres, from
   LKPedometer) are optional: NULL when the reading does not exist. */
void LKParticlePredict(UT_array* particles, const double* heading, const double* distance, const LKMap* map,
                       const LKContext* context);
/* Normalises the weights. When the effective count is below half the set,
   draws a stratified resample into spare (made as long as particles) and
   answers true: the caller then exchanges the two sets. The drawn particles
   share the learned corrections of the particle they copy (see LKParticle.h);
   particles keeps none. */
bool LKParticleResample(UT_array* particles, UT_array* spare, const LKContext* context);
/* Fix at the weighted mean position and heading bias; map 0, accuracy 0. */
LKLocation LKParticleState(const UT_array* particles, const LKContext* context);

#ifdef __cplusplus
}
#endif

#endif
