/*
 * Converts HTML to styled or plain text, falling back to the raw input both off the main thread
 * and when the reader gives no result, so callers get a text either way.
 */
#include "Classes/Core/Helpers/StringHTML.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/HTMLReader.h"
#include "Platform/Foundation/RunLoop.h"

foundation::AttributedString attributedStringByConvertingHTML(const std::string& html) {
    if (!foundation::RunLoop::isMainThread()) {
        OVLogWarn("Attempted to call `NSString-attributedStringByConvertingHTML` on not the main thread. Returnning "
                  "non-parsed string as attributedString");
        return foundation::AttributedString(html);
    }
    return foundation::HTMLReader::attributedStringFromHTML(html).value_or(foundation::AttributedString(html));
}

// Shares the conversion above, so off the main thread the plain text still contains its tags.
std::string stringByConvertingHTML(const std::string& html) { return attributedStringByConvertingHTML(html).string(); }
