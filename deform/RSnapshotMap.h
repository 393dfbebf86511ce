// SPDX-License-Identifier: MIT
// Internal: the envelope's forward mapping through a snapshot of it, as the outline fitter's
// point map. Not installed.
#pragma once

#include <cmath>
#include <initializer_list>
#include <vector>

#include "deform/RBezierMap.h"
#include "geometry/RBezier.h"
#include "geometry/RCoord.h"
#include "quadrix/RMapperSnapshot.h"

// The Mapper's batch loop for the instruction set the fitter is compiled for.
#ifndef QUADRIX_FIT_BATCH
#define QUADRIX_FIT_BATCH quadrix::mapBatchPortable
#endif

namespace QUADRIX_FIT_NAMESPACE {

/// RQuadrix::xform bit for bit, read from a snapshot: the sides' tables are taken once, so
/// that no point pays for checking whether a handle moved. Described to the fitter as the
/// corners' bilinear blend when both side codes are 0 (s across the source width, v up its
/// height, each constant where that size counts as zero).
struct SnapshotMap {
    const quadrix::MapperSnapshot& m;

    // s follows x alone and t follows y alone, and each side's point depends on s only, so
    // for one x the image (1 - t) * side2(s) + t * side3(s), or the corners' blend, is affine
    // in y.
    static constexpr bool kVerticalsStraight = true;

    void operator()(double& x, double& y) const { m.mapExact(x, y); }
    /// The Mapper's batch over in[0] to in[n - 1], into out (which may be in): within its
    /// documented bound of the exact mapping and the same bits on either instruction set.
    /// The fitter maps its samples so, whose images need not be xform's to the bit; they
    /// lie in order along the segment.
    void batch(const quadrix::Point* in, int n, quadrix::Point* out) const {
        QUADRIX_FIT_BATCH(m, in, static_cast<std::size_t>(n), out, quadrix::PointOrder::AlongPath);
    }
    /// The larger side of the source rectangle: the size the mapping's input lies in.
    double sourceSize() const {
        const double aw = std::fabs(m.width);
        const double ah = std::fabs(m.height);
        return aw > ah ? aw : ah;
    }
    /// Whether the corners and the curved sides' tables are all finite numbers.
    bool finiteHandles() const {
        bool all = true;
        for (const RCoord<double>& c : m.corners) {
            all = all && std::isfinite(c.xval()) && std::isfinite(c.yval());
        }
        for (const quadrix::MapperSide* side : {&m.side2, &m.side3}) {
            for (const double k : side->knots) {
                all = all && std::isfinite(k);
            }
            for (const RBezier& b : side->segments) {
                for (int i = 0; i < 4; ++i) {
                    all = all && std::isfinite(b[i].xval()) && std::isfinite(b[i].yval());
                }
            }
        }
        return all;
    }
    const std::vector<double>& kinks() const { return m.kinks; }
    bool bilinear(Bilinear& f) const {
        if (!m.bilinear) {
            return false;
        }
        describeBilinear(m.corners, m.originX, m.originY, m.width, m.height, !m.widthZero,
                         !m.heightZero, f);
        return true;
    }
};

}  // namespace QUADRIX_FIT_NAMESPACE
