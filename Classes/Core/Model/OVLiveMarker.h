#pragma once

// What the kit's own markers of things that move about the map on their
// own (the user's dot, an asset tag, a friend) adopt beside OVAnnotation,
// so that the annotation layer knows them: it stacks the room names above
// them (each marker itself keeps its place by z position) and never hides
// them for a collision. It is no part of the annotation interface a host
// implements; a host's own annotations, moving or not, are stacked by
// their z position alone.
class OVLiveMarker {
public:
    virtual ~OVLiveMarker() = default;

    // The user's own dot rather than someone or something else.
    virtual bool isUserLocation() const { return false; }

protected:
    OVLiveMarker() = default;
    OVLiveMarker(const OVLiveMarker&) = default;
    OVLiveMarker& operator=(const OVLiveMarker&) = default;
};
