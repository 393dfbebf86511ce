// SPDX-License-Identifier: MIT
// The curved sides keep what they derive from their handles (an arc its circle, a general
// side its knots and segments) and the envelope maps through them. Here every result is set
// against an evaluation from scratch, written out below from the handles alone, bit for bit:
// over random handles, after moves made through references, after edits of a general side's
// list, after copies and after a stream read.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "RPlainGeneralSide.h"
#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "geometry/RGeomUtil.h"
#include "geometry/RList.h"
#include "geometry/RVector.h"
#include "persistence/RStream.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

using quadrix_test::bits;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

bool zero(double v) {
    return std::fabs(v) <= 1e-9;
}

RCoord<double> chordPoint(const RCoord<double>& s, const RCoord<double>& e, double t) {
    return RCoord<double>((e.xval() - s.xval()) * t + s.xval(),
                          (e.yval() - s.yval()) * t + s.yval());
}

double orient(const RCoord<double>& a, const RCoord<double>& b, const RCoord<double>& c) {
    return (b.xval() - a.xval()) * (c.yval() - a.yval()) -
           (b.yval() - a.yval()) * (c.xval() - a.xval());
}

// The arc side from scratch: the circle through S, H and E found for this one call.
RCoord<double> plainArc(const RCoord<double>& s, const RCoord<double>& h, const RCoord<double>& e,
                        double t) {
    RCoord<double> z;
    if (computeCentre(&z, s, h, e) != 0) {
        return chordPoint(s, e, t);
    }
    const double r = z.distance(s);
    const RCoord<double> p1 = chordPoint(s, e, t);
    const RCoord<double> m((s.xval() + e.xval()) * 0.5, (s.yval() + e.yval()) * 0.5);
    const double d = p1.distance(m);
    double k = std::sqrt(std::fabs(r * r - d * d));
    const double s1 = orient(s, z, e);
    const double s2 = orient(s, h, e);
    if ((s2 - s1 > 0 && s1 > 0) || (s2 - s1 < 0 && s1 < 0)) {
        k = -k;
    }
    k = k - m.distance(z);
    RVector<double> v = m - z;
    if (zero(v.length())) {
        v = (s - z).ortho(1);
        if (zero(v.length())) {
            return RCoord<double>();
        }
    }
    const double f = k / v.length();
    return p1 + RVector<double>(v.xval() * f, v.yval() * f);
}

double plainArcInverse(const RCoord<double>& s, const RCoord<double>& h, const RCoord<double>& e,
                       const RCoord<double>& p) {
    RCoord<double> z;
    const RVector<double> c = e - s;
    if (computeCentre(&z, s, h, e) == 0) {
        const double n = c * c;
        return zero(n) ? 0.0 : ((p - s) * c) / n;
    }
    if (!zero(c.xval())) {
        return (p.xval() - s.xval()) / c.xval();
    }
    if (!zero(c.yval())) {
        return (p.yval() - s.yval()) / c.yval();
    }
    return 0.0;
}

// The general side from scratch: the whole point and knot tables built for this one call,
// the first knot interval holding t chosen and its segment built from its neighbours.
// segment, when given, receives the chosen segment's number (n + 1 when none holds t).
RCoord<double> plainGeneral(const RCoord<double>& s, RList<RBoxPoint>& handles,
                            const RCoord<double>& e, double t, std::size_t* segment = nullptr) {
    if (t < 0.0 || t > 1.0) {
        return chordPoint(s, e, t);
    }
    std::vector<RCoord<double>> p;
    p.push_back(s);
    for (unsigned i = 0; i < handles.length(); ++i) {
        p.push_back(handles[i]);
    }
    p.push_back(e);
    return quadrix_test::plainGeneralPoint(p, quadrix_test::plainKnots(p), t, segment);
}

// Bit for bit, -0.0 against 0.0 included. A NaN matches any NaN: which operand's NaN an
// arithmetic operation passes on (and so its sign) is up to the compiler's operand order,
// not to the computation.
bool sameBits(double a, double b) {
    return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b));
}

::testing::AssertionResult sameBits(const RCoord<double>& expected, const RCoord<double>& actual) {
    if (sameBits(expected.xval(), actual.xval()) && sameBits(expected.yval(), actual.yval())) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "from scratch " << quadrix_test::pointText(expected)
                                         << ", kept " << quadrix_test::pointText(actual);
}

