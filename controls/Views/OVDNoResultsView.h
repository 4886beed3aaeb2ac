#pragma once

#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <string>

// The message a search list puts behind an empty result:
// "No results for '<query>'", centred on the superview's readable width
// (and, in a stateful table, on the part of the table on screen).
class OVDNoResultsView : public ui::View {
public:
    // Use create().
    OVDNoResultsView();
    static std::shared_ptr<OVDNoResultsView> create();
    // Shows the message for `queryText` unless it is none.
    static std::shared_ptr<OVDNoResultsView> create(const std::optional<std::string>& queryText);

    // The localized "No results for '%@'".
    static std::string messageFormat();

    const std::optional<std::string>& queryText() const { return queryText_; }
    // None is ignored (neither stored nor shown).
    void setQueryText(const std::optional<std::string>& queryText);
    std::shared_ptr<ui::Label> messageLabel() const { return messageLabel_.lock(); }

    void didMoveToSuperview() override;

private:
    std::optional<std::string> queryText_;
    std::weak_ptr<ui::Label> messageLabel_;
};
