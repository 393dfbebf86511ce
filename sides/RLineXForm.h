// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/RBoxPoint.h"
#include "sides/RBaseXForm.h"

/**
 * Internal straight side from the start handle S to the end handle E (type code 1).
 * Not exported: the envelope builds it for its straight sides and as a temporary chord.
 */
class RLineXForm : public RBaseXForm {
public:
    RLineXForm(RBoxPoint& start, RBoxPoint& end);
    ~RLineXForm() override;

    /// ((E.x - S.x) * t + S.x, (E.y - S.y) * t + S.y), operations in that order.
    RBoxPoint& eval(double t) override;
    /// The parameter of p's x along the chord when E.x - S.x is not within 1e-9 of zero,
    /// else of p's y, else 0 (coinciding ends).
    double& evalinv(const RBoxPoint& p) override;
    /// Scales the result point only.
    void scaleData(double sx, double sy) override;

private:
    // The envelope's mappings compute a straight side's point from its corners inline and
    // store it here, as eval would.
    friend struct RQuadrixInternals;
    friend struct RQuadrixKernels;

    RLineXForm(const RLineXForm&) = delete;
    RLineXForm& operator=(const RLineXForm&) = delete;

    RBoxPoint result_;
    double inverse_;
};
