#pragma once

#include "Platform/Graphics/AttributedText.h"

#include <string>

class OVDFormTextViewTableViewCell;

// Hears the edits of a text-view cell.
class OVDFormTextViewTableViewCellDelegate {
public:
    virtual ~OVDFormTextViewTableViewCellDelegate() = default;
    virtual void textViewCell(OVDFormTextViewTableViewCell& /*cell*/, const std::string& /*updatedText*/) {}
    virtual void textViewCell(OVDFormTextViewTableViewCell& /*cell*/,
                              const graphics::AttributedText& /*updatedAttributedText*/) {}
    virtual void textViewCellDidEndEditing(OVDFormTextViewTableViewCell& /*cell*/) {}
};
