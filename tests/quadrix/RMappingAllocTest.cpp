// SPDX-License-Identifier: MIT
// The mappings and evaluations allocate nothing: this executable replaces the global
// allocation functions with counting ones (the library, loaded into the same process, calls
// them too), and every mapping below runs with the counter armed.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "geometry/RBezier.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "quadrix/Mapper.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

namespace {

bool gArmed = false;
long gAllocations = 0;

void* allocate(std::size_t size) {
    if (gArmed) {
        ++gAllocations;
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gArmed) {
        ++gAllocations;
    }
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

/// Allocations made by f, the counter armed only while it runs.
template <class F>
long allocationsOf(F f) {
    gAllocations = 0;
    gArmed = true;
    f();
    gArmed = false;
    return gAllocations;
}

TEST(RMappingAlloc, TheCounterSeesTheLibrarysAllocations) {
    // Building an envelope allocates its side objects inside the library: if the counter
    // missed those, a zero below would prove nothing.
    EXPECT_GT(allocationsOf([] { RQuadrix q(0, 0, 1, 0, 0, 1, 1, 1, 3, 1, 0, 0, 1, 1); }), 0);
}

/// A bent envelope over the source rectangle (0, 0, 200, 100) with the given codes.
RQuadrix* bentEnvelope(int code3, int code2) {
    RQuadrix* q = new RQuadrix(0, 0, 210, 8, -6, 100, 204, 106, code3, code2, 0, 0, 200, 100);
    for (int side = 2; side <= 3; ++side) {
        const int code = side == 2 ? code2 : code3;
        const int n = code >= 2 ? code : (code == 1 || code == -1 ? 1 : 0);
        for (int i = 0; i < n; ++i) {
            q->getSideHandle(side, i)->move(0.0, side == 2 ? 9.0 : -7.0);
        }
    }
    return q;
}

TEST(RMappingAlloc, MappingsAllocateNothing) {
    const int codes[][2] = {{0, 0}, {-2, 0}, {1, -1}, {3, 1}, {28, 28}, {40, 2}};
    for (const auto& c : codes) {
        RQuadrix* q = bentEnvelope(c[0], c[1]);
        RQuadrix* other = bentEnvelope(c[1], c[0]);
        RBoxPoint* moved = q->getCornerHandle(1);
        const long n = allocationsOf([&] {
            for (int i = 0; i <= 50; ++i) {
                // A handle moved between mappings makes the sides rebuild what they keep.
                moved->move(0.0, i % 2 == 0 ? 0.5 : -0.5);
                double x = 4.0 * i;
                double y = 2.0 * i;
                q->xform(x, y);
                RBoxPoint p(4.0 * i, 2.0 * i);
                q->xform(p);
                q->xforminv(p);
                double s;
                double t;
                q->inverseTs(p, s, t);
                q->inside(p);
                q->hitSide(p, 0.01, nullptr);
                q->hit(p.xval(), p.yval(), 0.5);
                q->getASide(2)->eval(i / 50.0);
                q->getASide(3)->eval(i / 50.0);
            }
            q->xform(other);
            q->xform(q);
        });
        EXPECT_EQ(0, n) << "codes " << c[0] << ", " << c[1];
        delete other;
        delete q;
    }
}

TEST(RMappingAlloc, MapperAllocatesNothingWhileMapping) {
    const int codes[][2] = {{0, 0}, {-2, 0}, {1, -1}, {3, 1}, {28, 28}};
    for (const auto& c : codes) {
        RQuadrix* q = bentEnvelope(c[0], c[1]);
        const quadrix::Mapper mapper(*q);
        quadrix::Point batch[64];
        const long n = allocationsOf([&] {
            for (int i = 0; i < 64; ++i) {
                batch[i] = {0.1 * i, 0.05 * i};
            }
            mapper.map(batch, 64, batch);
            for (int i = 0; i <= 20; ++i) {
                const quadrix::Point image = mapper.map({0.2 * i, 0.1 * i});
                quadrix::Point st;
                mapper.unmap(image, st);
            }
        });
        EXPECT_EQ(0, n) << "codes " << c[0] << ", " << c[1];
        delete q;
    }
}

TEST(RMappingAlloc, SideEvaluationsAllocateNothing) {
    RBoxPoint s(0, 0);
    RBoxPoint e(10, 1);
    RCirXForm arc(s, e);
    RGenXForm general(s, e, 6);
    const RBezier bezier(RCoord<double>(0, 0), RCoord<double>(1, 2), RCoord<double>(3, -1),
                         RCoord<double>(4, 0));
    const long n = allocationsOf([&] {
        for (int i = 0; i <= 100; ++i) {
            arc.middle().move(0.0, 0.01);
            general.middle()(static_cast<unsigned>(i % 6)).move(0.0, 0.01);
            arc.eval(i / 100.0);
            arc.evalinv(RBoxPoint(i * 0.1, 1.0));
            general.eval(i / 100.0);
            bezier.bValue(i / 100.0);
        }
    });
    EXPECT_EQ(0, n);

    // Lists edited by the host: longer and shorter than built, and evaluated at once.
    for (int k = 0; k < 40; ++k) {
        general.middle().add(RBoxPoint(k * 0.25, 2.0));
        EXPECT_EQ(0, allocationsOf([&] { general.eval(0.5); })) << "grown by " << k + 1;
    }
    while (general.middle().length() > 0) {
        general.middle().remove(0);
        EXPECT_EQ(0, allocationsOf([&] { general.eval(0.5); }));
    }
}

}  // namespace
