#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace testsupport {

// Gives a process-wide setting (a tunable global, the value behind a static
// setter) a value for as long as it lives and puts the old one back when it
// ends, also when a failed assertion ends the test early:
//
//     testsupport::ScopedValue height(OVDImageViewHeight, 150.0);
//     testsupport::ScopedValue languages(foundation::Locale::setPreferredLanguages, {"fr"}, {});
//
// An instance held in foundation::Installable needs none of this: its Scope
// does the job.
template <class T>
class ScopedValue {
public:
    // Assigns `value` to `variable`; the end assigns the value it had.
    ScopedValue(T& variable, std::type_identity_t<T> value)
        : restore_([&variable, previous = std::exchange(variable, std::move(value))]() mutable {
              variable = std::move(previous);
          }) {}
    // Calls set(value); the end calls set(restore). For a setting that cannot
    // be read back as it was set, `restore` is the value the test found (the
    // one that unsets it, such as "" or std::nullopt, unless a fixture set
    // another).
    ScopedValue(void (*set)(T), std::type_identity_t<T> value, std::type_identity_t<T> restore)
        : restore_([set, restore = std::move(restore)]() mutable { set(std::move(restore)); }) {
        set(std::move(value));
    }
    ~ScopedValue() { restore_(); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    std::function<void()> restore_;
};

} // namespace testsupport
