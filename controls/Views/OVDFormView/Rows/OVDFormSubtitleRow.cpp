/*
 * Builds a subtitle row whose initial and current values are the same text.
 */
#include "controls/Views/OVDFormView/Rows/OVDFormSubtitleRow.h"

OVDFormSubtitleRow::OVDFormSubtitleRow(std::string title) : OVDFormRow(std::move(title), OVDFormRowTypeSubtitle) {}

std::shared_ptr<OVDFormSubtitleRow> OVDFormSubtitleRow::subtitleRowWithTitle(std::string title, std::string subtitle,
                                                                             bool monoSpacedFont) {
    auto row = std::make_shared<OVDFormSubtitleRow>(std::move(title));
    // Copies the text, since the setValue call below moves it away; swapping the two would store a
    // moved-from string here.
    row->setInitialValue(OVDFormValue(subtitle));
    row->setMonospaced(monoSpacedFont);
    row->setValue(OVDFormValue(std::move(subtitle)));
    return row;
}