// Coordinates that exercise the kept geometry's checks: ordinary values, both zeros, values
// one ulp apart, and the non-finite ones.
class Values {
public:
    explicit Values(unsigned seed)
        : rng_(seed) {}

    double coordinate() {
        const int kind = static_cast<int>(pick(20));
        switch (kind) {
            case 0:
                return 0.0;
            case 1:
                return -0.0;
            case 2:
                return kNaN;
            case 3:
                return pick(2) == 0 ? kInf : -kInf;
            default:
                return std::uniform_real_distribution<double>(-100.0, 100.0)(rng_);
        }
    }
    double finite() { return std::uniform_real_distribution<double>(-100.0, 100.0)(rng_); }
    // A change the kept geometry must notice: a new value, one ulp off, or the other zero.
    double nudge(double v) {
        switch (pick(4)) {
            case 0:
                return std::nextafter(v, kInf);
            case 1:
                return v == 0.0 ? (std::signbit(v) ? 0.0 : -0.0) : -v;
            default:
                return coordinate();
        }
    }
    double parameter() {
        switch (pick(12)) {
            case 0:
                return -300.0;
            case 1:
                return 300.0;
            case 2:
                return kNaN;
            case 3:
                return 1.0;
            case 4:
                return 0.0;
            case 5:
                return std::uniform_real_distribution<double>(-3.0, 4.0)(rng_);
            default:
                return std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
        }
    }
    unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }

private:
    std::mt19937 rng_;
};

void change(Values& v, RBoxPoint& h) {
    if (v.pick(3) == 0) {
        h.xval() = v.nudge(h.xval());
    } else if (v.pick(2) == 0) {
        h.yval() = v.nudge(h.yval());
    } else {
        h.moveabs(v.finite(), v.finite());
    }
}

TEST(RSideCache, ArcMatchesFromScratchAfterEveryMove) {
    Values v(7);
    RBoxPoint s(0, 0);
    RBoxPoint e(2, 0);
    RCirXForm side(s, e);
    // Special placements among the random ones: a new (straight) side, a shallow arc, a
    // half circle, a handle beyond the centre, coinciding ends.
    const double placements[][6] = {
        {0, 0, 1, 0, 2, 0}, {0, 0, 1, 0.5, 2, 0},  {0, 0, 1, 1, 2, 0},   {0, 0, 1, 3, 2, 0},
        {2, 2, 5, 1, 2, 2}, {0, -0.0, 1, 1, 2, 0}, {-0.0, 0, 1, 1, 2, 0}};
    for (int round = 0; round < 4000; ++round) {
        const unsigned which = v.pick(4);
        if (round < 7) {
            const double* c = placements[round];
            s.moveabs(c[0], c[1]);
            side.middle().moveabs(c[2], c[3]);
            e.moveabs(c[4], c[5]);
        } else if (which == 0) {
            change(v, s);
        } else if (which == 1) {
            change(v, e);
        } else if (which == 2) {
            change(v, side.middle());
        }  // else: nothing moved, the kept circle is reused
        for (int k = 0; k < 3; ++k) {
            const double t = v.parameter();
            ASSERT_TRUE(sameBits(plainArc(s, side.middle(), e, t), side.eval(t)))
                << "round " << round << ", t = " << t;
            const RBoxPoint p(v.finite(), v.finite());
            ASSERT_TRUE(sameBits(plainArcInverse(s, side.middle(), e, p), side.evalinv(p)))
                << "round " << round;
        }
    }
}

