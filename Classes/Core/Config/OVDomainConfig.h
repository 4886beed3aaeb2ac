#pragma once

#include "Classes/Core/REST/OVServiceDomain.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <memory>
#include <string>

// The labels of the computed hosts (the service domain, kDomainName, is in
// OVServiceDomain.h).
extern const char* const kEditorSubDomain;          // "edit"
extern const char* const kEditorSubDomainEU;        // "edit-eu"
extern const char* const kStagingEditorSubDomain;   // "staging-edit"
extern const char* const kStagingEditorSubDomainEU; // "staging-edit-eu"
extern const char* const kTagsSubDomain;            // "tags"
extern const char* const kTagsSubDomainEU;          // "tags-eu"
extern const char* const kStagingTagsSubDomain;     // "staging-tags"
extern const char* const kStagingTagsSubDomainEU;   // "staging-tags-eu"
extern const char* const khttps;                    // "https"
extern const char* const khttp;                     // "http"

using OVDomainRegion = std::uint64_t;
inline constexpr OVDomainRegion OVDomainRegionDefault = 0;
inline constexpr OVDomainRegion OVDomainRegionUS = 1;
inline constexpr OVDomainRegion OVDomainRegionEU = 2;

// Which servers the kit talks to: region, staging, HTTPS and an optional
// editor host that replaces the computed one. Hosts are a label, a point
// and the service domain. A change of the editor host or the scheme is
// reported to the installed OVDomainConfigObserver; the one Orvane::configure
// installs replaces the shared REST client when the record is the shared
// configuration's.
class OVDomainConfig : public foundation::Object {
public:
    OVDomainConfig() = default;
    std::shared_ptr<OVDomainConfig> copy() const;

    // The service's registrable domain (OVServiceDomain, which the REST
    // client's middlewares read). A test sets its own with
    // DomainName::Scope (std::make_shared<DomainName>("...")).
    using DomainName = OVServiceDomain;
    static std::string domainName() { return DomainName::shared()->name; }
    // An empty text restores the built-in one.
    static void setDomainName(std::string domain);

    bool ssl() const { return ssl_; }
    void setSsl(bool ssl) { ssl_ = ssl; }
    bool staging() const { return staging_; }
    void setStaging(bool staging) { staging_ = staging; }
    OVDomainRegion domainRegion() const { return domainRegion_; }
    // Reports the change when the region differs.
    void setDomainRegion(OVDomainRegion region);
    const std::string& overrideEditorDomainName() const { return overrideEditorDomainName_; }
    void setOverrideEditorDomainName(std::string host) { overrideEditorDomainName_ = std::move(host); }

    // The defaults again, then a change report.
    void reset();
    std::string editorDomainName() const;
    std::string tagsDomainName() const;
    // "https://host" or "http://host", no trailing slash.
    std::string urlWithDomainName(const std::string& host) const;
    std::string urlWithSubDomainName(const std::string& label) const;
    std::string editorURL() const;
    std::string tagsURL() const;

    void resetWithDomainName(const std::string& host);
    void resetWithEditorURL(const std::string& url);
    // Reports this record's change to the installed OVDomainConfigObserver.
    void delegateUpdate();

    std::string description() const override;

private:
    bool ssl_ = true;
    bool staging_ = false;
    OVDomainRegion domainRegion_ = OVDomainRegionDefault;
    std::string overrideEditorDomainName_;
};

using OVDomainConfigPtr = std::shared_ptr<OVDomainConfig>;
