// SPDX-License-Identifier: MIT
// The outline fitter over a snapshot, compiled for AVX2: the three-operand forms and the
// wider registers carry its point arithmetic with fewer instructions. No fused multiply-add
// is enabled (AVX2 alone does not include it, and the library builds with
// -ffp-contract=off), so every operation rounds as in the portable build.
#include "deform/RSnapshotFit.h"

#if defined(__x86_64__) && defined(__GNUC__)

// Everything the fitter's headers include comes first, compiled for the portable target as
// everywhere else; only the fitter's own code below is compiled for AVX2, in a namespace of
// its own (see QUADRIX_FIT_NAMESPACE).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "deform/RBezierDeform.h"
#include "geometry/Point.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RCoord.h"
#include "geometry/RList.h"
#include "quadrix/RMapperSnapshot.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define QUADRIX_FIT_NAMESPACE rbezier_map_avx2
#define QUADRIX_FIT_BATCH quadrix::mapBatchAvx2
#include "deform/RBezierMap.h"
#include "deform/RSnapshotMap.h"

int rbezier_map::fitSnapshotAvx2(const quadrix::MapperSnapshot& m, const RBezierCurve& in,
                                 double tol, RBezierCurve* curve,
                                 std::vector<quadrix::Cubic>* cubics,
                                 std::vector<RCoord<double>>* points,
                                 std::vector<RDeformSpan>* spans) {
    const rbezier_map_avx2::SnapshotMap map{m};
    if (points != nullptr) {
        return rbezier_map_avx2::flattenMappedCurve(map, map.sourceSize(), in, tol, *points, spans);
    }
    if (curve == nullptr) {
        return rbezier_map_avx2::fitMappedCurve(map, map.sourceSize(), in, tol, *cubics, spans);
    }
    return rbezier_map_avx2::fitMappedCurve(map, map.sourceSize(), in, tol, *curve, spans);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
