/*
 * Holds the process-wide service domain behind a mutex, so it can be read and changed from several
 * threads.
 */
#include "Classes/Core/OVDomainConfig.h"

#include <mutex>

const char* const kDomainName = "orvane.example";

namespace {

std::mutex& domainMutex() {
    // Never freed, so it remains usable while other statics are being destroyed at exit.
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::string& configuredDomain() {
    static auto* domain = new std::string(kDomainName);
    return *domain;
}

} // namespace

std::string OVDomainConfig::domainName() {
    std::lock_guard lock(domainMutex());
    return configuredDomain();
}

void OVDomainConfig::setDomainName(std::string domain) {
    std::lock_guard lock(domainMutex());
    // An empty name restores the built-in domain.
    configuredDomain() = domain.empty() ? std::string(kDomainName) : std::move(domain);
}
