// SPDX-License-Identifier: MIT
#include "geometry/RGeomUtil.h"

#include <cmath>
#include <limits>
#include <random>

#include "RTestSupport.h"
#include "geometry/RCoord.h"
#include "geometry/RVector.h"

#include <gtest/gtest.h>

namespace {

using C = RCoord<double>;
using V = RVector<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kPi = 3.14159265358979323846;

// Written into an output before a call that must not write it.
const C kUntouched(-12345.0, 67890.0);

// With ortho(1) mapping (x, y) to (-y, x), as V(2, 3) to V(-3, 2) shows, the cross product is x*x
// + y*y: for V(2, 3) it is 2*2 + 3*3 = 13. For V(1e300, 5) that sum lies beyond the range of a
// double, so only its sign is checked.
TEST(RVectorOps, OrthoTurnsCounterClockwiseForPositiveSense) {
    const V vs[] = {V(1, 0), V(0, 1), V(-3, 2), V(1e-150, -1e-150), V(1e300, 5)};
    for (const V& v : vs) {
        SCOPED_TRACE(quadrix_test::pointText(v));
        EXPECT_GT(v.cross(v.ortho(1)), 0.0);
        EXPECT_LT(v.cross(v.ortho(-1)), 0.0);
        EXPECT_TRUE(v.ortho(-1) == v.ortho(1) * -1.0);
        // The two products have equal size and opposite signs, for V(-3, 2) 6 and -6, so the dot
        // product must cancel exactly and no tolerance is given.
        EXPECT_EQ(v * v.ortho(1), 0.0);
    }
    EXPECT_TRUE(V(2, 3).ortho(1) == V(-3, 2));
    EXPECT_TRUE(V(2, 3).ortho(-1) == V(3, -2));
}

TEST(RVectorOps, MirrorAcrossTheAxisLine) {
    struct Case {
        const char* name;
        V v, axis, expected;
    };
    // The expected values follow 2 * (v.axis / axis.axis) * axis - v. For V(1, 2) across V(1, 1)
    // the quotient is 3 / 2, which gives (3, 3) - (1, 2) = (2, 1). An axis that is zero or holds a
    // NaN has no usable quotient, and the vector must come back as it was.
    const Case cases[] = {
        {"across the x axis", V(1, 2), V(1, 0), V(1, -2)},
        {"axis length does not matter", V(1, 2), V(-7, 0), V(1, -2)},
        {"across the diagonal", V(1, 2), V(1, 1), V(2, 1)},
        {"along the axis unchanged", V(3, 3), V(1, 1), V(3, 3)},
        {"across it negated", V(1, -1), V(1, 1), V(-1, 1)},
        {"zero axis returns the vector", V(1, 2), V(0, 0), V(1, 2)},
        {"NaN axis returns the vector", V(1, 2), V(kNaN, 1), V(1, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_POINT_NEAR(c.v.mirror(c.axis), c.expected, 1e-15);
    }
}

TEST(RVectorOps, NormalizeAndItsDegenerateAnswers) {
    EXPECT_POINT_NEAR(V(3, -4).normalize(), V(0.6, -0.8), 1e-16);
    // These have no usable length: zero, NaN, infinite, or, for V(1e300, 1e300), a squared length
    // of 2e600 that a double cannot hold. The required answer is the zero vector, so a caller
    // cannot count on a unit vector even for finite input.
    const V degenerate[] = {V(0, 0), V(kNaN, 1), V(1, kNaN), V(kInf, 0), V(1e300, 1e300)};
    for (const V& v : degenerate) {
        SCOPED_TRACE(quadrix_test::pointText(v));
        const V n = v.normalize();
        // Compared through bits() because 0.0 == -0.0 holds for doubles, so a plain comparison
        // would let a negative zero pass.
        EXPECT_EQ(quadrix_test::bits(n.xval()), quadrix_test::bits(0.0));
        EXPECT_EQ(quadrix_test::bits(n.yval()), quadrix_test::bits(0.0));
    }
}

TEST(RCoordOps, DifferenceSumEqualityAndDistances) {
    const C a(1, 2), b(4, 6);
    const V d = b - a;  // from a to b
    EXPECT_TRUE(d == V(3, 4));
    EXPECT_TRUE(a + d == b);
    EXPECT_EQ(a.distance(b), 5.0);
    EXPECT_EQ(a.manhattanDistance(b), 7.0);
    // Between two vectors * is the dot product, here 3*1 + 4*1 = 7; with a number on the right it
    // scales.
    EXPECT_EQ(d * V(1, 1), 7.0);
    EXPECT_EQ(V(1, 0).cross(V(0, 1)), 1.0);
    C s(2, -3);
    // Scales in place with one factor per axis: 2 * 0.5 = 1 and -3 * -2 = 6.
    s.scale(0.5, -2);
    EXPECT_TRUE(s == C(1, 6));
    EXPECT_FALSE(C(kNaN, 0) == C(kNaN, 0));
    EXPECT_TRUE(C(0.0, 0.0) == C(-0.0, 0.0));
}

TEST(RGeomUtilIsZero, InclusiveAndNaNNeverZero) {
    EXPECT_TRUE(IS_ZERO(0.0, 0.0));
    EXPECT_TRUE(IS_ZERO(1e-9, 1e-9));
    EXPECT_TRUE(IS_ZERO(-1e-9, 1e-9));
    // nextafter gives the smallest double above 1e-9, so this pins the limit to the last bit: the
    // tolerance itself counts as zero, the next value does not.
    EXPECT_FALSE(IS_ZERO(std::nextafter(1e-9, 1.0), 1e-9));
    EXPECT_FALSE(IS_ZERO(kNaN, 1.0));
    // No absolute value is at or below a negative tolerance, so even 0.0 is refused.
    EXPECT_FALSE(IS_ZERO(0.0, -1.0));
    EXPECT_FALSE(IS_ZERO(kInf, 1e300));
}

// A comparison with a NaN is false, and the second argument is then returned. The argument order
// therefore matters when growing a box: the new value goes first and the running extreme second,
// or a single NaN would replace the extreme.
TEST(RGeomUtilMinMax, SecondWinsWhenTheComparisonFails) {
    EXPECT_EQ(min(2.0, 3.0), 2.0);
    EXPECT_EQ(max(2.0, 3.0), 3.0);
    // A NaN control point fed first does not poison a box seeded with a real value.
    double lo = 5.0, hi = 5.0;
    lo = min(kNaN, lo);
    hi = max(kNaN, hi);
    EXPECT_EQ(lo, 5.0);
    EXPECT_EQ(hi, 5.0);
    EXPECT_TRUE(std::isnan(min(1.0, kNaN)));
    EXPECT_TRUE(std::isnan(max(1.0, kNaN)));
}

using CentreFn = int (*)(C*, const C&, const C&, const C&);
struct CentreRoutine {
    const char* name;
    // Returns 0 when the centre was written through the first argument, and non-zero when the
    // three points have no usable circle and the output was left alone.
    CentreFn fn;
};
const CentreRoutine kCentreRoutines[] = {{"computeCentre", computeCentre},
                                         {"LUcomputeCentre", LUcomputeCentre}};

TEST(RGeomUtilCentre, KnownCircles) {
    struct Case {
        const char* name;
        C a, b, c, centre;
    };
    // The vertical side has no finite slope, which a solution by slopes would divide by. In the
    // huge and tiny cases the squares of the coordinates, near 9e600 and 9e-600, overflow or
    // vanish, so a routine has to bring the differences to a moderate scale before multiplying.
    const Case cases[] = {
        {"right angle at the origin", C(0, 0), C(2, 0), C(0, 2), C(1, 1)},
        {"unit circle", C(1, 0), C(0, 1), C(-1, 0), C(0, 0)},
        {"vertical side first", C(5, 0), C(5, 4), C(9, 0), C(7, 2)},
        {"far from the origin", C(1e6 + 1, 1e6), C(1e6, 1e6 + 1), C(1e6 - 1, 1e6), C(1e6, 1e6)},
        {"huge coordinates", C(3e300, 0), C(0, 3e300), C(-3e300, 0), C(0, 0)},
        {"tiny coordinates", C(3e-300, 0), C(0, 3e-300), C(-3e-300, 0), C(0, 0)},
    };
    for (const CentreRoutine& r : kCentreRoutines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.name) + ", " + c.name);
            C z = kUntouched;
            ASSERT_EQ(r.fn(&z, c.a, c.b, c.c), 0);
            // The tolerance follows the triangle's size, not its position. Far from the origin it
            // is about 1.4e-14, while doubles near 1e6 lie about 1.2e-10 apart, so that centre has
            // to come out exactly.
            const double size = c.a.distance(c.b);
            EXPECT_POINT_NEAR(z, c.centre, 1e-14 * size);
        }
    }
}