TEST(RSideCache, ArcCopiesFollowTheirOwnHandles) {
    RBoxPoint s(0, 0);
    RBoxPoint e(2, 0);
    RCirXForm a(s, e);
    a.middle().moveabs(1, 0.5);
    a.eval(0.25);  // a's circle is kept now

    RCirXForm copy(a);
    a.middle().moveabs(1, 0.8);  // the copy owns its middle handle: its circle is unchanged
    EXPECT_TRUE(sameBits(plainArc(s, RCoord<double>(1, 0.5), e, 0.25), copy.eval(0.25)));
    EXPECT_TRUE(sameBits(plainArc(s, a.middle(), e, 0.25), a.eval(0.25)));

    // Assignment takes the other side's handles and middle handle; the kept circle of the
    // assigned-to side belonged to its old handles.
    RBoxPoint s2(10, 10);
    RBoxPoint e2(14, 12);
    RCirXForm b(s2, e2);
    b.middle().moveabs(11, 13);
    b.eval(0.4);
    b = a;
    EXPECT_TRUE(sameBits(plainArc(s, a.middle(), e, 0.4), b.eval(0.4)));
    e.moveabs(2, 1);  // shared end handle: both sides see the move
    EXPECT_TRUE(sameBits(plainArc(s, a.middle(), e, 0.4), b.eval(0.4)));
    EXPECT_TRUE(sameBits(plainArc(s, a.middle(), e, 0.4), a.eval(0.4)));
}

TEST(RSideCache, GeneralMatchesFromScratchAfterEveryEdit) {
    Values v(11);
    RBoxPoint s(0, 0);
    RBoxPoint e(30, 0);
    RGenXForm side(s, e, 5);
    RList<RBoxPoint>& list = side.middle();
    for (int round = 0; round < 3000; ++round) {
        const unsigned n = list.length();
        switch (v.pick(10)) {
            case 0:
                change(v, v.pick(2) == 0 ? s : e);
                break;
            case 1:  // grow, also past every fixed table size
                if (n < 40) {
                    list.add(RBoxPoint(v.finite(), v.finite()));
                }
                break;
            case 2:  // shrink, down to an empty list
                if (n > 0) {
                    list.remove(static_cast<int>(v.pick(n)));
                }
                break;
            case 3:  // same length, different handles
                if (n > 0) {
                    list.remove(static_cast<int>(v.pick(n)));
                    list.add(RBoxPoint(v.finite(), v.finite()));
                }
                break;
            case 4:
                break;  // nothing moved
            case 5:     // reordered: same length, the same handles at other positions
                if (n > 1) {
                    list.move(static_cast<int>(v.pick(n)), static_cast<int>(v.pick(n)));
                }
                break;
            case 6: {  // reassigned: every node replaced, one value changed
                RList<RBoxPoint> copy(list);
                if (n > 0) {
                    change(v, copy(v.pick(n)));
                }
                list = copy;
                break;
            }
            default:  // one middle handle, anywhere in the list
                if (n > 0) {
                    change(v, list(v.pick(n)));
                }
                break;
        }
        // Handles along the chord in order most of the time, so that every segment is met.
        if (round % 97 == 0) {
            const unsigned m = list.length();
            for (unsigned i = 0; i < m; ++i) {
                list(i).moveabs(30.0 * (i + 1) / (m + 1), v.finite() * 0.1);
            }
            s.moveabs(0, 0);
            e.moveabs(30, 0);
        }
        for (int k = 0; k < 4; ++k) {
            const double t = v.parameter();
            ASSERT_TRUE(sameBits(plainGeneral(s, list, e, t), side.eval(t)))
                << "round " << round << ", " << list.length() << " handles, t = " << t;
        }
    }
}

// A move of a handle past the segment last used, then an evaluation in a later segment: the
// kept tables were only checked as far as the first walk went.
TEST(RSideCache, GeneralSeesMovesBeyondTheLastSegmentUsed) {
    RBoxPoint s(0, 0);
    RBoxPoint e(6, 0);
    RGenXForm side(s, e, 5);
    RList<RBoxPoint>& list = side.middle();
    side.eval(0.05);  // first segment: handles 0 and 1 read
    list(4).moveabs(5.5, 2);
    list(3).yval() = -1;
    for (double t : {0.05, 0.6, 0.75, 0.95, 1.0, 0.3}) {
        EXPECT_TRUE(sameBits(plainGeneral(s, list, e, t), side.eval(t))) << "t = " << t;
    }
    // The same handle moved away and back to the bits it had: still the same results.
    const double y = list(2).yval();
    list(2).yval() = y + 1;
    EXPECT_TRUE(sameBits(plainGeneral(s, list, e, 0.5), side.eval(0.5)));
    list(2).yval() = y;
    EXPECT_TRUE(sameBits(plainGeneral(s, list, e, 0.5), side.eval(0.5)));

    // A copy evaluates its own list; the source's later edits do not reach it.
    RGenXForm copy(side);
    list(2).moveabs(3, 3);
    EXPECT_TRUE(sameBits(plainGeneral(s, copy.middle(), e, 0.5), copy.eval(0.5)));
    EXPECT_TRUE(sameBits(plainGeneral(s, list, e, 0.5), side.eval(0.5)));
}

