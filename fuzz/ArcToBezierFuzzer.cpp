// SPDX-License-Identifier: MIT
// arcToBezier on fuzzed triples, appended to a list that may already hold segments: every
// triple appends one to four segments that run from the first point to the last without a
// gap, keeps what the list held, and returns 0. The segment count is the work bound: the
// recursion behind it must stop, however tiny, huge or non-finite the points.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "deform/RArcToBezier.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzWork.h"
#include "geometry/RBezier.h"
#include "geometry/RCoord.h"
#include "geometry/RList.h"

using namespace quadrix_fuzz;

namespace {

// Edges one conversion may take: at most four segments, whatever the recursion does on the
// way there, plus the appends. Measured peaks are about 1,600.
constexpr std::uint64_t kConversionBudget = 12000;

RCoord<double> readPoint(FuzzInput& in) {
    const double x = in.real();
    const double y = in.real();
    return RCoord<double>(x, y);
}

bool sameSegment(const RBezier& a, const RBezier& b) {
    for (int k = 0; k < 4; ++k) {
        if (!sameBits(a[k], b[k])) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    in.setRaw(in.byte() & 1);
    RList<RBezier> list;
    std::vector<RBezier> held;
    const int prefill = in.range(0, 3);
    for (int k = 0; k < prefill; ++k) {
        const RBezier seg(readPoint(in), readPoint(in), readPoint(in), readPoint(in));
        list.add(seg);
        held.push_back(seg);
    }
    for (int round = 0; round < 8 && !in.empty(); ++round) {
        RCoord<double> a = readPoint(in);
        RCoord<double> b = readPoint(in);
        RCoord<double> c = readPoint(in);
        // Repeated points are the degenerate cases worth reaching often.
        switch (in.range(0, 7)) {
            case 0:
                b = a;
                break;
            case 1:
                c = a;
                break;
            case 2:
                c = b;
                break;
            default:
                break;
        }
        const unsigned before = list.length();
        const int rc =
            within(kConversionBudget, "arcToBezier", [&] { return arcToBezier(list, a, b, c); });
        FUZZ_CHECK(rc == 0, "arcToBezier's result");
        const unsigned added = list.length() - before;
        FUZZ_CHECK(added >= 1 && added <= 4, "one to four segments for any triple");
        for (unsigned k = 0; k < held.size(); ++k) {
            FUZZ_CHECK(sameSegment(list(k), held[k]), "arcToBezier changed earlier segments");
        }
        const RBezier& firstNew = list(before);
        FUZZ_CHECK(sameBits(firstNew[0], a), "the first segment starts at the first point");
        FUZZ_CHECK(sameBits(list(list.length() - 1)[3], c), "the last segment ends at the last");
        for (unsigned k = before; k + 1 < list.length(); ++k) {
            FUZZ_CHECK(sameBits(list(k)[3], list(k + 1)[0]), "segments join without a gap");
        }
        if (!in.raw()) {
            // Finite points within +-1e6 give finite control points.
            for (unsigned k = before; k < list.length(); ++k) {
                for (int j = 0; j < 4; ++j) {
                    FUZZ_CHECK(finite(list(k)[j]), "a finite arc gave a non-finite control point");
                }
            }
        }
        for (unsigned k = before; k < list.length(); ++k) {
            held.push_back(list(k));
        }
        // Keep the list short: the test is of the conversion, not of list growth.
        while (list.length() > 16) {
            list.remove(0);
            held.erase(held.begin());
        }
    }
    return 0;
}
