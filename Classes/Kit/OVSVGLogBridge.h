#pragma once

#include "EmbeddedLibs/svgreader/SVGLog.h"

// Hands the SVG reader's notes (the parts of a floor plan it passes over) to
// OVLog at DEBUG in the default domain: they are for whoever draws the
// plans, not for the app's users. OVKitServices::install() installs it.
class OVSVGLogBridge : public SVGLog {
protected:
    void write(const std::string& message) override;
};
