/*
 * Gives tests a view controller that turns the callbacks it receives into lines of text, so that
 * the order of events can be compared as one list. The callbacks go through record, which writes
 * the line first and then runs the hook, and the status bar answers come from plain fields that a
 * test sets beforehand.
 */
#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <functional>
#include <string>
#include <vector>

namespace uitest {

using Log = std::vector<std::string>;

// A controller that logs its callbacks as "<name> <callback>", with
// " (animated)" after an animated appearance change. Layout callbacks are
// logged only when asked for. `hook` runs after each logged callback.
class RecordingViewController : public ui::ViewController {
public:
    // The log is held by reference and must outlive the controller. Several controllers may share
    // one, which puts their callbacks in a single order.
    RecordingViewController(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

    bool logsLayout = false;
    ui::StatusBarStyle statusBarStyle = ui::StatusBarStyle::Default;
    bool statusBarHidden = false;
    // Receives the text without the controller's name, but with " (animated)" where that applies.
    // The line is already in the log when it runs.
    std::function<void(const std::string& callback)> hook;

    void viewDidLoad() override { record("viewDidLoad"); }
    void viewWillAppear(bool animated) override { record("viewWillAppear", animated); }
    void viewDidAppear(bool animated) override { record("viewDidAppear", animated); }
    void viewWillDisappear(bool animated) override { record("viewWillDisappear", animated); }
    void viewDidDisappear(bool animated) override { record("viewDidDisappear", animated); }
    void willMoveToParentViewController(const ui::ViewControllerPtr& parent) override {
        record(parent ? "willMoveToParent" : "willMoveToParent(none)");
    }
    void didMoveToParentViewController(const ui::ViewControllerPtr& parent) override {
        record(parent ? "didMoveToParent" : "didMoveToParent(none)");
    }
    void viewWillLayoutSubviews() override {
        if (logsLayout) record("viewWillLayoutSubviews");
    }
    void viewDidLayoutSubviews() override {
        if (logsLayout) record("viewDidLayoutSubviews");
    }
    ui::StatusBarStyle preferredStatusBarStyle() const override { return statusBarStyle; }
    bool prefersStatusBarHidden() const override { return statusBarHidden; }

    void record(const std::string& callback) {
        log_.push_back(name_ + " " + callback);
        if (hook) hook(callback);
    }

private:
    // Adds the suffix and passes on to the public overload, so the log and the hook see the same
    // text.
    void record(const std::string& callback, bool animated) { record(callback + (animated ? " (animated)" : "")); }

    std::string name_;
    Log& log_;
};

} // namespace uitest
