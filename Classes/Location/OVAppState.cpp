/*
 * Builds the points of the app-awake series and writes each as a flat JSON object.
 */
#include "Classes/Location/OVAppState.h"

#include <nlohmann/json.hpp>

OVAppState::OVAppState() = default;

OVAppState::OVAppState(double timestamp, bool awake) : timestamp_(timestamp), awake_(awake) {}

OVAppState::~OVAppState() = default;

foundation::JSON OVAppState::JSON() const { return {{"timestamp", timestamp_}, {"awake", awake_}}; }