// eval reads the handles without the list's cursor, yet leaves the cursor (and its index)
// where reading them in turn leaves it: on the chosen segment's far neighbour, or on the
// last handle when that one ends the chosen segment; at the head after the last segment or
// when no interval holds t. A t off the side leaves the cursor alone.
TEST(RSideCache, GeneralLeavesTheListCursorWhereReadingInTurnWould) {
    Values v(23);
    RBoxPoint s(0, 0);
    RBoxPoint e(30, 0);
    RGenXForm side(s, e, 6);
    RList<RBoxPoint>& list = side.middle();
    for (int round = 0; round < 400; ++round) {
        const unsigned pick = v.pick(6);
        if (pick == 0 && list.length() > 0) {
            list.remove(static_cast<int>(v.pick(list.length())));
        } else if (pick == 1 && list.length() < 9) {
            list.insert(RBoxPoint(v.finite() * 0.3 + 15, v.finite() * 0.1), 0);
        } else if (pick == 2 && list.length() > 0) {
            list(v.pick(list.length())).xval() = v.finite() * 0.3 + 15;
        }
        const unsigned n = list.length();
        if (n == 0) {
            continue;
        }
        std::vector<const RBoxPoint*> at;
        for (unsigned i = 0; i < n; ++i) {
            at.push_back(&list(i));
        }
        const double t = round % 50 == 0 ? kNaN : v.parameter();
        std::size_t j = 0;
        plainGeneral(s, list, e, t, &j);
        const unsigned before = v.pick(n);
        list(before);
        side.eval(t);
        unsigned expected = before;
        if (!(t < 0.0 || t > 1.0)) {  // NaN included: no interval holds it
            expected = j + 1 < n ? static_cast<unsigned>(j) + 1 : j < n ? n - 1 : 0;
        }
        ASSERT_EQ(at[expected], &list.curElement()) << "round " << round << ", t = " << t;
        // A stale index would send a walk from the cursor to the wrong handle.
        ASSERT_EQ(at[n / 2], &list(n / 2)) << "round " << round;
    }
}

// ---------------------------------------------------------------------------------------
// The envelope's forward mapping over kept sides.

RCoord<double> plainSide(RQuadrix& q, int side, int code, double s) {
    RBoxPoint* h = q.getHandles();
    const RBoxPoint& a = side == 2 ? h[0] : h[2];
    const RBoxPoint& b = side == 2 ? h[1] : h[3];
    if (code == 1 || code == -1) {
        return plainArc(a, *q.getSideHandle(side, 0), b, s);
    }
    if (code >= 2) {
        return plainGeneral(a, static_cast<RGenXForm*>(q.getASide(side))->middle(), b, s);
    }
    return chordPoint(a, b, s);
}

RCoord<double> plainMap(RQuadrix& q, double x, double y) {
    RBoxPoint* h = nullptr;
    double ox, oy, w, ht;
    q.getData(&h, ox, oy, w, ht);
    int code3, code2;
    q.getBridgeFlags(code3, code2);
    const double s = std::fabs(w) > 1e-8 ? (x - ox) / w : 0.0;
    if (code2 == 0 && code3 == 0) {
        const double v = std::fabs(ht) > 1e-8 ? (y - oy) / ht : 1.0;
        const double topX = (1 - s) * h[0].xval() + s * h[1].xval();
        const double bottomX = (1 - s) * h[2].xval() + s * h[3].xval();
        const double topY = (1 - s) * h[0].yval() + s * h[1].yval();
        const double bottomY = (1 - s) * h[2].yval() + s * h[3].yval();
        return RCoord<double>(bottomX * (1 - v) + topX * v, bottomY * (1 - v) + topY * v);
    }
    const double t = std::fabs(ht) > 1e-8 ? 1 - (y - oy) / ht : 0.0;
    const RCoord<double> b = plainSide(q, 2, code2, s);
    const RCoord<double> a = plainSide(q, 3, code3, s);
    return RCoord<double>((1 - t) * b.xval() + t * a.xval(), (1 - t) * b.yval() + t * a.yval());
}

