#pragma once

#include "Platform/Foundation/JSON.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// The sample asset-tag stream for the desktop host: the sample tag server
// (Samples/TagServer, Socket.IO from npm) in a node process of its own on
// loopback, whose tags the feed keeps moving, each on a slow loop about
// its place in the sample location. Without node or the server's npm
// packages there is no feed (available() is false, and why() says why).
class TagFeed {
public:
    // `serverDirectory` holds server.js; `tags` are the sample location's
    // ("mac", "map", "x", "y" in metres).
    TagFeed(const std::filesystem::path& serverDirectory, const foundation::JSON& tags, double unitsPerMeter);
    ~TagFeed();
    TagFeed(const TagFeed&) = delete;
    TagFeed& operator=(const TagFeed&) = delete;

    bool available() const { return pid_ > 0 && port_ > 0; }
    const std::string& why() const { return why_; }
    // The address of the stream, for the kit's tag manager.
    std::string streamURL() const;

    // Moves every tag to where it is at `uptime`, once a second at most,
    // and drops what the server printed meanwhile.
    void update(double uptime);

private:
    bool start(const std::filesystem::path& serverDirectory);
    void stop();
    void drainOutput();

    struct Tag {
        std::string mac;
        std::string map;
        double x = 0; // metres
        double y = 0;
    };
    std::vector<Tag> tags_;
    double unitsPerMeter_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int port_ = 0;
    double lastMove_ = -1;
    std::string why_;
};

} // namespace desktop
