/*
 * Describes the machine from uname and keeps a vendor identifier that can outlive the process.
 * current() makes one shared device on first use and points it at a file in the container, which
 * identifierForVendor reads or writes when first asked, under the mutex.
 */
#include "Platform/Foundation/Device.h"

#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"

#include <sys/utsname.h>

namespace foundation {

// The device of the running host keeps its identifier in the container.
std::shared_ptr<Device> Device::current() {
    static const auto device = [] {
        auto created = std::make_shared<Device>();
        created->setIdentifierStorePath(Container::libraryPath() + "/identifierForVendor");
        return created;
    }();
    return device;
}

Device::Device() {
    struct utsname system {};
    // On failure the four descriptions stay empty.
    if (::uname(&system) != 0) return;
    model_ = system.machine;
    systemName_ = system.sysname;
    systemVersion_ = system.release;
    name_ = system.nodename;
}

UUID Device::identifierForVendor() {
    MutexLock lock(mutex_);
    if (!stored_ && !storePath_.empty()) {
        Data::removeStaleTemporaries(storePath_);
        std::optional<UUID> saved;
        if (auto contents = Data::contentsOfFile(storePath_)) saved = UUID::fromString(contents->toString());
        if (saved) {
            identifier_ = saved;
            stored_ = true;
        } else {
            if (!identifier_) identifier_ = UUID::create();
            stored_ = Data::fromString(identifier_->uuidString()).writeToFile(storePath_, true);
        }
    }
    if (!identifier_) identifier_ = UUID::create();
    return *identifier_;
}

void Device::setIdentifierStorePath(std::string path) {
    MutexLock lock(mutex_);
    storePath_ = std::move(path);
    // Makes the next identifierForVendor consult the new file. identifier_ is left alone, so it is
    // written there if the file holds none.
    stored_ = false;
}

} // namespace foundation
