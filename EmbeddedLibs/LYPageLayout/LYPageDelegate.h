#pragma once

#include "Platform/UI/Controllers/ViewController.h"

class LYPage;

// What a page tells and asks the controller that shows it.
class LYPageDelegate {
public:
    virtual ~LYPageDelegate() = default;

    // The page's sections or bar contents changed.
    virtual void pageDidUpdate(LYPage& page) = 0;
    // The controller from which the page presents or pushes.
    virtual ui::ViewControllerPtr parentViewControllerForPage(LYPage& page) = 0;
};
