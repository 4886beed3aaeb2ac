/* The engine's one process-wide random generator. A fresh process draws the
   same sequence; LKRandomSeed restarts it so runs can be repeated. Not safe
   for use from two threads at once. */
#ifndef DUZADOVEZEV_LKRANDOM_H
#define DUZADOVEZEV_LKRANDOM_H

#ifdef __cplusplus
extern "C" {
#endif

#define LKRandomMax 2147483647

/* Restarts the generator from seed and forgets the Gaussian sampler's stored deviate. */
void LKRandomSeed(unsigned int seed);
/* Uniform in [0, LKRandomMax]. */
int LKRandom(void);
/* One Gaussian sample with that mean and standard deviation (polar
   Box-Muller in single precision; every second call uses the deviate that
   the previous one stored). */
float box_muller(float mean, float standardDeviation);

#ifdef __cplusplus
}
#endif

#endif
