#pragma once

#include "Classes/MapScreen/Search/OVSearch.h"
#include "Classes/MapScreen/Search/OVSearchRequest.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Object.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

// Where the search sheet gets its server searches: a host substitutes its own
// subclass of OVSearch with setSearchClass<T>(), and every later search is
// one of T. Main thread only.
//
// One factory is installed for the process (a fresh one, making OVSearch,
// until a host installs another); a test installs its own with
// OVDSearchFactory::Scope.
class OVDSearchFactory : public foundation::Object, public foundation::Installable<OVDSearchFactory> {
public:
    // Makes OVSearch.
    OVDSearchFactory();

    // Later searches are of class T, made with T(request). Only OVSearch and
    // its subclasses can be set.
    template <class T>
    void setSearchClass() {
        static_assert(std::is_base_of_v<OVSearch, T>, "OVDSearchFactory MUST use OVSearch or a subclass of OVSearch");
        setSearchMaker(typeid(T), [](const OVSearchRequestPtr& request) { return std::make_shared<T>(request); });
    }
    std::type_index searchClass() const { return searchClass_; }

    // A new search of the search class for `request`, not yet started. A
    // missing request is a programming error: throws
    // InternalInconsistencyException.
    OVSearchPtr searchWithRequest(const OVSearchRequestPtr& request) const;

private:
    using SearchMaker = std::function<OVSearchPtr(const OVSearchRequestPtr&)>;
    void setSearchMaker(std::type_index searchClass, SearchMaker maker);

    std::type_index searchClass_;
    SearchMaker makeSearch_;
};