TEST(RGeomUtilCentre, CollinearCoincidentAndNonFiniteWriteNothing) {
    struct Case {
        const char* name;
        C a, b, c;
    };
    // The two nearly collinear cases have the same shape, with a height of 0.5e-8 times half the
    // base, so they must be refused alike at either scale. In the last case the x difference is
    // 3e308, which overflows to infinity although the points themselves are finite.
    const Case cases[] = {
        {"exactly collinear", C(0, 0), C(1, 1), C(3, 3)},
        {"middle point outside", C(0, 0), C(3, 3), C(1, 1)},
        {"nearly collinear below the cut-off", C(0, 0), C(1, 0.5e-8), C(2, 0)},
        {"nearly collinear, huge scale", C(0, 0), C(1e200, 0.5e192), C(2e200, 0)},
        {"two points coincide", C(1, 2), C(1, 2), C(5, 7)},
        {"all three coincide", C(1, 2), C(1, 2), C(1, 2)},
        {"NaN", C(0, 0), C(kNaN, 1), C(1, 0)},
        {"infinity", C(0, 0), C(0, 1), C(kInf, 0)},
        {"differences overflow", C(-1.5e308, 0), C(1.5e308, 0), C(0, 1.5e308)},
    };
    for (const CentreRoutine& r : kCentreRoutines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.name) + ", " + c.name);
            C z = kUntouched;
            EXPECT_NE(r.fn(&z, c.a, c.b, c.c), 0);
            EXPECT_TRUE(z == kUntouched);
        }
    }
}

