// SPDX-License-Identifier: MIT
// Internal: the outline fitter over a snapshot's exact mapping, as deformBezierCurve,
// flattenBezierCurve and quadrix::Mapper::deform run it. Not installed.
#pragma once

#include <vector>

#include "deform/RBezierDeform.h"
#include "geometry/Point.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RCoord.h"

namespace quadrix {
struct MapperSnapshot;
}

namespace rbezier_map {

/**
 * The pieces of in's image through m's exact mapping within tol: appended to points as a
 * polyline when points is given, else as cubics to curve or, when curve is null, to cubics
 * (fitMappedCurve and flattenMappedCurve through SnapshotMap, with their contract). Compiled for
 * AVX2 as well, and run so where the processor has it: the same operations in the same order, so
 * the same bits either way (the library keeps fused multiply-adds off).
 */
int fitSnapshot(const quadrix::MapperSnapshot& m, const RBezierCurve& in, double tol,
                RBezierCurve* curve, std::vector<quadrix::Cubic>* cubics,
                std::vector<RCoord<double>>* points, std::vector<RDeformSpan>* spans);

/// fitSnapshot's portable build and its AVX2 build, which runs only where
/// quadrix::avx2Available() (elsewhere it is the portable one).
int fitSnapshotPortable(const quadrix::MapperSnapshot& m, const RBezierCurve& in, double tol,
                        RBezierCurve* curve, std::vector<quadrix::Cubic>* cubics,
                        std::vector<RCoord<double>>* points, std::vector<RDeformSpan>* spans);
int fitSnapshotAvx2(const quadrix::MapperSnapshot& m, const RBezierCurve& in, double tol,
                    RBezierCurve* curve, std::vector<quadrix::Cubic>* cubics,
                    std::vector<RCoord<double>>* points, std::vector<RDeformSpan>* spans);

}  // namespace rbezier_map
