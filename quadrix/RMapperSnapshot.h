// SPDX-License-Identifier: MIT
// Internal: what a quadrix::Mapper holds, and its mapping paths. Not installed.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/Point.h"
#include "geometry/RBezier.h"
#include "geometry/RCoord.h"
#include "quadrix/RSideKind.h"
#include "sides/RSideKernel.h"

namespace quadrix {

/// One curved side (side 2 or side 3) of a snapshot: its kind and the geometry that kind is
/// evaluated from. Holds pointers into its own tables, so it is neither copied nor moved.
struct MapperSide {
    RSideKind kind = RSideKind::Straight;
    quadrix_kernel::RLineGeom line{};  // a straight side: the chord between its corners
    quadrix_kernel::RArcGeom arc{};
    quadrix_kernel::RGenGeom general{};
    bool hasKernel = false;  // an arc pushing points onto its circle: kernel is set
    quadrix_kernel::RArcKernel kernel{};
    std::vector<double> knots;
    std::vector<double> divisors;
    std::vector<double> inverses;
    std::vector<RBezier> segments;
    // Each segment's cubic in power form, x = ((c3 u + c2) u + c1) u + c0 (c0 to c3 in
    // order, four per segment), for the Mapper's map.
    std::vector<double> powerX;
    std::vector<double> powerY;
    // The knots ascend: the first interval holding t is then the first whose end exceeds it.
    bool sorted = false;
    // Sorted, and every segment's slope in s within twice the handles' magnitude (the Mapper
    // then takes s with the width's reciprocal).
    bool gentle = false;

    MapperSide() = default;
    MapperSide(const MapperSide&) = delete;
    MapperSide& operator=(const MapperSide&) = delete;

    /// The side's point for s as the side object's eval gives it, bit for bit.
    void exactAt(double s, double& x, double& y) const {
        if (kind == RSideKind::Arc) {
            arc.at(s, x, y);
        } else if (kind == RSideKind::General) {
            general.at(s, x, y);
        } else {
            line.at(s, x, y);
        }
    }
    /// exactAt with the derivative by s, as the envelope's precise inverse takes it.
    void exactAtD(double s, double& x, double& y, double& dx, double& dy) const {
        if (kind == RSideKind::Arc) {
            arc.atD(s, x, y, dx, dy);
        } else if (kind == RSideKind::General) {
            general.atD(s, x, y, dx, dy);
        } else {
            line.atD(s, x, y, dx, dy);
        }
    }
};

/// The snapshot itself: corners, source rectangle and the two curved sides.
struct MapperSnapshot {
    RCoord<double> corners[4];
    double originX = 0.0;
    double originY = 0.0;
    double width = 1.0;
    double height = 1.0;
    double invWidth = 1.0;
    double invHeight = 1.0;
    bool widthZero = false;   // |width| <= kEnvelopeZero: s is 0
    bool heightZero = false;  // |height| <= kEnvelopeZero: every point onto side 2
    bool bilinear = false;    // both side codes 0: the corners alone
    // x = bl[0] + bl[1] s + (bl[2] + bl[3] s) v, y likewise from bl[4..7]: the corners' blend
    // (v = 1 - t), for a bilinear envelope and for two straight sides.
    double bl[8] = {};
    MapperSide side2;
    MapperSide side3;
    // The source x of every line across which a curved side's point changes formula (a
    // general side's knots in [0, 1], and 0 and 1 where its chord's extension takes over),
    // ascending and distinct: the mapping bends there, its image has a corner.
    std::vector<double> kinks;

    MapperSnapshot() = default;
    MapperSnapshot(const MapperSnapshot&) = delete;
    MapperSnapshot& operator=(const MapperSnapshot&) = delete;

    /// RQuadrix::xform(x, y), bit for bit.
    void mapExact(double& x, double& y) const;
};

/// How the points of a batch lie: scattered (Mapper::map's callers' points), or in order
/// along a path, where each point's general-side segment is looked for from the last one's.
/// The same results either way.
enum class PointOrder { Scattered, AlongPath };

/// Mapper::map's batch on the baseline instruction set.
void mapBatchPortable(const MapperSnapshot& m, const Point* in, std::size_t n, Point* out,
                      PointOrder order = PointOrder::Scattered);
/// Whether this processor runs mapBatchAvx2.
bool avx2Available();
/// Mapper::map's batch compiled for AVX2 (the same operations, four lanes): only where
/// avx2Available(); elsewhere it is mapBatchPortable.
void mapBatchAvx2(const MapperSnapshot& m, const Point* in, std::size_t n, Point* out,
                  PointOrder order = PointOrder::Scattered);

}  // namespace quadrix