TEST(RGeomUtilCentre, CutOffIsRelativeToTheSquaredSize) {
    // |2 area| / (largest squared side) is 2 * h / 4 for the triangle (0,0), (1,h), (2,0).
    for (double scale : {1e-6, 1.0, 1e6}) {
        SCOPED_TRACE(scale);
        for (const CentreRoutine& r : kCentreRoutines) {
            C z;
            // The ratio is 2 * 1.9e-8 / 4 = 0.95e-8 here and 1.05e-8 on the next line, which
            // brackets a cut-off of 1e-8. Scaling multiplies area and squared side alike, so the
            // scale must not change the answer.
            EXPECT_NE(r.fn(&z, C(0, 0), C(scale, 1.9e-8 * scale), C(2 * scale, 0)), 0);
            EXPECT_EQ(r.fn(&z, C(0, 0), C(scale, 2.1e-8 * scale), C(2 * scale, 0)), 0);
        }
    }
}

TEST(RGeomUtilCentre, HandleHalfwayAlongAChordIsAlwaysCollinear) {
    // An arc side places its middle handle at (E - S) * 0.5 + S. That lies on the chord only
    // up to rounding; with an exact-zero area test the centre came out some 1e15 chord
    // lengths away and the "straight" side bent far off its chord.
    std::mt19937& rng = quadrix_test::rng();
    std::uniform_real_distribution<double> coord(-1000.0, 1000.0);
    // Exponents are drawn evenly, giving chords from 0.001 to about 158 with short ones as common
    // as long ones. Short chords are the hard case: coordinates near 1000 are spaced about 1.1e-13
    // apart, which is 1e-10 of a 0.001 chord, still well under the 1e-8 cut-off.
    std::uniform_real_distribution<double> logLength(-3.0, 2.2);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * kPi);
    int offChord = 0;
    for (int i = 0; i < 200000; ++i) {
        const C s(coord(rng), coord(rng));
        const double len = std::pow(10.0, logLength(rng));
        const double a = angle(rng);
        const C e(s.xval() + len * std::cos(a), s.yval() + len * std::sin(a));
        const C m((e.xval() - s.xval()) * 0.5 + s.xval(), (e.yval() - s.yval()) * 0.5 + s.yval());
        offChord += crossProduct(s, m, s, e) != 0.0;
        for (const CentreRoutine& r : kCentreRoutines) {
            C z = kUntouched;
            ASSERT_NE(r.fn(&z, s, m, e), 0) << r.name << " chord " << quadrix_test::pointText(s)
                                            << " to " << quadrix_test::pointText(e);
            // The same points starting from the middle handle: the refusal must not depend on
            // which point the routine takes as its base.
            ASSERT_NE(r.fn(&z, m, e, s), 0) << r.name;
            EXPECT_TRUE(z == kUntouched);
        }
    }
    // The test is only meaningful if rounding really put handles off their chords.
    EXPECT_GT(offChord, 1000);
}

