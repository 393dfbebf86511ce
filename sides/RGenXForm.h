// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/RApi.h"
#include "geometry/RBezier.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RList.h"
#include "sides/RBaseXForm.h"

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
    /// Sizes the kept tables for at least n middle handles (allocates; never during eval).
    void growTables(unsigned n);
    /// Forgets every kept table, for n middle handles (the tables hold them) and the current
    /// end handles.
    void resetTables(unsigned n);
    /// eval from scratch, for a list longer than the kept tables hold.
    RBoxPoint& evalAfresh(double t);
    /// The knot of middle handle i (list order), from the kept table when the handle still
    /// has the kept bits, else computed and kept.
    inline double keepHandle(unsigned i, const RBoxPoint& h);
    /// Points the node table at the list's nodes as they are linked now.
    void keepNodes(unsigned n);
    /// The segment holding t from the kept knots, when the handles it depends on (the
    /// first min(j + 2, n) of them) are all known and hold their kept bits; -1 when not.
    /// n + 1 when no interval holds t.
    long keptSegment(double t, unsigned n) const;

    RList<RBoxPoint>* list_;
    RBoxPoint result_;
    RList<RBoxPoint> middle_;
    double inverse_;

    // The kept tables, valid for the end handles' bit patterns in keptEnds_ (S.x, S.y, E.x,
    // E.y) and a list of keptCount_ handles. Entry i + 1 of the point and knot tables is
    // middle handle i, read and checked only as far as evaluations have walked the list
    // (keptKnown_ handles). A segment is current when its stamp equals keptStamp_, which
    // moves on whenever a kept point changes.
    struct KeptSegment {
        RBezier curve;
        std::uint64_t stamp;
    };
    std::uint64_t keptEnds_[4];
    unsigned keptCount_;
    unsigned keptKnown_;
    std::uint64_t keptStamp_;
    double chordLength_;
    double unitX_, unitY_;
    std::vector<RCoord<double>> keptPoints_;
    std::vector<double> keptKnots_;
    std::vector<KeptSegment> keptSegments_;

    // Node i and its element (middle handle i) as linked at list version keptVersion_, so
    // that eval reads the handles without walking the list's cursor.
    std::uint64_t keptVersion_;
    std::vector<const RListNode<RBoxPoint>*> keptNodes_;
    std::vector<const RBoxPoint*> keptHandles_;
};
