#pragma once

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// `read` (a kit's accessor of a process-wide instance, such as
// OVDTheme::sharedTheme) answers the instance installed in T's slot: the
// same one on every call, the Scope's own while a Scope lives, and the one
// before again once it ends.
template <class T, class Read>
void expectReadsTheInstalled(Read read) {
    const std::shared_ptr<T> before = read();
    EXPECT_EQ(read(), before) << "the same instance on every call";
    {
        typename T::Scope scope;
        EXPECT_NE(scope.instance(), nullptr);
        EXPECT_EQ(read(), scope.instance());
        EXPECT_NE(read(), before) << "a fresh one";
    }
    EXPECT_EQ(read(), before) << "the one before comes back";
}

} // namespace testsupport
