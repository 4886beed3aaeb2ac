/*
 * Computes the editor and tags addresses from a region, a staging flag, a scheme flag and the
 * current service domain, and works backwards from a given host or URL to those settings. Hosts
 * are built on each call, except for an override that takes the place of the editor host. The
 * methods that report a change do so through delegateUpdate, after the fields are set, so the
 * observer reads the new state.
 */
#include "Classes/Core/Config/OVDomainConfig.h"

#include "Classes/Core/Config/OVDomainConfigObserver.h"
#include "Platform/Foundation/Format.h"

const char* const kEditorSubDomain = "edit";
const char* const kEditorSubDomainEU = "edit-eu";
const char* const kStagingEditorSubDomain = "staging-edit";
const char* const kStagingEditorSubDomainEU = "staging-edit-eu";
const char* const kTagsSubDomain = "tags";
const char* const kTagsSubDomainEU = "tags-eu";
const char* const kStagingTagsSubDomain = "staging-tags";
const char* const kStagingTagsSubDomainEU = "staging-tags-eu";
const char* const khttps = "https";
const char* const khttp = "http";

void OVDomainConfig::setDomainName(std::string domain) {
    DomainName::install(domain.empty() ? nullptr : std::make_shared<DomainName>(std::move(domain)));
}

std::shared_ptr<OVDomainConfig> OVDomainConfig::copy() const { return std::make_shared<OVDomainConfig>(*this); }

void OVDomainConfig::setDomainRegion(OVDomainRegion region) {
    // Setting the same region again stays silent, which spares the observer a needless reaction.
    if (region == domainRegion_) return;
    domainRegion_ = region;
    delegateUpdate();
}

void OVDomainConfig::reset() {
    ssl_ = true;
    staging_ = false;
    domainRegion_ = OVDomainRegionDefault;
    overrideEditorDomainName_.clear();
    // The report goes out even when the record already held the defaults.
    delegateUpdate();
}

std::string OVDomainConfig::editorDomainName() const {
    // Only the EU region changes the label; the US region gives the same hosts as the default.
    // Staging with EU gives "staging-edit-eu." followed by the service domain.
    const bool eu = domainRegion_ == OVDomainRegionEU;
    const char* label = staging_ ? (eu ? kStagingEditorSubDomainEU : kStagingEditorSubDomain)
                                 : (eu ? kEditorSubDomainEU : kEditorSubDomain);
    return std::string(label) + "." + domainName();
}

std::string OVDomainConfig::tagsDomainName() const {
    const bool eu = domainRegion_ == OVDomainRegionEU;
    const char* label =
        staging_ ? (eu ? kStagingTagsSubDomainEU : kStagingTagsSubDomain) : (eu ? kTagsSubDomainEU : kTagsSubDomain);
    return std::string(label) + "." + domainName();
}

std::string OVDomainConfig::urlWithDomainName(const std::string& host) const {
    return foundation::stringWithFormat("http%@://%@", ssl_ ? "s" : "", host);
}

std::string OVDomainConfig::urlWithSubDomainName(const std::string& label) const {
    return foundation::stringWithFormat("http%@://%@.%@", ssl_ ? "s" : "", label, domainName());
}

std::string OVDomainConfig::editorURL() const {
    // The override affects the editor address alone; tagsURL stays computed from region and
    // staging.
    return urlWithDomainName(overrideEditorDomainName_.empty() ? editorDomainName() : overrideEditorDomainName_);
}

std::string OVDomainConfig::tagsURL() const { return urlWithDomainName(tagsDomainName()); }

void OVDomainConfig::resetWithDomainName(const std::string& host) {
    if (editorDomainName() == host) return;
    const auto before = editorDomainName();
    if (host.empty()) {
        overrideEditorDomainName_.clear();
        domainRegion_ = OVDomainRegionDefault;
        staging_ = false;
    } else {
        // Without a point in the host, find gives npos and the whole host becomes the label.
        const auto label = host.substr(0, host.find('.'));
        if (!label.empty()) {
            // The settings read from the label are a guess, which the comparison below checks by
            // rebuilding the host. "staging-edit-eu" before the service domain gives staging and
            // EU, rebuilds to the same text and needs no override.
            staging_ = label.starts_with(kStagingEditorSubDomain);
            domainRegion_ = label.ends_with("-eu") ? OVDomainRegionEU : OVDomainRegionDefault;
            overrideEditorDomainName_.clear();
        }
        // Not one of the service's own editor hosts: use it as it is.
        if (editorDomainName() != host) {
            overrideEditorDomainName_ = host;
            // The guess is taken back for an outside host because it would also move the tags
            // host: "maps-eu.example.com" would otherwise select "tags-eu".
            domainRegion_ = OVDomainRegionDefault;
            staging_ = false;
        }
    }
    if (editorDomainName() != before) delegateUpdate();
}

void OVDomainConfig::resetWithEditorURL(const std::string& url) {
    if (editorURL() == url) return;
    if (url.empty()) {
        reset();
        return;
    }
    const bool previousSsl = ssl_;
    std::string_view rest(url);
    // "https" has to be tested first, since it also starts with "http". A text with neither scheme
    // leaves the record unchanged.
    if (rest.starts_with("https")) {
        ssl_ = true;
        rest.remove_prefix(5);
    } else if (rest.starts_with("http")) {
        ssl_ = false;
        rest.remove_prefix(4);
    } else {
        return;
    }
    if (!rest.starts_with("://") || rest.size() == 3) {
        ssl_ = previousSsl;
        return;
    }
    const std::string remainder(rest.substr(3));
    if (remainder != editorDomainName()) {
        resetWithDomainName(remainder);
    } else if (ssl_ != previousSsl) {
        // With the same host and another scheme resetWithDomainName is not called, so the report
        // has to come from here.
        delegateUpdate();
    }
}

void OVDomainConfig::delegateUpdate() {
    if (auto observer = OVDomainConfigObserver::Slot::shared()) observer->domainConfigDidChange(*this);
}

std::string OVDomainConfig::description() const {
    return foundation::stringWithFormat("<OVDomainConfig editorURL=%@ tagsURL=%@ region=%llu staging=%d>", editorURL(),
                                        tagsURL(), domainRegion_, staging_);
}
