// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/RApi.h"
#include "geometry/RBoxPoint.h"

/**
 * Abstract side curve: runs from a start handle (parameter 0) to an end handle, both owned
 * by someone else (the envelope, or the host for a spline) and held by pointer.
 *
 * Contract of every side: eval and evalinv return references to result members held inside
 * the side, overwritten by the next call on the same side (results of two different sides do
 * not disturb each other). Any parameter is accepted, also far outside 0 to 1. A side is not
 * safe for concurrent calls. The destructor never touches the start and end handles.
 *
 * Type codes (getType): 1 straight, 2 deformable spline, 3 arc, 4 general; 0 only while the
 * base part is being built.
 */
class QUADRIX_API RBaseXForm {
public:
    RBaseXForm(RBoxPoint& start, RBoxPoint& end);
    RBaseXForm(const RBaseXForm& other);
    RBaseXForm& operator=(const RBaseXForm& other);

    /// The start handle (parameter 0).
    RBoxPoint& startPoint() { return *start_; }
    /// The end handle.
    RBoxPoint& endPoint() { return *end_; }

    /// What kind of side object this is (1 straight, 2 spline, 3 arc, 4 general).
    int getType() const { return type_; }

    // The order of these virtual declarations is binary interface: append only.

    /// Sets both handle pointers to null; the handles themselves are not touched.
    virtual ~RBaseXForm();
    /// Point of the side at parameter t; the reference is to this side's result point,
    /// overwritten by its next eval.
    virtual RBoxPoint& eval(double t) = 0;
    /// Parameter at which the side passes p (each kind defines it); the reference is to this
    /// side's inverse result, overwritten by its next evalinv.
    virtual double& evalinv(const RBoxPoint& p) = 0;
    /// Moves the start handle, then the end handle, by (dx, dy); returns 0.
    virtual int moverel(double dx, double dy);
    /// The side's own middle handle that RBoxPoint::hit(x, y, tol) accepts, or null.
    /// The base has none: null, and index is not written.
    virtual RBoxPoint* hit(double x, double y, int& index, double tol);
    /// Scales what the side owns (result point, middle handles), never the start and end
    /// handles. The base owns nothing: does nothing.
    virtual void scaleData(double sx, double sy);

protected:
    int type_;
    RBoxPoint* start_;
    RBoxPoint* end_;
};
