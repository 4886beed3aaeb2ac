#pragma once

#include "Classes/Diagnostics/OVListHeaderSection.h"
#include "Classes/Diagnostics/OVListSection.h"
#include "EmbeddedLibs/LYPageLayout/LYPage.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Views/Window.h"
#include "Platform/UserNotifications/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace diagnosticstests {

// The page's rows as "Title | detail", and headers as "# Title".
inline std::vector<std::string> rowTexts(LYPage& page) {
    std::vector<std::string> texts;
    for (const auto& section : page.sections()) {
        if (const auto header = std::dynamic_pointer_cast<OVListHeaderSection>(section))
            texts.push_back("# " + header->title());
        else if (const auto row = std::dynamic_pointer_cast<OVListSection>(section))
            texts.push_back(row->title() + " | " + row->detailTitle());
    }
    return texts;
}

// The list row titled `title` (not a header), or nullptr.
inline std::shared_ptr<OVListSection> rowTitled(LYPage& page, const std::string& title) {
    for (const auto& section : page.sections())
        if (const auto row = std::dynamic_pointer_cast<OVListSection>(section);
            row && !std::dynamic_pointer_cast<OVListHeaderSection>(section) && row->title() == title)
            return row;
    return nullptr;
}

// The title of the alert presented over the window's root controller, or "".
inline std::string presentedAlertTitle(const ui::Window& window) {
    const auto root = window.rootViewController();
    const auto alert = std::dynamic_pointer_cast<ui::AlertController>(root ? root->presentedViewController() : nullptr);
    return alert ? alert->alertTitle().value_or("") : "";
}

// Lets the campaign list page's rebuilds under way finish. Each waits for
// the notification settings, which the centre answers in order on its own
// queue: once a later question is answered, the rebuilds' answers wait on
// the main queue.
inline void finishCampaignListRebuilds() {
    auto& loop = foundation::RunLoop::main();
    loop.runPendingTasks();
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    usernotifications::NotificationCenter::currentNotificationCenter()->getNotificationSettings(
        [answered](const auto&) { *answered = true; });
    EXPECT_TRUE(loop.runUntil([&] { return answered->load(); }));
    loop.runPendingTasks();
}

} // namespace diagnosticstests
