#pragma once

#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Object.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The application's positioning data (written with the location data
// manager); the provider only holds it.
class OVClientLocationData;
class OVLocationProvider;

// Receiver of a provider's locations and errors (the location manager).
class OVLocationProviderDelegate {
public:
    virtual ~OVLocationProviderDelegate() = default;
    // locationProvider:didUpdateToLocation:
    virtual void locationProvider(OVLocationProvider& provider, const OVLocationPtr& location) = 0;
    // locationProvider:didFailWithError:
    virtual void locationProvider(OVLocationProvider& provider, const foundation::ErrorPtr& error) = 0;
};

// Abstract base of the system, beacon and simulated providers: holds the
// client location data, the last location, a weak delegate and the named
// warning states in force (kept in the order they were first set). Main
// thread only. Providers live in std::shared_ptr (std::make_shared): a
// delivered location points back to its provider weakly.
class OVLocationProvider : public foundation::Object {
public:
    OVLocationProvider(std::shared_ptr<OVClientLocationData> data, std::weak_ptr<OVLocationProviderDelegate> delegate);
    ~OVLocationProvider() override;

    // OVLocationProviderType of the provider; the base answers 0.
    virtual OVLocationProviderType type() const;
    // The provider's standing error; the base has none.
    virtual foundation::ErrorPtr locationError() const;
    // Stops the provider's work; the base does nothing.
    virtual void shutdown();

    std::shared_ptr<OVLocationProviderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OVLocationProviderDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<OVClientLocationData>& clientLocationData() const { return clientLocationData_; }
    void setClientLocationData(std::shared_ptr<OVClientLocationData> data) { clientLocationData_ = std::move(data); }
    const OVLocationPtr& location() const { return location_; }
    void setLocation(OVLocationPtr location) { location_ = std::move(location); }

    // Identifier to message, of the states in force.
    const std::map<std::string, std::string>& currentWarningStates() const { return currentWarningStates_; }
    // Every identifier in force, once, in the order it was first set.
    const std::vector<std::string>& warningStateInsertionOrder() const { return warningStateInsertionOrder_; }

    // A new state logs "<class name>: <message>" at INFO level in the default
    // domain and takes the last place in the order; a state already in force
    // only gets the new message.
    template <class... Args>
    void setWarningStateWithIdentifier(const std::string& identifier,
                                       foundation::FormatString<std::type_identity_t<Args>...> format,
                                       const Args&... args) {
        setWarningStateMessage(identifier, foundation::stringWithFormat<Args...>(format, args...));
    }
    void setWarningStateMessage(const std::string& identifier, const std::string& message);
    // No effect on a state that is not in force.
    void clearWarningStateWithIdentifier(const std::string& identifier);
    bool inWarningStateWithIdentifier(const std::string& identifier) const;
    // "No warnings.\n" when none is in force; otherwise each message followed
    // by a line feed, in insertion order.
    std::string warningStateDescription() const;

protected:
    // For subclasses, with each new fix (nullptr is ignored): stamps the
    // location with this provider and its type, stores it, tracks a heat-map
    // event with the shared analytics manager and tells the delegate.
    void updateWithLocation(const OVLocationPtr& location);
    // Tells the delegate.
    void updateWithError(const foundation::ErrorPtr& error);

private:
    std::weak_ptr<OVLocationProviderDelegate> delegate_;
    std::shared_ptr<OVClientLocationData> clientLocationData_;
    OVLocationPtr location_;
    std::map<std::string, std::string> currentWarningStates_;
    std::vector<std::string> warningStateInsertionOrder_;
};

using OVLocationProviderPtr = std::shared_ptr<OVLocationProvider>;
