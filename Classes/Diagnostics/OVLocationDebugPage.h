#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "EmbeddedLibs/LYPageLayout/LYPage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A settings page for the positioning pipeline: the location provider the
// kit uses and, while that is the beacon provider, every tunable of the live
// engine configuration, plus the routing snap distance. A changed value is
// written straight into the live record, so the next positioning cycle uses
// it. With the Kalman or particle smoother, a "Visualizer" row opens the
// live visualiser of `mapKey`'s positioning.
//
// Counts are stored as at least 1 and durations as above 0, whatever the
// slider offers: a zero there would leave the engine without fixes.
//
// The kit shows the page nowhere itself; a host wraps it in an
// LYPageViewController inside a navigation controller. Nothing is
// persisted. Create with create(). Main thread only.
class OVLocationDebugPage : public LYPage {
public:
    static std::shared_ptr<OVLocationDebugPage> create(OVEditorKeyPtr mapKey);
    explicit OVLocationDebugPage(OVEditorKeyPtr mapKey);

    const OVEditorKeyPtr& mapKey() const { return mapKey_; }

    // "Location Diagnostics".
    std::optional<std::string> title() const override;
    std::vector<LYSectionPtr> sections() override { return sections_; }
    // Rebuilds the rows, so they show the values as they are now.
    void pageWillAppear() override;

    // Builds the rows from the live values and tells the delegate.
    void reloadSections();

private:
    void appendEngineRows(std::vector<LYSectionPtr>& rows);
    void pushVisualizer();

    OVEditorKeyPtr mapKey_;
    std::vector<LYSectionPtr> sections_;
};
