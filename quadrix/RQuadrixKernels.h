// SPDX-License-Identifier: MIT
// Internal: how the envelope's operations evaluate its sides (the forward mapping, the
// inverse searches, the validity check and the Mapper's snapshot). Not installed; link the
// object library to use it.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RSideKind.h"
#include "sides/RArcCache.h"
#include "sides/RCirXForm.h"
#include "sides/RGenCache.h"
#include "sides/RGenXForm.h"
#include "sides/RLineXForm.h"
#include "sides/RSideKernel.h"

// The helpers below are called in the inner loops of the mappings; left to its own judgement
// the compiler keeps them as calls.
#define QUADRIX_HOT_INLINE QUADRIX_KERNEL_INLINE

namespace quadrix {
struct MapperSnapshot;
}

/// Static entry points into the envelope's and its sides' kept state (a friend of each), for
/// the library's own operations.
struct RQuadrixKernels {
    /// The corners' bilinear blend at (s, v): ((1 - s) c2 + s c3) (1 - v) + ((1 - s) c0 +
    /// s c1) v, in this operation order (the forward mapping's results depend on it).
    template <class P>
    static QUADRIX_HOT_INLINE void blendCorners(const P* c, double s, double v, double& x,
                                                double& y) {
        const double topX = (1 - s) * c[0].xval() + s * c[1].xval();
        const double bottomX = (1 - s) * c[2].xval() + s * c[3].xval();
        const double topY = (1 - s) * c[0].yval() + s * c[1].yval();
        const double bottomY = (1 - s) * c[2].yval() + s * c[3].yval();
        x = bottomX * (1 - v) + topX * v;
        y = bottomY * (1 - v) + topY * v;
    }

    /// Side 3 (side3 true) or side 2 of q at parameter s, into x and y: the point its eval
    /// gives, without the virtual call. The kind comes from the code that built the side: an
    /// arc side's kept evaluation is inlined (its result point written as eval writes it), a
    /// general side's eval is a direct call, and a straight side's chord point is computed
    /// from its two corners with RLineXForm::eval's operations and stored in its result point.
    ///
    /// With checked false, an arc side's circle is taken as current: only for a caller that
    /// has called keepSidesCurrent and changed no handle since.
    template <bool checked = true>
    static QUADRIX_HOT_INLINE void evalSide(const RQuadrix& q, bool side3, double s, double& x,
                                            double& y) {
        const int code = side3 ? q.code3_ : q.code2_;
        RBaseXForm* side = side3 ? q.side3_ : q.side2_;
        switch (sideKind(code)) {
            case RSideKind::Arc:
                if (checked) {
                    static_cast<RCirXForm*>(side)->evalKept(s, x, y);
                } else {
                    static_cast<RCirXForm*>(side)->evalCurrent(s, x, y);
                }
                break;
            case RSideKind::General:
                static_cast<RGenXForm*>(side)->evalKept(s, x, y);
                break;
            case RSideKind::Straight:
                quadrix_kernel::RLineGeom::of(q.handles_[side3 ? 2 : 0], q.handles_[side3 ? 3 : 1])
                    .at(s, x, y);
                // Every side that is neither arc nor general was built as a straight side.
                storeResult(*static_cast<RLineXForm*>(side), x, y);
                break;
        }
    }

    /// evalSide with the side's derivative by s in dx and dy, in closed form: the chord for
    /// a straight side and for any side outside its curved range, the pushed chord point's
    /// derivative for an arc (0 where the root under it vanishes), and the kept cubic
    /// segment's for a general side (a central difference when its tables are not kept).
    template <bool checked = true>
    static QUADRIX_HOT_INLINE void evalSideD(const RQuadrix& q, bool side3, double s, double& x,
                                             double& y, double& dx, double& dy) {
        const int code = side3 ? q.code3_ : q.code2_;
        RBaseXForm* side = side3 ? q.side3_ : q.side2_;
        switch (sideKind(code)) {
            case RSideKind::Arc: {
                RCirXForm& arc = *static_cast<RCirXForm*>(side);
                if (checked) {
                    arc.keepCurrent();
                }
                arc.cache_->circle.atD(s, x, y, dx, dy);
                arc.result_.xval() = x;
                arc.result_.yval() = y;
                break;
            }
            case RSideKind::General: {
                RGenXForm& general = *static_cast<RGenXForm*>(side);
                // Inside [0, 1] the kept tables give the point and its derivative from one
                // search; elsewhere, or where they decline, the two are found apart.
                if (s >= 0.0 && s <= 1.0 && general.evalInside(s, x, y, &dx, &dy)) {
                    break;
                }
                general.evalKept(s, x, y);
                generalDerivative(general, s, dx, dy);
                break;
            }
            case RSideKind::Straight:
                quadrix_kernel::RLineGeom::of(q.handles_[side3 ? 2 : 0], q.handles_[side3 ? 3 : 1])
                    .atD(s, x, y, dx, dy);
                storeResult(*static_cast<RLineXForm*>(side), x, y);
                break;
        }
    }

