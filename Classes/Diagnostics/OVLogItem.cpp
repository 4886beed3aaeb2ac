/*
 * Turns a log message into three strings once, at creation, and later copies them into whichever
 * cell the list supplies. The row's height is computed from the message alone, without the cell,
 * so the measurements here must agree with the cell's layout.
 */
#include "Classes/Diagnostics/OVLogItem.h"

#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Diagnostics/OVLogItemCell.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Font.h"

#include <cmath>

OVLogItem::OVLogItem(std::string timestamp, std::string message, std::string domain)
    : timestamp_(std::move(timestamp)), message_(std::move(message)), domain_(std::move(domain)) {}

std::shared_ptr<OVLogItem> OVLogItem::logItemFromLogMessage(const OVLogMessage& message) {
    return std::make_shared<OVLogItem>(dateFormatter().stringFromDate(message.timestamp()), message.message(),
                                       OVMajorMinorString(OVCampaignLogMajorMinor(message).value_or(0)));
}

const foundation::DateFormatter& OVLogItem::dateFormatter() {
    static const foundation::DateFormatter formatter(
        foundation::DateFormatter::dateFormatFromTemplate("MM/dd/yyyy HH:mm:ss", foundation::Locale::timeLocaleName()));
    return formatter;
}

LYSection::CellClass OVLogItem::defaultCellClass() {
    foundation::assertMainThread();
    // The host's class is looked up on each call, so a newly set one applies from the next
    // cellClass() query.
    const auto host = HostCellClass::shared();
    return host ? *host : CellClass::of<OVLogItemCell>();
}

void OVLogItem::setCellClass(std::optional<CellClass> cellClass) {
    foundation::assertMainThread();
    // Installing nullptr empties the slot, which brings OVLogItemCell back.
    HostCellClass::install(cellClass ? std::make_shared<const CellClass>(std::move(*cellClass)) : nullptr);
}

void OVLogItem::configureCell(ui::CollectionViewCell& cell) {
    // A cell of another class is left as it is.
    auto* logCell = dynamic_cast<OVLogItemCell*>(&cell);
    if (!logCell) return;
    logCell->setTimestamp(timestamp_);
    logCell->setDomain(domain_);
    logCell->setMessage(message_);
}

graphics::Size OVLogItem::sizeThatFits(graphics::Size size, ui::CollectionViewCell& /*cell*/) {
    graphics::TextAttributes attributes;
    // Must match the font of the cell's message label, or the row is too short or too tall.
    attributes.font = graphics::Font::systemFont(16);
    const double text = graphics::AttributedText(message_, attributes).boundingRect({size.width - 20, 0}).height();
    // Rounded up so that a fraction of a point cuts nothing off: a text of 38.2 gives 79, one of
    // 15 gives 55 and so the minimum, 60.
    return {size.width, std::max(MinimumHeight, std::ceil(40 + text))};
}
