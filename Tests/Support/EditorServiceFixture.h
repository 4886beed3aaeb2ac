#pragma once

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/Container.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <memory>
#include <utility>

namespace testsupport {

// The kit talking to a loopback editor service: `server` runs for the
// fixture's lifetime, the application container lies in a fresh temporary
// directory, and the shared request manager is one whose base URL is the
// server's. All of it is undone when the fixture goes. Tests add it to their
// gtest fixture and answer requests through `server`:
//
//   class MapFetching : public ::testing::Test, protected testsupport::EditorServiceFixture {};
//
// It is set up before the test fixture's members and SetUp, and torn down
// after them. Header-only, so that only test programs that link the kit's
// core pull it in.
class EditorServiceFixture {
protected:
    EditorServiceFixture() { useEditorService(); }
    // The request manager installed before the fixture comes back with
    // clientScope_, after the body.
    ~EditorServiceFixture() {
        if (kitConfigured_) Orvane::resetForTesting();
    }
    EditorServiceFixture(const EditorServiceFixture&) = delete;
    EditorServiceFixture& operator=(const EditorServiceFixture&) = delete;

    // Installs a fresh shared request manager for the server, in place of
    // whatever is installed.
    void useEditorService() {
        requestManager_ = OVEditorRequestManager::create(server.baseURL());
        OVEditorRequestManager::setManager(requestManager_);
    }

    // Starts the kit as a host does, with `config` and the kit's resources
    // from the repository. Start-up installs a request manager for the
    // configured domain, so the server's takes its place again; the kit is
    // reset when the fixture goes.
    void configureKit(OVConfigPtr config = std::make_shared<OVConfig>()) {
        useKitResources();
        Orvane::resetForTesting();
        kitConfigured_ = true;
        Orvane::configure(std::move(config));
        useEditorService();
    }

    // The shared request manager the fixture installed last.
    const OVEditorRequestManagerPtr& requestManager() const { return requestManager_; }

private:
    // First, so that it is made before and undone after everything else.
    OVEditorRequestManager::Scope clientScope_;

protected:
    TemporaryDirectory container;
    TestHTTPServer server;

private:
    foundation::Container::Scope containerRoot_{std::make_shared<foundation::Container>(container.file("container"))};
    OVEditorRequestManagerPtr requestManager_;
    bool kitConfigured_ = false;
};

} // namespace testsupport
