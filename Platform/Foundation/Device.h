#pragma once

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/UUID.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace foundation {

// The machine the kit runs on, described as the kit's platform describes a
// device.
class Device : public Object {
public:
    // The running machine; its vendor identifier is kept in the container.
    static std::shared_ptr<Device> current();

    // Reads the system's description (uname) once.
    Device();

    // Hardware name, e.g. "x86_64".
    const std::string& model() const { return model_; }
    // "Linux".
    const std::string& systemName() const { return systemName_; }
    // Kernel release, e.g. "6.1.0-18-amd64".
    const std::string& systemVersion() const { return systemVersion_; }
    // Host name.
    const std::string& name() const { return name_; }

    // An identifier that stays the same for this installation. Without a
    // store path it lives only as long as the process; with one it is read
    // from that file, or created and written there (atomically, mode 0600)
    // when the file is missing or holds no identifier. A write that fails is
    // tried again on the next call. Reading the file first removes the
    // temporary files of writes that were killed before they finished.
    UUID identifierForVendor();
    // The file that keeps the identifier; the host decides where. An
    // identifier already handed out is kept unless the file holds one.
    void setIdentifierStorePath(std::string path);

private:
    std::string model_;
    std::string systemName_;
    std::string systemVersion_;
    std::string name_;

    Mutex mutex_;
    std::string storePath_ GUARDED_BY(mutex_);
    std::optional<UUID> identifier_ GUARDED_BY(mutex_);
    // Whether identifier_ agrees with the file at storePath_.
    bool stored_ GUARDED_BY(mutex_) = false;
};

} // namespace foundation
