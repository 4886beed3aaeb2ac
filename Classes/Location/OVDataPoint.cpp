/*
 * Defines the virtual destructor of the abstract data point.
 */
#include "Classes/Location/OVDataPoint.h"

OVDataPoint::~OVDataPoint() = default;
