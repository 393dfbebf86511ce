// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/RApi.h"
#include "geometry/RBoxPoint.h"
#include "sides/RBaseXForm.h"

struct RArcCache;

/**
 * Circular-arc side (type code 3): the circle through the start handle S, the owned middle
 * handle H and the end handle E, parameterised by the chord. The point for t is the chord
 * point at fraction t pushed perpendicular to the chord onto the circle. While the three
 * handles count as collinear (as when the side is new) the side is the straight chord.
 *
 * The circle is kept between calls and found again only when one of the three handles has
 * changed (their bit patterns are compared on every call, so moves made through references
 * to the handles are always seen); the results are those of finding it on every call.
 */
class QUADRIX_API RCirXForm : public RBaseXForm {
public:
    /// A straight side: the middle handle sits at the middle of the chord.
    RCirXForm(RBoxPoint& start, RBoxPoint& end);
    /// Shares other's start and end handles; copies the middle handle and results.
    RCirXForm(const RCirXForm& other);
    RCirXForm& operator=(const RCirXForm& other);
    ~RCirXForm() override;

    /// The middle handle itself, for reading and moving.
    RBoxPoint& middle() { return middle_; }

    /**
     * Point of the side for t. Collinear handles give the chord point; a half circle bulges
     * to the ortho(1) side of S - Z; a middle handle beyond the centre gives the opposite
     * cap, which does not meet S and E. Non-finite handles give the chord formula's value.
     */
    RBoxPoint& eval(double t) override;
    /// Chord fraction of p's perpendicular foot (an arc), or the straight side's rule (no
    /// centre). A chord of zero length gives 0.
    double& evalinv(const RBoxPoint& p) override;
    /// Moves the middle handle, then the start and end handles; returns 0.
    int moverel(double dx, double dy) override;
    /// The middle handle when it is hit, else null; index is never written.
    RBoxPoint* hit(double x, double y, int& index, double tol) override;
    /// Scales the result point and the middle handle.
    void scaleData(double sx, double sy) override;

private:
    friend class RQuadrix;
    friend struct RQuadrixInternals;
    friend struct RQuadrixKernels;

    /// The point for t, also handed back in x and y, after making the kept circle current.
    /// Defined in the internal sides/RArcCache.h, for the envelope's mappings.
    inline void evalKept(double t, double& x, double& y);
    /// Makes the kept circle current (finds it again if a handle has changed).
    inline void keepCurrent();
    /// evalKept for a caller that has made the circle current with keepCurrent and changed no
    /// handle since (the inverse search, whose evaluations all come from one call).
    inline void evalCurrent(double t, double& x, double& y);

    RBoxPoint middle_;
    RBoxPoint result_;
    double inverse_;
    // The kept circle and the handle bits it was found for: an internal type, so that its
    // layout is no part of this class's.
    RArcCache* cache_;
};
