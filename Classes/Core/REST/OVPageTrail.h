#pragma once

#include "Platform/Foundation/Error.h"

#include <cstddef>
#include <limits>
#include <set>
#include <string>

// How far a reader of one of the editor service's paged lists may follow the
// "next" links. A service that links a page to itself, or to a following
// page for ever, must not keep a reader fetching and keeping for ever: the
// reader makes one trail per list it reads, admits each page's request URL
// before fetching it and counts the items it keeps. The first bound passed
// gives the error that ends the reading, after one log line (bounded, like
// every line with a link from outside in it). Past a bound a reader keeps
// and shows what it read within it, and reports the error besides.
class OVPageTrail {
public:
    struct Bounds {
        // Pages fetched, the first one included.
        std::size_t pages = 0;
        // Items kept over all pages.
        std::size_t items = 0;
        // From the first page's request on; checked before each page.
        double seconds = 0;
        // Pages that brought no item. A reader whose page bound is to
        // follow from its item bound sets it: the pages that bring items
        // then end at the item bound, and the others here.
        std::size_t emptyPages = std::numeric_limits<std::size_t>::max();
    };

    // `list` names the list in the log lines ("search results"). Starts
    // the time on the installed clock.
    OVPageTrail(std::string list, Bounds bounds);

    // Before fetching the page whose request URL is `url`: none when it may
    // be fetched; otherwise the error that ends the reading: a page fetched
    // before (a link back, bad server response), a page past the page
    // bound or the empty-page bound, or a page more while the items are at
    // their bound (resource exceeds maximum size), or time past the bound
    // (timed out).
    foundation::ErrorPtr admit(const std::string& url);
    // How many more items may be kept.
    std::size_t room() const { return items_ < bounds_.items ? bounds_.items - items_ : 0; }
    // Counts a page's `offered` items as kept (a page offering none as an
    // empty page): none when they fit; otherwise the reader keeps room() of
    // them at most and the error (resource exceeds maximum size) tells it
    // that the list is longer than it takes.
    foundation::ErrorPtr keep(std::size_t offered);
    // The error of a reading that ran out of time while a page was on its
    // way, for a reader that times its pages itself and logs why: timed out.
    static foundation::ErrorPtr expire();
    // When a page failed for being longer than its reader reads a page
    // (resource exceeds maximum size: refused as it arrived, before it was
    // parsed), the error that ends the reading there, after one log line:
    // the reader keeps what it read before. None for any other failure.
    foundation::ErrorPtr refusePage(const foundation::ErrorPtr& failure) const;
    // Whether `error` is one a trail gave: the reading stopped at a bound,
    // not at a failed page.
    static bool isBound(const foundation::ErrorPtr& error);

    const Bounds& bounds() const { return bounds_; }
    std::size_t pages() const { return seen_.size(); }
    std::size_t items() const { return items_; }
    std::size_t emptyPages() const { return emptyPages_; }

private:
    foundation::ErrorPtr refuse(long code, const std::string& url, const std::string& why) const;

    std::string list_;
    Bounds bounds_;
    double startedAt_;
    std::set<std::string> seen_;
    std::size_t items_ = 0;
    std::size_t emptyPages_ = 0;
};