// Maps source points through q, each against the from-scratch mapping; moves a random
// handle (corner or middle handle) through the envelope's accessors between points.
void checkMapping(RQuadrix& q, Values& v, int points, bool moveHandles) {
    int code3, code2;
    q.getBridgeFlags(code3, code2);
    for (int i = 0; i < points; ++i) {
        if (moveHandles && v.pick(3) == 0) {
            const int side = v.pick(2) == 0 ? 2 : 3;
            const int code = side == 2 ? code2 : code3;
            RBoxPoint* m = code >= 1 || code == -1
                               ? q.getSideHandle(side, v.pick(code >= 2 ? code : 1))
                               : nullptr;
            if (m != nullptr && v.pick(2) == 0) {
                m->moveabs(m->xval() + v.finite() * 0.05, m->yval() + v.finite() * 0.05);
            } else {
                RBoxPoint* c = q.getCornerHandle(v.pick(4));
                c->moveabs(c->xval() + v.finite() * 0.02, c->yval() + v.finite() * 0.02);
            }
        }
        const double x = v.finite() + 100.0;
        const double y = v.finite() * 0.5 + 50.0;
        double mx = x;
        double my = y;
        q.xform(mx, my);
        ASSERT_TRUE(sameBits(plainMap(q, x, y), RCoord<double>(mx, my)))
            << "codes " << code3 << ", " << code2 << ", point " << i;
    }
}

void bend(RQuadrix& q, Values& v) {
    int code3, code2;
    q.getBridgeFlags(code3, code2);
    for (int side = 2; side <= 3; ++side) {
        const int code = side == 2 ? code2 : code3;
        const int n = code >= 2 ? code : (code == 1 || code == -1 ? 1 : 0);
        for (int i = 0; i < n; ++i) {
            RBoxPoint* m = q.getSideHandle(side, i);
            m->moveabs(m->xval() + v.finite() * 0.2, m->yval() + v.finite() * 0.2);
        }
    }
}

// Kept answers at the edges of the knot search: a span within the side tolerance (its
// offset taken undivided), a t that only an interval bounded by a NaN knot would hold (the
// search runs past the last interval and must answer (0, 0)), and both ends of [0, 1].
TEST(RSideCache, GeneralKeptAnswersAtTheEdgesOfTheSearch) {
    RBoxPoint s(0, 0);
    RBoxPoint e(10, 0);
    RGenXForm side(s, e, 3);
    RList<RBoxPoint>& list = side.middle();
    list(0).moveabs(5, 1);
    list(1).moveabs(5 + 4e-9, -1);  // knots 0.5 and 0.5 + 4e-10
    list(2).moveabs(8, 2);
    const double tiny[] = {0.5, 0.5 + 1e-10, 0.5 + 3e-10, 0.0, 1.0, 0.9};
    for (int pass = 0; pass < 3; ++pass) {  // built, then kept
        for (double t : tiny) {
            EXPECT_TRUE(sameBits(plainGeneral(s, list, e, t), side.eval(t))) << "t = " << t;
        }
    }
    list(2).xval() = kNaN;  // intervals 2 and 3 now start or end at a NaN knot
    for (int pass = 0; pass < 3; ++pass) {
        for (double t : {0.9, 0.2, 1.0}) {
            EXPECT_TRUE(sameBits(plainGeneral(s, list, e, t), side.eval(t))) << "t = " << t;
        }
    }
    // The same through the envelope, whose mapping evaluates both general sides itself.
    RQuadrix q(0, 0, 10, 0, 0, 10, 10, 10, 3, 3, 0, 0, 10, 10);
    for (int side3 = 0; side3 < 2; ++side3) {
        RList<RBoxPoint>& m = static_cast<RGenXForm*>(q.getASide(side3 ? 3 : 2))->middle();
        m(0).moveabs(5, side3 ? 9 : 1);
        m(1).moveabs(5 + 4e-9, side3 ? 11 : -1);
    }
    for (int pass = 0; pass < 3; ++pass) {
        for (double x : {5.0, 5.0 + 1e-9, 5.0 + 3e-9, 0.0, 10.0, 9.0}) {
            double mx = x;
            double my = 4.0;
            q.xform(mx, my);
            EXPECT_TRUE(sameBits(plainMap(q, x, 4.0), RCoord<double>(mx, my))) << "x = " << x;
        }
        static_cast<RGenXForm*>(q.getASide(3))->middle()(2).yval() = pass == 0 ? kNaN : 12.0;
    }
}

