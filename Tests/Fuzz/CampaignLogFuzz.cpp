// libFuzzer target for the campaign log archive the campaign logger reads
// back at start (OVCampaignLogger::loadLogsFromDisk): arbitrary bytes read
// as an array of OVLogMessage records, as the logger reads them. Records
// that decode must format as the logger sends them and store and read back
// unchanged.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/CampaignLogFuzz -max_total_time=60 build/fuzz/corpus/CampaignLog
//       Tests/Fuzz/corpus/CampaignLog

#include "Classes/Core/Logging/OVEmailLogFormatter.h"
#include "Classes/Core/Logging/OVLogFormatter.h"
#include "Classes/Core/Logging/OVLogMessage.h"
#include "Classes/Core/Logging/OVTTYLogFormatter.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

using fuzzing::check;

namespace {

std::vector<OVLogMessagePtr> records(const std::uint8_t* data, std::size_t size) {
    const auto decoded = foundation::KeyedUnarchiver::unarchivedArrayOfObjectsOfClasses({&OVLogMessage::codingClass()},
                                                                                        foundation::Data(data, size));
    std::vector<OVLogMessagePtr> found;
    if (!decoded) return found;
    for (const auto& object : *decoded) {
        auto record = std::dynamic_pointer_cast<const OVLogMessage>(object);
        check(!object || record, "only log records are read");
        if (record) found.push_back(std::move(record));
    }
    return found;
}

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a == b; }

void checkSame(const OVLogMessage& a, const OVLogMessage& b) {
    const double ta = a.timestamp().timeIntervalSince1970(), tb = b.timestamp().timeIntervalSince1970();
    check(a.message() == b.message() && a.level() == b.level() && a.line() == b.line(), "a record reads back");
    check(ta == tb || (ta != ta && tb != tb), "the record's time reads back");
    check(sameText(a.domain(), b.domain()) && sameText(a.file(), b.file()) && sameText(a.function(), b.function()),
          "the record's place reads back");
    check((a.userInfo() == nullptr) == (b.userInfo() == nullptr) && (!a.userInfo() || *a.userInfo() == *b.userInfo()),
          "the record's user info reads back");
}

} // namespace

ORVANE_FUZZ_TARGET(CampaignLog) {
    const auto messages = records(data, size);
    if (messages.empty()) return 0;
    OVLogFormatter().formatLogMessages(messages);
    OVEmailLogFormatter().formatLogMessages(messages);
    OVTTYLogFormatter().formatLogMessages(messages);
    std::vector<const foundation::Coding*> roots;
    for (const auto& message : messages) roots.push_back(message.get());
    const auto stored = foundation::KeyedArchiver::archivedDataWithRootObject(roots);
    check(stored.has_value(), "records that were read can be stored");
    const auto reread = records(stored->bytes(), stored->length());
    check(reread.size() == messages.size(), "every record reads back");
    for (std::size_t i = 0; i < messages.size(); ++i) checkSame(*messages[i], *reread[i]);
    return 0;
}
