// SPDX-License-Identifier: MIT
// Internal: the envelope's forward mapping through a snapshot of it, as the outline fitter's
// point map. Not installed.
#pragma once

#include <cmath>

#include "deform/RBezierMap.h"
#include "quadrix/RMapperSnapshot.h"

namespace QUADRIX_FIT_NAMESPACE {

/// RQuadrix::xform bit for bit, read from a snapshot: the sides' tables are taken once, so
/// that no point pays for checking whether a handle moved. Described to the fitter as the
/// corners' bilinear blend when both side codes are 0 (s across the source width, v up its
/// height, each constant where that size counts as zero).
struct SnapshotMap {
    const quadrix::MapperSnapshot& m;

    void operator()(double& x, double& y) const { m.mapExact(x, y); }
    void operator()(double* x, double* y, int n) const { m.mapExact(x, y, n); }
    /// The larger side of the source rectangle: the size the mapping's input lies in.
    double sourceSize() const {
        const double aw = std::fabs(m.width);
        const double ah = std::fabs(m.height);
        return aw > ah ? aw : ah;
    }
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