TEST(RGeomUtilCentre, BothRoutinesAgreeOnRandomTriples) {
    std::mt19937& rng = quadrix_test::rng();
    std::uniform_real_distribution<double> coord(-1000.0, 1000.0);
    int solved = 0;
    for (int i = 0; i < 100000; ++i) {
        const C a(coord(rng), coord(rng)), b(coord(rng), coord(rng)), c(coord(rng), coord(rng));
        C z1 = kUntouched, z2 = kUntouched;
        const int r1 = computeCentre(&z1, a, b, c);
        const int r2 = LUcomputeCentre(&z2, a, b, c);
        const V ab = b - a, ac = c - a, bc = c - b;
        const double largest = max(max(ab * ab, ac * ac), bc * bc);
        // The same flatness measure as the cut-off uses: twice the area over the largest squared
        // side.
        const double ratio = std::fabs(ab.cross(ac)) / largest;
        // The limit is 100 times the cut-off of 1e-8, so the triples that remain must be solved by
        // both routines.
        if (ratio < 1e-6) {
            continue;  // near the cut-off rounding alone may decide; the cut-off has its test
        }
        ASSERT_EQ(r1, 0);
        ASSERT_EQ(r2, 0);
        ++solved;
        // Both are exact up to rounding amplified by the triangle's flatness.
        const double radius = z1.distance(a);
        // A flatter triangle gets a wider tolerance: radius 1000 with ratio 0.01 allows 1e-9, with
        // ratio 1e-4 it allows 1e-7.
        const double tol = 1e-14 * radius / ratio;
        EXPECT_POINT_NEAR(z1, z2, tol);
        EXPECT_NEAR(z1.distance(b), radius, tol);
        EXPECT_NEAR(z1.distance(c), radius, tol);
    }
    // Guards against the skip above quietly discarding most of the triples.
    EXPECT_GT(solved, 90000);
}

