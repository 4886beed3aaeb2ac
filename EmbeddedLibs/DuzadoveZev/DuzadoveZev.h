/* The positioning engine: beacon signal, motion and path logs into positions
   on maps. Plain records and free functions with C linkage; no threads, locks
   or callbacks. */
#ifndef DUZADOVEZEV_DUZADOVEZEV_H
#define DUZADOVEZEV_DUZADOVEZEV_H

#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"
#include "EmbeddedLibs/DuzadoveZev/LKGraph.h"
#include "EmbeddedLibs/DuzadoveZev/LKKalmanFilter.h"
#include "EmbeddedLibs/DuzadoveZev/LKKalmanSmoother.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocation.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocationFilters.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocationFunc.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocator.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"
#include "EmbeddedLibs/DuzadoveZev/LKMemory.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticle.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticleFilter.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticleSmoother.h"
#include "EmbeddedLibs/DuzadoveZev/LKRSSIModel.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "EmbeddedLibs/DuzadoveZev/LKSmoother.h"
#include "EmbeddedLibs/DuzadoveZev/LKWalkthrough.h"

#endif
