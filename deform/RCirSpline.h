// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/R2DTrans.h"
#include "geometry/RApi.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RList.h"
#include "sides/RBaseXForm.h"

class RQuadrix;

/**
 * A circular arc between two host-owned handles through an owned middle handle (type code 2),
 * kept as undeformed Bezier segments (the arc converted by arcToBezier) and deformed
 * segments (their control points mapped through an envelope by the last deform). deform is
 * a snapshot: later handle or envelope edits change nothing until the next deform.
 */
class QUADRIX_API RCirSpline : public RBaseXForm {
public:
    /// The middle handle starts at the chord's middle moved by -1.0 in y.
    RCirSpline(RBoxPoint& start, RBoxPoint& end);
    RCirSpline(const RCirSpline& other);
    RCirSpline& operator=(const RCirSpline& other);
    ~RCirSpline() override;

    /// Point of the deformed curve for t; each segment takes an equal share 1/n of t. Before
    /// the first deform (no segments) the start handle.
    RBoxPoint& eval(double t) override;
    /// Sets the inverse result to 0 and returns it: the spline has no inverse.
    double& evalinv(const RBoxPoint& p) override;
    /// Moves only the middle handle; returns -1.
    int moverel(double dx, double dy) override;
    /// The middle handle when it is hit, else null; index is not written.
    RBoxPoint* hit(double x, double y, int& index, double tol) override;
    /// Scales the result point, the middle handle and both segment lists.
    void scaleData(double sx, double sy) override;
    /// eval(t) through the virtual table.
    virtual RBoxPoint& quickEval(double t);

    /// The middle handle.
    RBoxPoint& middle() { return middle_; }
    /// Length of the undeformed arc (reconverted first); 0 for coincident handles.
    double approxLength();
    /// Rebuilds both lists: the arc converted afresh, each control point mapped through
    /// quadrix's forward mapping. A null quadrix does nothing.
    void deform(RQuadrix* quadrix);
    /// Extends the seeded box min-max over the undeformed segments' control points.
    void getOriginalMinMax(RCoord<double>& min, RCoord<double>& max);
    /// Extends the seeded box min-max over the deformed segments' control points.
    void getMinMax(RCoord<double>& min, RCoord<double>& max);
    /// Appends the undeformed segments, each control point mapped by trans, to curve.
    void appendBezier(RBezierCurve& curve, const R2DTrans& trans);
    /// Appends the deformed segments, each control point mapped by trans, to curve.
    void appendXBezier(RBezierCurve& curve, const R2DTrans& trans);
    /// Converts the arc once more onto the undeformed list without emptying it, and returns
    /// a copy of the whole list (so each call appends another conversion).
    RList<RBezier> getSegments();

protected:
    /// Extends min-max over every control point of list (not reset first).
    void getBeziersMinMax(RList<RBezier>& list, RCoord<double>& min, RCoord<double>& max);

private:
    RBoxPoint result_;
    double inverse_;
    RBoxPoint middle_;
    RList<RBezier> undeformed_;
    RList<RBezier> deformed_;
};
