#pragma once

#include "Classes/Core/Model/OVMap.h"
#include "Classes/MapView/OVMapControlBackgroundView.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/View.h"
#include "controls/Views/OVDLoadingIndicator.h"

#include <memory>
#include <optional>
#include <string>

// The caption panel of the map: "building - floor" on a control background,
// or, while a loading message is set, the kit's small loading indicator and
// the message in its place. A loading state ends 0.3 s after its message is
// cleared, and only if no new one came meanwhile, so a message set again
// at once keeps the indicator without a flicker. Make it with create();
// main thread only.
class OVMapLabel : public ui::View {
public:
    static constexpr double ClearDelay = 0.3;

    static std::shared_ptr<OVMapLabel> create(const graphics::Rect& frame, bool darkStyle = false);

    bool darkStyle() const { return darkStyle_; }
    // The caption of the map: group and name, or whichever it has.
    void setMap(const OVMapPtr& map);
    const std::optional<std::string>& loadingMessage() const { return loadingMessage_; }
    void setLoadingMessage(std::optional<std::string> message);
    // The caption's font.
    void setFont(const graphics::Font& font) { buildingLabel_->setFont(font); }

    const std::shared_ptr<ui::Label>& buildingLabel() const { return buildingLabel_; }
    const std::shared_ptr<ui::Label>& loadingLabel() const { return loadingLabel_; }
    const std::shared_ptr<OVDLoadingIndicator>& spinner() const { return spinner_; }
    const std::shared_ptr<ui::StackView>& spinnerContainerView() const { return spinnerContainerView_; }

private:
    OVMapLabel(const graphics::Rect& frame, bool darkStyle);
    void addContent();
    std::shared_ptr<ui::Label> label() const;
    void clearLoadingMessage();

    bool darkStyle_;
    std::shared_ptr<OVMapControlBackgroundView> panel_;
    std::shared_ptr<ui::Label> buildingLabel_;
    std::optional<std::string> buildingLabelText_;
    std::shared_ptr<ui::Label> loadingLabel_;
    std::shared_ptr<OVDLoadingIndicator> spinner_;
    std::shared_ptr<ui::StackView> spinnerContainerView_;
    std::optional<std::string> loadingMessage_;
};

using OVMapLabelPtr = std::shared_ptr<OVMapLabel>;
