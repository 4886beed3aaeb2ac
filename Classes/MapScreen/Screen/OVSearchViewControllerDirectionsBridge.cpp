/*
 * Creates the search screen over the given application's places and wires its delegate, which the
 * screen holds weakly, so the caller must keep that alive.
 */
#include "Classes/MapScreen/Screen/OVSearchViewControllerDirectionsBridge.h"

#include "Classes/MapScreen/Screen/OVSearchViewController.h"

std::shared_ptr<ui::ViewController> OVSearchViewControllerDirectionsBridge::makeSearchViewController(
    const std::shared_ptr<const OVEditorKey>& app, const std::shared_ptr<OVSearchViewControllerDelegate>& delegate) {
    auto search = std::make_shared<OVSearchViewController>(app);
    search->setDelegate(delegate);
    return search;
}
