// SPDX-License-Identifier: MIT
// Whether an envelope maps the unit square one to one: finite handles, an area, a Jacobian
// determinant of one sign, and an outline that does not cross itself.
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/RBoxPoint.h"
#include "geometry/RList.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixKernels.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

namespace {

// Samples along s: an arc side bends smoothly and gets a fixed count; a general side gets a
// count per cubic segment, as its bends are made segment by segment. The cap keeps a side
// of thousands of middle handles cheap (it is then checked more coarsely).
constexpr int kArcSamples = 16;
constexpr int kSamplesPerSegment = 4;
constexpr int kMaxSamples = 512;
// A determinant, or an area, below this share of the envelope's size squared counts as
// zero: the rounding of the sides' derivatives is far below it, a real fold far above.
constexpr double kZeroShare = 1e-12;
// A straight side shorter than this share of the envelope's size has collapsed to a point.
constexpr double kShortShare = 1e-12;
// The outline: both curved sides' polylines plus the two straight sides.
constexpr int kMaxEdges = 2 * kMaxSamples + 2;
// Where an arc side's chord is a diameter, its slope is unbounded at both ends (the
// derivative there keeps only the chord's direction), and a fold can lie in a band next to
// an end whose width falls with the square of the side's slope there. The determinant is also
// taken this close to each end of an arc side, where the slope is about 2^20 times the
// chord's: only a fold narrower than this is missed.
constexpr double kArcEndInset = 0x1p-40;

struct Pt {
    double x;
    double y;
};

bool finite(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

int samplesFor(int code, int handles) {
    if (sideKind(code) == RSideKind::Arc) {
        return kArcSamples;
    }
    if (sideKind(code) == RSideKind::General) {
        const long n = (static_cast<long>(handles) + 1) * kSamplesPerSegment;
        return n > kMaxSamples ? kMaxSamples : static_cast<int>(n);
    }
    return 1;
}

double orient(Pt a, Pt b, Pt c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Whether the open segments a-b and c-d cross at one point inside both: touching at an end,
// or running along each other, does not count.
bool cross(Pt a, Pt b, Pt c, Pt d) {
    const double o1 = orient(a, b, c);
    const double o2 = orient(a, b, d);
    const double o3 = orient(c, d, a);
    const double o4 = orient(c, d, b);
    return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

struct Edge {
    double xmin;
    double xmax;
    double ymin;
    double ymax;
    Pt a;
    Pt b;
    int chain;  // 0 and 1 the straight sides, 2 and 3 the curved sides' polylines
    int index;  // position along its chain
    double s;   // s at the edge's start
};

struct Key {
    double x;
    int index;
};

// Insertion sort: linear on a run that is nearly in order, quadratic only on a side that
// doubles back and forth (bounded by the sample cap). NaN keys end up wherever the
// comparisons leave them; their edges overlap nothing.
void insertionSort(Key* first, Key* last) {
    for (Key* i = first + 1; i < last; ++i) {
        const Key k = *i;
        Key* j = i;
        while (j > first && (j - 1)->x > k.x) {
            *j = *(j - 1);
            --j;
        }
        *j = k;
    }
}

// Edges that share an end point by construction: neighbours on one chain, and a straight
// side against the first or last edge of a curved side.
bool adjacent(const Edge& e, const Edge& f, int last) {
    if (e.chain == f.chain) {
        return e.index - f.index <= 1 && f.index - e.index <= 1;
    }
    if ((e.chain < 2) == (f.chain < 2)) {
        return false;  // side 0 against side 1, or side 2 against side 3
    }
    const Edge& straight = e.chain < 2 ? e : f;
    const Edge& curved = e.chain < 2 ? f : e;
    return straight.chain == 0 ? curved.index == 0 : curved.index == last;
}

}  // namespace

unsigned RQuadrix::checkValidity(double& sOut, double& tOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Every handle the mapping reads: the corners and the curved sides' middle handles.
    bool allFinite = true;
    for (int i = 0; i < 4; ++i) {
        allFinite = allFinite && finite(handles_[i].xval(), handles_[i].yval());
    }
    int handles3 = 0;
    int handles2 = 0;
    for (int k = 0; k < 2 && allFinite; ++k) {
        const int code = k == 0 ? code3_ : code2_;
        RBaseXForm* side = k == 0 ? side3_ : side2_;
        if (sideKind(code) == RSideKind::Arc) {
            const RBoxPoint& m = static_cast<RCirXForm*>(side)->middle();
            allFinite = finite(m.xval(), m.yval());
        } else if (sideKind(code) == RSideKind::General) {
            RList<RBoxPoint>& list = static_cast<RGenXForm*>(side)->middle();
            const unsigned n = list.length();
            for (unsigned i = 0; i < n && allFinite; ++i) {
                allFinite = finite(list[i].xval(), list[i].yval());
            }
            (k == 0 ? handles3 : handles2) = static_cast<int>(n);
        }
    }
    if (!allFinite) {
        sOut = nan;
        tOut = nan;
        return kInvalidNonFinite;
    }

    unsigned flags = 0;
    double firstS = nan;
    double firstT = nan;
    auto report = [&](unsigned flag, double s, double t) {
        if (flags == 0) {
            firstS = s;
            firstT = t;
        }
        flags |= flag;
    };

    const double size = RQuadrixKernels::envelopeSize(*this);
    const double zero = kZeroShare * size * size;
    const RBoxPoint* c = handles_;
    // Side 0 from corner 0 to corner 2, side 1 from corner 1 to corner 3.
    if (!(size > 0.0) ||
        std::fabs(c[0].xval() - c[2].xval()) + std::fabs(c[0].yval() - c[2].yval()) <=
            kShortShare * size) {
        report(kInvalidCollapsed, 0.0, 0.5);
    } else if (std::fabs(c[1].xval() - c[3].xval()) + std::fabs(c[1].yval() - c[3].yval()) <=
               kShortShare * size) {
        report(kInvalidCollapsed, 1.0, 0.5);
    }
    if (!(size > 0.0)) {
        sOut = firstS;
        tOut = firstT;
        return flags;
    }

    const int n = std::max(samplesFor(code3_, handles3), samplesFor(code2_, handles2));
    // The determinant of the Jacobian at (s, t) is (1 - t) * d0(s) + t * d1(s) with
    // d0 = side2'(s) x (side3(s) - side2(s)) and d1 = side3'(s) x (side3(s) - side2(s)):
    // linear in t, so its sign over a whole cross-line follows from the two ends.
    RQuadrixKernels::keepSidesCurrent(*this);
    Pt bottom[kMaxSamples + 1];  // side 2
    Pt top[kMaxSamples + 1];     // side 3
    double d0[kMaxSamples + 1];
    double d1[kMaxSamples + 1];
    double area = 0.0;
    double largest = 0.0;
    // The two determinants at s, d0 (t = 0) and d1 (t = 1), and the sides' points there.
    auto determinantsAt = [&](double s, double& e0, double& e1, Pt& b, Pt& a) {
        double ax, ay, adx, ady, bx, by, bdx, bdy;
        RQuadrixKernels::evalSideD<false>(*this, false, s, bx, by, bdx, bdy);
        RQuadrixKernels::evalSideD<false>(*this, true, s, ax, ay, adx, ady);
        const double ex = ax - bx;
        const double ey = ay - by;
        e0 = bdx * ey - bdy * ex;
        e1 = adx * ey - ady * ex;
        b = {bx, by};
        a = {ax, ay};
    };
    auto determinants = [&](double s, double& e0, double& e1) {
        Pt b;
        Pt a;
        determinantsAt(s, e0, e1, b, a);
    };
    for (int k = 0; k <= n; ++k) {
        const double s = static_cast<double>(k) / n;
        determinantsAt(s, d0[k], d1[k], bottom[k], top[k]);
        area += d0[k] + d1[k];
        const double m = std::fabs(d0[k]) > std::fabs(d1[k]) ? std::fabs(d0[k]) : std::fabs(d1[k]);
        largest = m > largest ? m : largest;
    }
    if (!(largest > zero)) {
        report(kInvalidCollapsed, 0.5, 0.5);
    } else {
        // The orientation is the area's; a fold turns part of the square the other way
        // (a bow tie's halves may cancel in the area: then the first sample's way).
        double sign = area;
        if (!(std::fabs(area) > zero)) {
            for (int k = 0; k <= n && !(std::fabs(sign) > zero); ++k) {
                sign = std::fabs(d0[k]) > zero ? d0[k] : d1[k];
            }
        }
        auto wrong = [&](double d) { return sign > 0 ? d < -zero : d > zero; };
        bool folded = false;
        for (int k = 0; k <= n && !folded; ++k) {
            if (wrong(d0[k]) || wrong(d1[k])) {
                report(kInvalidFold, static_cast<double>(k) / n, wrong(d0[k]) ? 0.0 : 1.0);
                folded = true;
            }
        }
        if (!folded && (sideKind(code3_) == RSideKind::Arc || sideKind(code2_) == RSideKind::Arc)) {
            for (const double s : {kArcEndInset, 1.0 - kArcEndInset}) {
                double e0;
                double e1;
                determinants(s, e0, e1);
                if (wrong(e0) || wrong(e1)) {
                    report(kInvalidFold, s, wrong(e0) ? 0.0 : 1.0);
                    break;
                }
            }
        }
    }

    // The outline as edges, swept in order of their smallest x: only edges whose boxes
    // overlap are tested against each other.
    Edge edges[kMaxEdges];
    int count = 0;
    auto add = [&](Pt a, Pt b, int chain, int index, double s) {
        Edge& e = edges[count++];
        e.a = a;
        e.b = b;
        // Plain comparisons: a NaN bound then fails every overlap test, as it should.
        e.xmin = a.x < b.x ? a.x : b.x;
        e.xmax = a.x < b.x ? b.x : a.x;
        e.ymin = a.y < b.y ? a.y : b.y;
        e.ymax = a.y < b.y ? b.y : a.y;
        e.chain = chain;
        e.index = index;
        e.s = s;
    };
    add(bottom[0], top[0], 0, 0, 0.0);
    add(bottom[n], top[n], 1, 0, 1.0);
    for (int k = 0; k < n; ++k) {
        const double s = static_cast<double>(k) / n;
        add(bottom[k], bottom[k + 1], 2, k, s);
        add(top[k], top[k + 1], 3, k, s);
    }
    // Sorted through small keys, not the edges themselves. Along a side the edges come
    // nearly in order already (a side runs along s), so each chain is put in order by
    // insertion, reversed first if it runs towards smaller x, and the chains are merged.
    Key keys[kMaxEdges];
    Key merged[kMaxEdges];
    for (int i = 0; i < count; ++i) {
        keys[i] = {edges[i].xmin, i};
    }
    // Chains 2 and 3 alternate from index 2 on; gather each into its own run.
    int runs[3][2];
    int at = 0;
    merged[at++] = keys[0];
    merged[at++] = keys[1];
    runs[0][0] = 0;
    runs[0][1] = 2;
    for (int chain = 0; chain < 2; ++chain) {
        const int begin = at;
        for (int i = 2 + chain; i < count; i += 2) {
            merged[at++] = keys[i];
        }
        runs[chain + 1][0] = begin;
        runs[chain + 1][1] = at;
    }
    for (auto& run : runs) {
        Key* first = merged + run[0];
        Key* last = merged + run[1];
        if (last - first > 1 && first->x > (last - 1)->x) {
            std::reverse(first, last);
        }
        insertionSort(first, last);
    }
    // Three sorted runs into keys.
    int heads[3] = {runs[0][0], runs[1][0], runs[2][0]};
    for (int out = 0; out < count; ++out) {
        int pick = -1;
        for (int r = 0; r < 3; ++r) {
            if (heads[r] < runs[r][1] && (pick < 0 || merged[heads[r]].x < merged[heads[pick]].x)) {
                pick = r;
            }
        }
        keys[out] = merged[heads[pick]++];
    }
    bool crossed = false;
    double crossS = 0.0;
    double crossT = 0.0;
    for (int i = 0; i < count; ++i) {
        const Edge& e = edges[keys[i].index];
        for (int j = i + 1; j < count && keys[j].x <= e.xmax; ++j) {
            const Edge& f = edges[keys[j].index];
            if (f.ymin > e.ymax || f.ymax < e.ymin || adjacent(e, f, n - 1)) {
                continue;
            }
            if (cross(e.a, e.b, f.a, f.b)) {
                // Reported at the crossing edge of smaller s, on its side.
                const Edge& g = (e.chain >= 2 && (f.chain < 2 || e.s <= f.s)) ? e : f;
                const double s = g.s;
                const double t = g.chain == 3 ? 1.0 : (g.chain == 2 ? 0.0 : 0.5);
                if (!crossed || s < crossS) {
                    crossed = true;
                    crossS = s;
                    crossT = t;
                }
            }
        }
    }
    if (crossed) {
        report(kInvalidSidesCross, crossS, crossT);
    }
    sOut = flags == 0 ? 0.0 : firstS;
    tOut = flags == 0 ? 0.0 : firstT;
    return flags;
}
