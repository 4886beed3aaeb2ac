#pragma once

#include "EmbeddedLibs/LYPageLayout/LYPageDelegate.h"
#include "EmbeddedLibs/LYPageLayout/LYSection.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/Controllers/BarButtonItem.h"
#include "Platform/UI/Controls/RefreshControl.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A screen of the page framework: an ordered list of sections, plus what
// the screen's navigation bar and collection view take from it. Every
// member but sections() is optional; those whose absence the controller
// treats differently from any value answer std::nullopt by default. A page
// that changes tells its delegate pageDidUpdate. Main thread only.
class LYPage : public foundation::Object {
public:
    // The rows, top to bottom; read once per reload.
    virtual std::vector<LYSectionPtr> sections() = 0;

    // Forwarded from the controller's appearance callbacks.
    virtual void pageWillAppear() {}
    virtual void pageWillDisappear() {}
    virtual void pageDidAppear() {}
    virtual void pageDidDisappear() {}

    // The controller showing the page; set by it.
    std::shared_ptr<LYPageDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LYPageDelegate> delegate) { delegate_ = std::move(delegate); }

    // The navigation item's title.
    virtual std::optional<std::string> title() const { return std::nullopt; }
    // The section whose cell gets the screen reader's focus when the page is
    // shown (a section that is none, or not visible, focuses nothing).
    virtual std::optional<LYSectionPtr> initialAccessibilityItem() const { return std::nullopt; }
    virtual std::optional<ui::ViewPtr> titleView() const { return std::nullopt; }
    virtual std::optional<std::vector<ui::BarButtonItemPtr>> rightBarButtonItems() const { return std::nullopt; }
    virtual std::optional<std::vector<ui::BarButtonItemPtr>> leftBarButtonItems() const { return std::nullopt; }
    // The pull-to-refresh control placed in the collection view.
    virtual std::optional<std::shared_ptr<ui::RefreshControl>> refreshControl() const { return std::nullopt; }
    virtual std::optional<ui::StatusBarStyle> preferredStatusBarStyle() const { return std::nullopt; }
    virtual std::optional<bool> hidesBackButton() const { return std::nullopt; }
    // Whether the navigation bar is hidden while this page is on top.
    virtual std::optional<bool> hidesNavigationBar() const { return std::nullopt; }
    virtual std::optional<bool> scrollEnabled() const { return std::nullopt; }
    // The collection view's background, read once when the view is made.
    virtual std::optional<graphics::Color> backgroundColor() const { return std::nullopt; }

private:
    std::weak_ptr<LYPageDelegate> delegate_;
};

using LYPagePtr = std::shared_ptr<LYPage>;