TEST(RSideCache, EnvelopeMappingMatchesFromScratch) {
    Values v(23);
    const int codes[] = {0, -2, 1, -1, 2, 3, 5, 28, 31};
    for (int code3 : codes) {
        for (int code2 : codes) {
            RQuadrix q(v.finite() * 0.1, v.finite() * 0.1, 200 + v.finite() * 0.1, v.finite() * 0.1,
                       v.finite() * 0.1, 100 + v.finite() * 0.1, 200 + v.finite() * 0.1,
                       100 + v.finite() * 0.1, code3, code2, 0, 0, 200, 100);
            bend(q, v);
            checkMapping(q, v, 60, true);
        }
    }
}

TEST(RSideCache, EnvelopeCopiesAndStreamReadsMatchFromScratch) {
    Values v(29);
    const int codes[][2] = {{1, 3}, {4, -1}, {1, 1}, {30, 2}};
    for (const auto& c : codes) {
        RQuadrix a(-5, 3, 205, -4, 4, 98, 197, 103, c[0], c[1], 0, 0, 200, 100);
        bend(a, v);
        checkMapping(a, v, 20, false);  // a's sides now hold kept geometry

        RQuadrix copied(a);
        RQuadrix assigned(0, 0, 10, 0, 0, 10, 10, 10, c[1], c[0], 0, 0, 10, 10);
        bend(assigned, v);
        checkMapping(assigned, v, 10, false);  // its old sides held kept geometry too
        assigned = a;
        RMemoryStream stream;
        ASSERT_EQ(0, a.write(stream));
        RQuadrix read(a);
        bend(read, v);
        checkMapping(read, v, 10, false);
        stream.rewind();
        ASSERT_EQ(0, read.read(stream));

        // Each copy bends on its own from now on; a must keep its own results.
        for (RQuadrix* q : {&copied, &assigned, &read}) {
            checkMapping(*q, v, 40, true);
        }
        checkMapping(a, v, 40, true);
    }
}

// The inverse search checks the arc sides' kept circles once per search, not per
// evaluation. After every move its answer must still be that of a fresh copy whose sides
// have just found everything from the current handles (through a forward mapping, whose
// every evaluation is checked), while q's sides still keep what they found before the move.
TEST(RSideCache, InverseSearchMatchesAFreshCopyAfterMoves) {
    Values v(31);
    const int codes[][2] = {{1, 1}, {-1, 3}, {2, 1}, {0, 1}};
    for (const auto& c : codes) {
        RQuadrix q(-5, 3, 205, -4, 4, 98, 197, 103, c[0], c[1], 0, 0, 200, 100);
        bend(q, v);
        RBoxPoint probe(100, 50);
        q.xform(probe);
        for (int round = 0; round < 30; ++round) {
            if (round % 3 != 0) {
                bend(q, v);  // middle handles moved through the envelope's accessors
            } else {
                RBoxPoint* corner = q.getCornerHandle(v.pick(4));
                corner->moveabs(corner->xval() + v.finite() * 0.01, corner->yval());
            }
            // An image inside the envelope, as a host's pointer gives it, mapped through the
            // copy, so that q's sides meet the moved handles first in the search.
            RQuadrix fresh(q);
            RBoxPoint p(v.finite() + 100.0, v.finite() * 0.5 + 50.0);
            fresh.xform(p);
            double s, t;
            q.inverseTs(p, s, t);
            double fs, ft;
            fresh.inverseTs(p, fs, ft);
            ASSERT_TRUE(sameBits(fs, s) && sameBits(ft, t))
                << "codes " << c[0] << ", " << c[1] << ", round " << round << ": fresh (" << fs
                << ", " << ft << "), kept (" << s << ", " << t << ")";
        }
    }
}

}  // namespace
