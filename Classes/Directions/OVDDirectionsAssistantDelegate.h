#pragma once

// What the directions assistant's buttons ask for.
enum OVDDirectionsAction : long {
    // Show the whole route (the left button while it reads Overview).
    OVDDirectionsActionOverview = 0,
    // End the route (the End Route button).
    OVDDirectionsActionEndRoute = 1,
    // Follow the user again (the left button while it reads Resume).
    OVDDirectionsActionResume = 2,
};

// Receives the directions assistant's actions.
class OVDDirectionsAssistantDelegate {
public:
    virtual ~OVDDirectionsAssistantDelegate() = default;

    virtual void didRequestDirectionsAction(OVDDirectionsAction action) = 0;
};
