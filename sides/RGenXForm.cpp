// SPDX-License-Identifier: MIT
#include "sides/RGenXForm.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "geometry/RBezier.h"
#include "geometry/RCoord.h"
#include "geometry/RGeomUtil.h"
#include "geometry/RTolerances.h"
#include "geometry/RVector.h"
#include "sides/RGenCache.h"
#include "sides/RSideKernel.h"

namespace {

using quadrix_kernel::generalSegment;
using quadrix_kernel::kLastKnot;
using quadrix_kernel::RGenChord;
using quadrix_kernel::segmentDivisor;

std::uint64_t bitPattern(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

}  // namespace

RGenXForm::RGenXForm(RBoxPoint& start, RBoxPoint& end, int n)
    : RBaseXForm(start, end)
    , list_(&middle_)
    , result_()
    , middle_()
    , inverse_(0.0)
    , cache_(new RGenCache) {
    type_ = 4;
    // n + 1 in double: the int sum overflows for n = INT_MAX. For n = -1 there is nothing to
    // place, and the step stays 1.0 rather than dividing by zero.
    const double parts = static_cast<double>(n) + 1.0;
    const double step = parts != 0.0 ? 1.0 / parts : 1.0;
    const double dx = end.xval() - start.xval();
    const double dy = end.yval() - start.yval();
    for (long long k = 1; k <= n; ++k) {
        const double kd = static_cast<double>(k);
        list_->add(RBoxPoint(((kd * dx) * step) + start.xval(), ((kd * dy) * step) + start.yval()));
    }
    startTables();
}

// The copy's list access must point at the copy's own list, never at the source's. The kept
// tables are not copied: the copy starts afresh on its own list.
RGenXForm::RGenXForm(const RGenXForm& other)
    : RBaseXForm(other)
    , list_(&middle_)
    , result_(other.result_)
    , middle_(other.middle_)
    , inverse_(other.inverse_)
    , cache_(new RGenCache) {
    startTables();
}

RGenXForm::~RGenXForm() {
    delete cache_;
}

// Sized now: no evaluation allocates, and a list the host lengthens past this size is
// evaluated from scratch.
void RGenXForm::startTables() {
    const unsigned n = list_->length();
    growTables(n);
    resetTables(n);
    keepNodes(n);
}

void RGenXForm::growTables(unsigned n) {
    // Points: the start handle, the middle handles, the end handle, and three copies of
    // the end handle closing the search (see resetTables). Segments: one per interval and
    // two past them, which are never built.
    const std::size_t count = n;
    if (cache_->keptNodes_.size() < count || cache_->keptPoints_.empty()) {
        cache_->keptPoints_.resize(count + 5, RGenCache::KeptPoint{0.0, 0.0, 0.0, nullptr});
        cache_->keptSegments_.resize(count + 3,
                                     RGenCache::KeptSegment{RBezier(), 1.0, 0, nullptr, 0});
        cache_->keptNodes_.resize(count);
    }
}

void RGenXForm::keepNodes(unsigned n) {
    const RListNode<RBoxPoint>* node = list_->headNode();
    for (unsigned i = 0; i < n; ++i) {
        cache_->keptNodes_[i] = node;
        cache_->keptPoints_[i + 1].live = node->element;
        node = node->next;
    }
    // A middle handle ending the segment leaves the cursor on the far neighbour (or the last
    // handle); the last segment, ending at the end handle, leaves it at the head.
    for (unsigned j = 0; j <= n; ++j) {
        const unsigned next = j + 1;
        const unsigned c = next < n ? next : j < n ? n - 1 : 0;
        cache_->keptSegments_[j].cursor = n != 0 ? cache_->keptNodes_[c] : nullptr;
        cache_->keptSegments_[j].cursorIndex = c;
    }
    cache_->keptVersion_ = list_->version();
}

void RGenXForm::resetTables(unsigned n) {
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;
    cache_->keptEnds_[0] = bitPattern(s.xval());
    cache_->keptEnds_[1] = bitPattern(s.yval());
    cache_->keptEnds_[2] = bitPattern(e.xval());
    cache_->keptEnds_[3] = bitPattern(e.yval());
    cache_->keptCount_ = n;
    cache_->keptKnown_ = 0;
    // Segments of earlier tables carry older stamps, so none of them counts as built.
    ++cache_->keptStamp_;

    const RGenChord chord = RGenChord::of(s, e);
    cache_->chordLength_ = chord.length;
    cache_->unitX_ = chord.ux;
    cache_->unitY_ = chord.uy;

    cache_->keptStart_ = s;
    cache_->keptEnd_ = e;
    cache_->keptPoints_[0] = RGenCache::KeptPoint{s.xval(), s.yval(), 0.0, &cache_->keptStart_};
    cache_->keptPoints_[n + 1] =
        RGenCache::KeptPoint{e.xval(), e.yval(), kLastKnot, &cache_->keptEnd_};
    // The end handle again: the last segment's far neighbour, then the interval
    // [-inf, inf) that closes evalInside's search for every t in [0, 1] (interval n + 1
    // holds none: it starts at the last knot), and that interval's far neighbour. Segment
    // n + 2 is never built, so its stamp never matches.
    cache_->keptPoints_[n + 2] =
        RGenCache::KeptPoint{e.xval(), e.yval(), -HUGE_VAL, &cache_->keptEnd_};
    cache_->keptPoints_[n + 3] =
        RGenCache::KeptPoint{e.xval(), e.yval(), HUGE_VAL, &cache_->keptEnd_};
    cache_->keptPoints_[n + 4] = cache_->keptPoints_[n + 3];
}

inline double RGenXForm::keepHandle(unsigned i, const RBoxPoint& h) {
    RGenCache::KeptPoint& kept = cache_->keptPoints_[i + 1];
    if (i < cache_->keptKnown_) {
        if (bitPattern(h.xval()) == bitPattern(kept.x) &&
            bitPattern(h.yval()) == bitPattern(kept.y)) {
            return kept.knot;
        }
        // A handle moved: every segment built from the old point is stale.
        ++cache_->keptStamp_;
    } else {
        cache_->keptKnown_ = i + 1;
    }
    kept.x = h.xval();
    kept.y = h.yval();
    const double knot =
        RGenChord{cache_->chordLength_, cache_->unitX_, cache_->unitY_}.knot(*start_, h);
    kept.knot = knot;
    return knot;
}

// One pass, like the search itself: the only branch that depends on t is the one leaving
// the loop, and the handles are compared without branching on the result.
inline long RGenXForm::keptSegment(double t, unsigned n) const {
    const RGenCache::KeptPoint* p = cache_->keptPoints_.data();
    const unsigned known = cache_->keptKnown_;
    std::uint64_t diff = 0;
    unsigned j = 0;
    // Intervals below known end at a known handle's knot; interval n ends at the last knot.
    for (; j < known; ++j) {
        diff |= RGenCache::movedBits(*p[j + 1].live, p[j + 1]);
        if (p[j].knot <= t && t < p[j + 1].knot) {
            break;
        }
    }
    long found = static_cast<long>(j);
    if (j == known) {
        if (known < n) {
            return -1;
        }
        if (!(p[n].knot <= t && t < p[n + 1].knot)) {
            found = static_cast<long>(n) + 1;
        }
    } else if (j + 1 < n) {
        // The far neighbour shapes the segment's end tangent.
        if (j + 1 >= known) {
            return -1;
        }
        diff |= RGenCache::movedBits(*p[j + 2].live, p[j + 2]);
    }
    return diff == 0 ? found : -1;
}

// A record may ask for 32,767 middle handles and a host may add any number, so eval never
// indexes a fixed table sized in advance: the kept tables follow the list's length.
//
// The first knot interval holding t wins, so only the handles up to the chosen segment's
// far neighbour are read, in list order, each compared with the kept one; the result
// depends on nothing else (the end handles and the list length are checked first), so a
// kept knot or segment is used only when everything it was built from is unchanged. The
// handles are read through the kept node table, not the list's cursor; afterwards the
// cursor is put where reading them in turn with operator() leaves it: on the far
// neighbour (or the last handle) when a middle handle ends the chosen segment, else at
// the head, as a walk with first() and next() over the whole list leaves it. The usual
// case, nothing changed that the chosen segment depends on, is evalFast's (inline, so that
// the envelope's mappings share it); the rest is evalChanged's.
RBoxPoint& RGenXForm::eval(double t) {
    double x;
    double y;
    if (evalFast(t, x, y)) {
        return result_;
    }
    return evalChanged(t);
}

RBoxPoint& RGenXForm::evalChanged(double t) {
    RBoxPoint& r = evalRebuild(t);
    const RList<RBoxPoint>& handles = *list_;
    cache_->readyVersion_ = cache_->keptKnown_ == cache_->keptCount_ &&
                                    cache_->keptCount_ == handles.length() &&
                                    cache_->keptVersion_ == handles.version()
                                ? cache_->keptVersion_
                                : RGenCache::kNotReady;
    return r;
}

RBoxPoint& RGenXForm::evalRebuild(double t) {
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;

    if (t < 0.0 || t > 1.0) {
        quadrix_kernel::RLineGeom::of(s, e).at(t, result_.xval(), result_.yval());
        return result_;
    }

    RList<RBoxPoint>& handles = *list_;
    const unsigned n = handles.length();
    // One test for the usual case, nothing changed but handle values: the list's length and
    // links, and the end handles' bits. A list longer than the tables never matches the
    // kept count.
    const std::uint64_t changed = (static_cast<std::uint64_t>(n ^ cache_->keptCount_) |
                                   (handles.version() ^ cache_->keptVersion_)) |
                                  ((bitPattern(s.xval()) ^ cache_->keptEnds_[0]) |
                                   (bitPattern(s.yval()) ^ cache_->keptEnds_[1])) |
                                  ((bitPattern(e.xval()) ^ cache_->keptEnds_[2]) |
                                   (bitPattern(e.yval()) ^ cache_->keptEnds_[3]));
    if (changed != 0) {
        if (static_cast<std::size_t>(n) > cache_->keptNodes_.size()) {
            return evalAfresh(t);
        }
        if (n != cache_->keptCount_ || bitPattern(s.xval()) != cache_->keptEnds_[0] ||
            bitPattern(s.yval()) != cache_->keptEnds_[1] ||
            bitPattern(e.xval()) != cache_->keptEnds_[2] ||
            bitPattern(e.yval()) != cache_->keptEnds_[3]) {
            resetTables(n);
        }
        if (handles.version() != cache_->keptVersion_) {
            keepNodes(n);
        }
    }

    // The chosen segment: from the kept knots when every handle it depends on is unchanged,
    // else by reading the handles in turn, rebuilding the knots of those that moved.
    long found = keptSegment(t, n);
    if (found < 0) {
        double knotA = 0.0;
        found = static_cast<long>(n) + 1;
        for (unsigned i = 0; i < n; ++i) {
            const double knot = keepHandle(i, *cache_->keptPoints_[i + 1].live);
            if (knotA <= t && t < knot) {
                found = i;
                if (i + 1 < n) {
                    keepHandle(i + 1, *cache_->keptPoints_[i + 2].live);  // the far neighbour
                }
                break;
            }
            knotA = knot;
        }
        if (found > static_cast<long>(n) && knotA <= t && t < kLastKnot) {
            found = n;
        }
    }
    if (found > static_cast<long>(n)) {
        // No interval holds t: a NaN t, or a NaN knot (a NaN handle, or an infinite one
        // whose foot works out as 0 * inf) on both sides of every t. Every handle was read,
        // and first() and next() would have left the cursor at the head.
        handles.first();
        result_ = RCoord<double>();
        return result_;
    }
    const unsigned j = static_cast<unsigned>(found);
    RGenCache::KeptSegment& seg = cache_->keptSegments_[j];
    handles.placeCursor(seg.cursor, seg.cursorIndex);

    const RGenCache::KeptPoint* p = cache_->keptPoints_.data();
    const double knotA = p[j].knot;
    const double knotB = p[j + 1].knot;
    if (seg.stamp != cache_->keptStamp_) {
        const RCoord<double> before =
            j > 0 ? RCoord<double>(p[j - 1].x, p[j - 1].y) : RCoord<double>();
        const RCoord<double> after(p[j + 2].x, p[j + 2].y);
        seg.curve =
            generalSegment(j > 0 ? &before : nullptr, RCoord<double>(p[j].x, p[j].y),
                           RCoord<double>(p[j + 1].x, p[j + 1].y), j < n ? &after : nullptr);
        seg.divisor = segmentDivisor(knotB - knotA);
        seg.stamp = cache_->keptStamp_;
    }
    result_ = seg.curve.bValue((t - knotA) / seg.divisor);
    return result_;
}

// eval without the kept tables, for a list that the host has lengthened past them (growing
// them here would allocate). It walks the list once: choosing the segment needs only two
// consecutive knots, and building it needs only the points j - 1 to j + 2. The results, and
// where the walk leaves the list's cursor, are those of the kept path.
RBoxPoint& RGenXForm::evalAfresh(double t) {
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;
    RList<RBoxPoint>& handles = *list_;
    const unsigned n = handles.length();

    const RGenChord chord = RGenChord::of(s, e);

    const RCoord<double>* before = nullptr;
    const RCoord<double>* a = &s;
    double knotA = 0.0;
    handles.first();
    for (unsigned j = 0; j <= n; ++j) {
        const RCoord<double>* b = &e;
        double knotB = kLastKnot;
        if (j < n) {
            b = &handles.curElement();
            knotB = chord.knot(s, *b);
        }
        if (knotA <= t && t < knotB) {
            const RCoord<double>* after = nullptr;
            if (j < n) {
                after = &e;
                if (j + 1 < n) {
                    handles.next();
                    after = &handles.curElement();
                }
            }
            const double local = (t - knotA) / segmentDivisor(knotB - knotA);
            result_ = generalSegment(before, *a, *b, after).bValue(local);
            return result_;
        }
        if (j < n) {
            handles.next();
        }
        before = a;
        a = b;
        knotA = knotB;
    }

    // No interval holds t: a NaN t, or a NaN knot on both sides of every t.
    result_ = RCoord<double>();
    return result_;
}

double& RGenXForm::evalinv(const RBoxPoint&) {
    return inverse_;
}

int RGenXForm::moverel(double dx, double dy) {
    RList<RBoxPoint>& handles = *list_;
    const unsigned n = handles.length();
    handles.first();
    for (unsigned i = 0; i < n; ++i) {
        handles.curElement().move(dx, dy);
        handles.next();
    }
    return RBaseXForm::moverel(dx, dy);
}

RBoxPoint* RGenXForm::hit(double x, double y, int& index, double tol) {
    RList<RBoxPoint>& handles = *list_;
    const unsigned n = handles.length();
    handles.first();
    for (unsigned i = 0; i < n; ++i) {
        RBoxPoint& h = handles.curElement();
        if (h.hit(x, y, tol)) {
            index = static_cast<int>(i);
            return &h;
        }
        handles.next();
    }
    return nullptr;
}

void RGenXForm::scaleData(double sx, double sy) {
    result_.scale(sx, sy);
    RList<RBoxPoint>& handles = *list_;
    const unsigned n = handles.length();
    handles.first();
    for (unsigned i = 0; i < n; ++i) {
        handles.curElement().scale(sx, sy);
        handles.next();
    }
    RBaseXForm::scaleData(sx, sy);
}
