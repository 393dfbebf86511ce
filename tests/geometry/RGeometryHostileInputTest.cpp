// SPDX-License-Identifier: MIT
// Values built over memory that already holds something: the default constructors must set
// every coordinate, not leave what the storage held before.
#include <cstddef>
#include <new>

#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "geometry/RVector.h"

#include <gtest/gtest.h>

namespace {

// Default-initialises a T in storage first filled with NaN bit patterns, and returns its
// coordinates.
template <class T>
void defaultOverDirtyStorage(double& x, double& y) {
    alignas(T) unsigned char storage[sizeof(T)];
    // Volatile stores: the compiler may not drop them as dead before the object is built.
    volatile unsigned char* fill = storage;
    for (std::size_t i = 0; i < sizeof storage; ++i) {
        fill[i] = 0xFF;
    }
    T* value = new (storage) T;
    x = value->xval();
    y = value->yval();
    value->~T();
}

TEST(RGeometryDefaults, EveryPointTypeStartsAtTheOrigin) {
    // A general side with no middle handles adds a default-constructed tangent into its
    // control points; an unset default read whatever the stack held.
    double x = 1.0;
    double y = 1.0;
    defaultOverDirtyStorage<RCoord<double>>(x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    defaultOverDirtyStorage<RVector<double>>(x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    defaultOverDirtyStorage<RBoxPoint>(x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

}  // namespace
