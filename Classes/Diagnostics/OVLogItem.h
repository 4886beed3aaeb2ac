#pragma once

#include "Classes/Core/Logging/OVLogMessage.h"
#include "EmbeddedLibs/LYPageLayout/LYSection.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Installable.h"

#include <memory>
#include <optional>
#include <string>

// One campaign log message as a row of a page (OVLogItemCell): the text on
// top, the time and the beacon's major/minor along the bottom. The row is
// as tall as the text needs, at least MinimumHeight. A tap does nothing.
class OVLogItem : public LYSection {
public:
    static constexpr double MinimumHeight = 60;

    OVLogItem(std::string timestamp, std::string message, std::string domain);
    // The message's time (dateFormatter()), its text, and the major/minor of
    // the beacon it concerns ("0/0" for none); its log domain is not shown.
    static std::shared_ptr<OVLogItem> logItemFromLogMessage(const OVLogMessage& message);
    // Month, day, year, hours (24), minutes and seconds as the locale of
    // dates and times (foundation::Locale::timeLocaleName()) arranges them
    // when first asked; UTC, as every time the kit shows. One per process.
    static const foundation::DateFormatter& dateFormatter();

    // The cell class of every log item: a subclass of OVLogItemCell set by
    // the host, or OVLogItemCell (std::nullopt). The host's is held in
    // HostCellClass (a test installs one with its Scope).
    using HostCellClass = foundation::InstallableSlot<const CellClass, OVLogItem>;
    static CellClass defaultCellClass();
    static void setCellClass(std::optional<CellClass> cellClass);

    const std::string& timestamp() const { return timestamp_; }
    const std::string& message() const { return message_; }
    const std::string& domain() const { return domain_; }

    void configureCell(ui::CollectionViewCell& cell) override;
    // The width given; 10 points above the text and 30 below it for the
    // bottom line.
    graphics::Size sizeThatFits(graphics::Size size, ui::CollectionViewCell& cell) override;
    CellClass cellClass() const override { return defaultCellClass(); }

private:
    std::string timestamp_;
    std::string message_;
    std::string domain_;
};