    /// Writes a straight side's result point, as its eval would.
    static QUADRIX_HOT_INLINE void storeResult(RLineXForm& line, double x, double y) {
        line.result_.xval() = x;
        line.result_.yval() = y;
    }

    /// Side 3's or side 2's kept circle as an RArcKernel in k, when it is an arc side pushing
    /// points onto its circle; false for every other side (and for a collapsed or straight
    /// arc side). The caller has called keepSidesCurrent and changed no handle since, so the
    /// kept circle is the current one.
    static bool keptArcKernel(const RQuadrix& q, bool side3, quadrix_kernel::RArcKernel& k) {
        const int code = side3 ? q.code3_ : q.code2_;
        if (sideKind(code) != RSideKind::Arc) {
            return false;
        }
        const RCirXForm& arc = *static_cast<const RCirXForm*>(side3 ? q.side3_ : q.side2_);
        k = arc.cache_->kernel;
        return arc.cache_->hasKernel;
    }

    /// Side 3's or side 2's circle (made current), when it is an arc side; else null.
    static const quadrix_kernel::RArcGeom* arcCircle(const RQuadrix& q, bool side3) {
        const int code = side3 ? q.code3_ : q.code2_;
        if (sideKind(code) != RSideKind::Arc) {
            return nullptr;
        }
        RCirXForm& arc = *static_cast<RCirXForm*>(side3 ? q.side3_ : q.side2_);
        arc.keepCurrent();
        return &arc.cache_->circle;
    }

    /// Whether the kept circles of both sides, arc sides both, are current.
    static bool arcsCurrent(const RQuadrix& q) {
        const RCirXForm& a = *static_cast<const RCirXForm*>(q.side2_);
        const RCirXForm& b = *static_cast<const RCirXForm*>(q.side3_);
        return a.cache_->current(*a.start_, a.middle_, *a.end_) &&
               b.cache_->current(*b.start_, b.middle_, *b.end_);
    }

    /// A general side's derivative by t, for a t it has just been evaluated at.
    static void generalDerivative(RGenXForm& side, double t, double& dx, double& dy);

    /// The larger extent of the corners' bounding box (NaN for a non-finite corner).
    static double envelopeSize(const RQuadrix& q);

    /// Fills a Mapper's snapshot from q's corners, source rectangle and sides (allocates the
    /// general sides' tables). Reads the side caches without changing them.
    static void takeSnapshot(const RQuadrix& q, quadrix::MapperSnapshot& out);
    /// Every value takeSnapshot reads from q, in order, into key (its contents replaced): two
    /// envelopes whose keys agree bit for bit give the same snapshot.
    static void snapshotKey(const RQuadrix& q, std::vector<double>& key);

    /// Makes the kept circles of q's arc sides current, for evalSide<false>.
    static void keepSidesCurrent(const RQuadrix& q) {
        if (sideKind(q.code3_) == RSideKind::Arc) {
            static_cast<RCirXForm*>(q.side3_)->keepCurrent();
        }
        if (sideKind(q.code2_) == RSideKind::Arc) {
            static_cast<RCirXForm*>(q.side2_)->keepCurrent();
        }
    }

    /// The forward mapping's branch through the curved side objects (RQuadrix::xform takes
    /// the corners-only cases itself): the image of a point with parameter s and source y py
    /// written to x and y.
    static void mapThroughSides(RQuadrix& q, double s, double py, double& x, double& y);
};
