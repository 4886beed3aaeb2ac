#pragma once

#include "Classes/MapScreen/Details/OVDLinkInterface.h"
#include "Platform/Foundation/JSON.h"

#include <optional>
#include <string>

// One link of a placemark's details JSON: {"link": URL text, "title": text}.
class OVDLinkStub : public OVDLinkInterface {
public:
    explicit OVDLinkStub(std::optional<net::URL> url);
    // The URL of a non-empty "link" string that parses as one, and the
    // "title" string; each none otherwise, so a stub is made from any JSON.
    explicit OVDLinkStub(const foundation::JSON& json);

    std::optional<std::string> title() const override { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::optional<net::URL> URL() const override { return URL_; }
    void setURL(std::optional<net::URL> url) { URL_ = std::move(url); }

private:
    std::optional<std::string> title_;
    std::optional<net::URL> URL_;
};
