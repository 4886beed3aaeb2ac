/*
 * Adds a font flag to the shared row state; the text itself is kept as the row's value, so there
 * is no separate subtitle field.
 */
#pragma once

#include "controls/Views/OVDFormView/Rows/OVDFormRow.h"

#include <memory>
#include <string>

// A read-only row of text (type 0), optionally in the monospaced font.
class OVDFormSubtitleRow : public OVDFormRow {
public:
    static std::shared_ptr<OVDFormSubtitleRow> subtitleRowWithTitle(std::string title, std::string subtitle,
                                                                    bool monoSpacedFont = false);
    explicit OVDFormSubtitleRow(std::string title);

    bool monospaced() const { return monospaced_; }
    // Affects neither value, so it never counts as a change.
    void setMonospaced(bool monospaced) { monospaced_ = monospaced; }

private:
    bool monospaced_ = false;
};
