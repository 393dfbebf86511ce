// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/RApi.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RList.h"
#include "sides/RBaseXForm.h"

struct RGenCache;

/**
 * General curved side (type code 4): a chain of cubic Bezier segments through the start
 * handle, the owned middle handles (list order, index 0 next to the start) and the end
 * handle, its segment chosen by where the middle handles lie along the chord.
 *
 * Any number of middle handles works, from none to tens of thousands; every eval is O(n)
 * and allocates nothing. The list may be edited through middle(); every operation reads its
 * current length. There is no assignment (the side holds a pointer to its own list).
 *
 * eval keeps the point table, the knots and the segments it has built, and on every call
 * compares the handles it needs (the end handles, the list length and the middle handles up
 * to the chosen segment's far neighbour, bit for bit) with the kept ones, rebuilding what
 * changed: results are those of building everything afresh, whatever was edited through
 * middle() or the end handles in between. The tables are sized for the list at construction;
 * a list the host lengthens past that is evaluated from scratch, so that eval never
 * allocates.
 */
class QUADRIX_API RGenXForm : public RBaseXForm {
public:
    /// n middle handles evenly along the chord; n <= 0 gives none.
    RGenXForm(RBoxPoint& start, RBoxPoint& end, int n);
    /// Shares other's start and end handles; the middle handles are copied into a list of
    /// the copy's own.
    RGenXForm(const RGenXForm& other);
    RGenXForm& operator=(const RGenXForm&) = delete;
    ~RGenXForm() override;

    /// The side's list of middle handles, for reading, moving, adding and removing.
    RList<RBoxPoint>& middle() { return *list_; }
    /// The number of middle handles in the list.
    int getMidPointNum() const { return static_cast<int>(list_->length()); }

    /**
     * Point of the side for t. t < 0 or t > 1 give the extended straight chord. A t for
     * which no knot interval matches gives (0, 0): a NaN t, or a t that only intervals
     * bounded by a NaN knot would hold (a middle handle with a NaN coordinate, or an
     * infinite one whose foot on the chord works out as 0 * inf). An infinite knot is an ordinary
     * bound; a segment that ends at an infinite handle gives NaN points. eval(1) lies slightly
     * short of the end handle, since the last knot is 1.01.
     */
    RBoxPoint& eval(double t) override;
    /// Returns the inverse result (0.0, never computed): the general side has no inverse.
    double& evalinv(const RBoxPoint& p) override;
    /// Moves every middle handle, then the start and end handles; returns 0.
    int moverel(double dx, double dy) override;
    /// The first middle handle in list order that is hit, its list index stored in index;
    /// null (index untouched) when none is.
    RBoxPoint* hit(double x, double y, int& index, double tol) override;
    /// Scales the result point and every middle handle.
    void scaleData(double sx, double sy) override;

private:
    friend struct RQuadrixInternals;
    friend struct RQuadrixKernels;
    friend class RQuadrix;

    // The evaluations below are defined in the internal sides/RGenCache.h (the inline ones,
    // for the envelope's mappings) and in RGenXForm.cpp.

    /// eval, its point also handed back in x and y.
    inline void evalKept(double t, double& x, double& y);
    /// eval's result for the common case, read from the kept tables alone: t outside [0, 1],
    /// or the list's structure, length and end handles as kept, every handle known, the
    /// handles up to the chosen segment's far neighbour holding their kept bits and that
    /// segment built. Writes the result point, x and y and places the cursor as eval does;
    /// false, changing nothing, for every other case (a NaN t among them).
    inline bool evalFast(double t, double& x, double& y);
    /// evalFast for a t in [0, 1] (so not NaN). Any other t is undefined behaviour. With dx
    /// and dy given, also the chosen segment's derivative by t there, found by the same
    /// search (what RQuadrixKernels::generalDerivative gives after it).
    inline bool evalInside(double t, double& x, double& y, double* dx = nullptr,
                           double* dy = nullptr);
    /// eval when evalFast declines: checks everything, rebuilding what changed.
    RBoxPoint& evalChanged(double t);
    /// evalChanged's work, before the list is marked ready for evalFast.
    RBoxPoint& evalRebuild(double t);
    /// Sizes and fills the kept tables for the list as it is (allocates; construction only).
    void startTables();
    /// Sizes the kept tables for at least n middle handles (allocates; never during eval).
    void growTables(unsigned n);
    /// Forgets every kept table, for n middle handles and the current end handles.
    void resetTables(unsigned n);
    /// eval from scratch, for a list longer than the kept tables hold.
    RBoxPoint& evalAfresh(double t);
    /// The knot of middle handle i (list order), from the kept table when the handle still
    /// has the kept bits, else computed and kept.
    inline double keepHandle(unsigned i, const RBoxPoint& h);
    /// Points the point table at the list's handles as they are linked now, and each segment
    /// at the node the cursor is left on.
    void keepNodes(unsigned n);
    /// The segment holding t from the kept knots, when the handles it depends on are all
    /// known and hold their kept bits; -1 when not. n + 1 when no interval holds t.
    long keptSegment(double t, unsigned n) const;

    RList<RBoxPoint>* list_;
    RBoxPoint result_;
    RList<RBoxPoint> middle_;
    double inverse_;
    // The kept point table, knots and segments: an internal type, so that its layout is no
    // part of this class's.
    RGenCache* cache_;
};
