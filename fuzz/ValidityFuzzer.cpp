// SPDX-License-Identifier: MIT
// The validity check over any envelope: bounded work, flags from the documented set, the
// non-finite flag exactly for a non-finite handle (and alone), the problem's (s, t) in the
// unit square, the same answer again and for a copy.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzBuild.h"

using namespace quadrix_fuzz;

namespace {

bool finiteHandles(RQuadrix& q) {
    const RBoxPoint* h = q.getHandles();
    for (int i = 0; i < 4; ++i) {
        if (!finite(h[i])) {
            return false;
        }
    }
    for (int side = 2; side <= 3; ++side) {
        for (const RBoxPoint& m : middleHandles(q, side)) {
            if (!finite(m)) {
                return false;
            }
        }
    }
    return true;
}

// The check samples each curved side at most 512 times, sorts the outline's edges and
// sweeps them, each against those its x range overlaps: every pair, at worst.
std::uint64_t validityBudget(RQuadrix& q) {
    return plainBudget(q) + 2 * 1100 * (evaluationCost(q) + 200) + 25000000;
}

void checkOnce(RQuadrix& q) {
    double s = -7.0;
    double t = -7.0;
    const unsigned flags =
        within(validityBudget(q), "checkValidity", [&] { return q.checkValidity(s, t); });
    const unsigned all = RQuadrix::kInvalidNonFinite | RQuadrix::kInvalidCollapsed |
                         RQuadrix::kInvalidFold | RQuadrix::kInvalidSidesCross;
    FUZZ_CHECK((flags & ~all) == 0, "only documented flags");
    const bool nonFinite = !finiteHandles(q);
    FUZZ_CHECK(((flags & RQuadrix::kInvalidNonFinite) != 0) == nonFinite,
               "the non-finite flag exactly for a non-finite handle");
    if (nonFinite) {
        FUZZ_CHECK(flags == RQuadrix::kInvalidNonFinite && std::isnan(s) && std::isnan(t),
                   "a non-finite handle is reported alone, at NaN");
    } else if (flags == 0) {
        FUZZ_CHECK(s == 0.0 && t == 0.0, "a sound envelope reports (0, 0)");
    } else {
        FUZZ_CHECK(inUnitSquare(s, t), "the first problem lies in the unit square");
    }
    double s2 = 0.0;
    double t2 = 0.0;
    const unsigned again =
        within(validityBudget(q), "checkValidity", [&] { return q.checkValidity(s2, t2); });
    FUZZ_CHECK(again == flags && sameValue(s, s2) && sameValue(t, t2), "the same answer again");
    // A copy is rebuilt through init, which may rewrite a degenerate rectangle or trim a
    // general side's list: compared only when it holds the same envelope.
    RQuadrix copy(q);
    if (!sameEnvelope(EnvelopeState(q), EnvelopeState(copy), true, false)) {
        return;
    }
    double s3 = 0.0;
    double t3 = 0.0;
    const unsigned copied =
        within(validityBudget(copy), "checkValidity", [&] { return copy.checkValidity(s3, t3); });
    FUZZ_CHECK(copied == flags && sameValue(s, s3) && sameValue(t, t3), "a copy's answer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) {
        return 0;
    }
    FuzzInput in(data, size);
    in.setRaw(in.byte() & 1);
    std::unique_ptr<RQuadrix> q = readEnvelope(in);
    checkOnce(*q);
    // A host's drag: a corner or middle handle moved, then checked again.
    for (int k = 0; k < 4 && !in.empty(); ++k) {
        const int i = in.range(0, 3);
        const double dx = in.real();
        const double dy = in.real();
        if (in.byte() & 1) {
            q->getHandles()[i].move(dx, dy);
        } else if (RBoxPoint* m = q->getSideHandle(in.range(2, 3), in.range(0, 7))) {
            m->move(dx, dy);
        }
        checkOnce(*q);
    }
    return 0;
}
