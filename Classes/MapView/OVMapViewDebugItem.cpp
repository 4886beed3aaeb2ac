/*
 * Builds a debug menu entry in one call, moving both titles, the state check and the tap action
 * into a new shared item.
 */
#include "Classes/MapView/OVMapViewDebugItem.h"

std::shared_ptr<OVMapViewDebugItem> OVMapViewDebugItem::debugItemWithEnabledTitle(std::string enabledTitle,
                                                                                  std::string disabledTitle,
                                                                                  EnabledCheck enabledCheck,
                                                                                  TapHandler tapHandler) {
    auto item = std::make_shared<OVMapViewDebugItem>();
    item->setEnabledTitle(std::move(enabledTitle));
    item->setDisabledTitle(std::move(disabledTitle));
    // With an empty check the entry starts off and shows disabledTitle until setEnabled(true),
    // because enabled_ is left false here.
    item->setEnabledCheckBlock(std::move(enabledCheck));
    item->setHandler(std::move(tapHandler));
    return item;
}