TEST(RGeomUtilIntersect, MeetingLines) {
    struct Case {
        const char* name;
        C a1, a2, b1, b2, expected;
    };
    // The arguments describe infinite lines, so a meeting point outside both segments counts. In
    // the steep case the directions differ by only 1e-9 radians. In the last case the point lies
    // 1e600 lengths of the first line away, so its parameter along that line does not fit in a
    // double although the point does.
    const Case cases[] = {
        {"crossing diagonals", C(0, 0), C(2, 2), C(0, 2), C(2, 0), C(1, 1)},
        {"beyond both segments", C(0, 0), C(1, 0), C(5, 1), C(5, 2), C(5, 0)},
        {"direction order irrelevant", C(1, 0), C(0, 0), C(5, 2), C(5, 1), C(5, 0)},
        {"steep but not parallel", C(0, 0), C(1, 0), C(0, -1), C(1e9, 0), C(1e9, 0)},
        {"huge coordinates", C(-1e300, 0), C(1e300, 0), C(5e299, -1e300), C(5e299, 1e300),
         C(5e299, 0)},
        {"tiny lines far apart", C(0, 0), C(1e-300, 0), C(1e300, 1), C(1e300, 2), C(1e300, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C out = kUntouched;
        ASSERT_EQ(intersect(&out, c.a1, c.a2, c.b1, c.b2), 0);
        const double size = max(std::fabs(c.expected.xval()), std::fabs(c.expected.yval()));
        EXPECT_POINT_NEAR(out, c.expected, 1e-15 * max(size, 1.0));
    }
}

TEST(RGeomUtilIntersect, NoMeetingWritesNothing) {
    struct Case {
        const char* name;
        C a1, a2, b1, b2;
    };
    // The parallel cut-off case turns by 0.5e-12 radians. The overflowing case has a slope of
    // -1e-11, steep enough to pass as not parallel, but falling by 1e300 at that slope puts the
    // meeting at x = 1e311, beyond the range of a double.
    const Case cases[] = {
        {"parallel", C(0, 0), C(1, 0), C(0, 1), C(5, 1)},
        {"same line", C(0, 0), C(1, 1), C(2, 2), C(3, 3)},
        {"opposite directions", C(0, 0), C(1, 0), C(3, 1), C(2, 1)},
        {"within the parallel cut-off", C(0, 0), C(1, 0), C(0, 1), C(1, 1 + 0.5e-12)},
        {"first line a point", C(1, 1), C(1, 1), C(0, 0), C(0, 5)},
        {"second line a point", C(0, 0), C(0, 5), C(1, 1), C(1, 1)},
        {"NaN", C(0, 0), C(1, kNaN), C(0, 1), C(1, 0)},
        {"infinity", C(0, 0), C(1, 1), C(-kInf, 1), C(1, 0)},
        {"differences overflow", C(-1.5e308, 0), C(1.5e308, 1), C(0, -1), C(0, 1)},
        {"result overflows", C(0, 0), C(1, 0), C(0, 1e300), C(1e300, 1e300 - 1e289)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C out = kUntouched;
        EXPECT_NE(intersect(&out, c.a1, c.a2, c.b1, c.b2), 0);
        EXPECT_TRUE(out == kUntouched);
    }
    C out;
    // The counterpart to the cut-off case: a slope of 1e-9 is accepted, and the line starting at
    // height 1 reaches 0 at x = -1 / 1e-9 = -1e9.
    EXPECT_EQ(intersect(&out, C(0, 0), C(1, 0), C(0, 1), C(1, 1 + 1e-9)), 0);
    // The loose relative tolerance is needed because 1 + 1e-9 is rounded to a spacing of 2.2e-16,
    // which leaves the slope accurate only to about 1e-7 of its value.
    EXPECT_NEAR(out.xval(), -1e9, 1e-6 * 1e9);
}

TEST(RGeomUtilCollinear, DistanceAndAngleTolerances) {
    struct Case {
        const char* name;
        C a, b, c, d;
        double dist, angle;
        int expected;
    };
    const double off = 0.01;  // radians: the direction of c-d below
    // One unit from (2, 0) at that angle, so its offset from the x axis is about 0.01. That is
    // within the dist of 0.1 used with it, which leaves the angle limit to decide: 0.02 accepts,
    // 0.005 refuses.
    const C tilted(2 + std::cos(off), std::sin(off));
    // Coincident points give no direction, so only distance decides: (2, 3) lies 0.7071 from the
    // line y = x and is refused at 0.7. In the huge case the c-d differences of 1.6e308 still fit
    // in a double, but the length, about 2.3e308, does not.
    const Case cases[] = {
        {"on one line", C(0, 0), C(1, 1), C(2, 2), C(5, 5), 0.0, 0.0, 1},
        {"opposite directions count", C(0, 0), C(1, 0), C(5, 0), C(3, 0), 1e-12, 1e-12, 1},
        {"offset within dist, inclusive", C(0, 0), C(1, 0), C(2, 0.5), C(3, 0.5), 0.5, 0.0, 1},
        {"offset beyond dist", C(0, 0), C(1, 0), C(2, 0.5), C(3, 0.5), 0.49, 0.0, 0},
        {"one end beyond dist", C(0, 0), C(1, 0), C(2, 0), C(3, 0.5), 0.49, 1.0, 0},
        {"turned within angle", C(0, 0), C(1, 0), C(2, 0), tilted, 0.1, 0.02, 1},
        {"turned beyond angle", C(0, 0), C(1, 0), C(2, 0), tilted, 0.1, 0.005, 0},
        {"reversed and turned within angle", C(0, 0), C(1, 0), tilted, C(2, 0), 0.1, 0.02, 1},
        {"negative dist accepts nothing", C(0, 0), C(1, 0), C(2, 0), C(3, 0), -1.0, 1.0, 0},
        {"point a-b on line c-d", C(2, 2), C(2, 2), C(0, 0), C(1, 1), 1e-12, 0.0, 1},
        {"point a-b off line c-d", C(2, 3), C(2, 3), C(0, 0), C(1, 1), 0.7, 0.0, 0},
        {"point c-d on line a-b", C(0, 0), C(1, 0), C(7, 0), C(7, 0), 0.0, 0.0, 1},
        {"two points within dist", C(0, 0), C(0, 0), C(3, 4), C(3, 4), 5.0, 0.0, 1},
        {"two points beyond dist", C(0, 0), C(0, 0), C(3, 4), C(3, 4), 4.9, 0.0, 0},
        {"NaN coordinate", C(0, 0), C(1, 0), C(kNaN, 0), C(3, 0), 1.0, 1.0, 0},
        {"infinite coordinate", C(0, 0), C(1, 0), C(kInf, 0), C(3, 0), 1.0, 1.0, 0},
        {"NaN dist", C(0, 0), C(1, 0), C(2, 0), C(3, 0), kNaN, 1.0, 0},
        {"NaN angle", C(0, 0), C(1, 0), C(2, 0), C(3, 0), 1.0, kNaN, 0},
        {"huge collinear", C(0, 0), C(1e307, 1e307), C(-1e307, -1e307), C(1.5e308, 1.5e308), 1.0,
         1e-12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are reduced to true or false, since a non-zero result of whatever value means
        // collinear.
        EXPECT_EQ(collinear(c.a, c.b, c.c, c.d, c.dist, c.angle) != 0, c.expected != 0);
    }
}

// The arguments are two point pairs, and the result is (second - first) cross (fourth - third), so
// base points drop out and swapping the pairs flips the sign. The third check has directions (2,
// 1) and (1, 4), giving 2*4 - 1*1 = 7.
TEST(RGeomUtilCrossProduct, DirectionsFromDifferentBasePoints) {
    EXPECT_EQ(crossProduct(C(0, 0), C(1, 0), C(5, 5), C(5, 6)), 1.0);
    EXPECT_EQ(crossProduct(C(5, 5), C(5, 6), C(0, 0), C(1, 0)), -1.0);
    EXPECT_EQ(crossProduct(C(1, 1), C(3, 2), C(-1, 0), C(0, 4)), 2.0 * 4.0 - 1.0 * 1.0);
    EXPECT_EQ(crossProduct(C(0, 0), C(2, 2), C(7, 7), C(8, 8)), 0.0);
}

}  // namespace
