// SPDX-License-Identifier: MIT
#include "WarpGeometry.h"

#include <cmath>
#include <string>
#include <vector>

#include <2geom/bezier-curve.h>
#include <gtest/gtest.h>

namespace {

using warp::Cubic;
using warp::Subpath;

// A parse failure is recorded as a test failure but does not stop the caller, which goes on with
// whatever the parser left in pv. Callers that index into the result therefore check its size with
// ASSERT_EQ first where the count matters. tol bounds how far the cubics may stray from the true
// curve, measured after m is applied.
std::vector<Subpath> cubics(const std::string& d, const Geom::Affine& m = Geom::identity(),
                            double tol = 1e-3) {
    Geom::PathVector pv;
    warp::SyntaxError error;
    EXPECT_TRUE(warp::parsePathData(d, pv, &error)) << d << ": " << error.what;
    return warp::toCubicSubpaths(pv, m, tol);
}

// 2geom treats points as row vectors, so the point stands to the left of the matrix; the other
// order would not compile or would mean something else.
Geom::Point apply(const char* transform, double x, double y) {
    Geom::Affine m;
    warp::SyntaxError error;
    EXPECT_TRUE(warp::parseTransform(transform, m, &error)) << transform << ": " << error.what;
    return Geom::Point(x, y) * m;
}

// Largest distance of points along the cubics from the ellipse with the given centre and
// rays (axis-parallel), measured along the ray through the point.
double ellipseError(const std::vector<Subpath>& subs, Geom::Point centre, double rx, double ry) {
    // A point on the ellipse has scale 1, and dividing the point by scale moves it along its ray
    // onto the ellipse. The distance is therefore |1 - 1/scale| times the point's length. With
    // both rays 100 and a point at 101, scale is 1.01 and the error comes out as 1.
    double worst = 0;
    for (const Subpath& s : subs) {
        for (const Cubic& c : s.segments) {
            const Geom::CubicBezier b(c.p[0], c.p[1], c.p[2], c.p[3]);
            // Sampling 65 parameters, both ends included, also catches pieces that fail to start
            // or end on the ellipse.
            for (int k = 0; k <= 64; ++k) {
                const Geom::Point p = b.pointAt(k / 64.0) - centre;
                const double scale = std::hypot(p[Geom::X] / rx, p[Geom::Y] / ry);
                worst = std::max(worst, std::fabs(1 - 1 / scale) * Geom::L2(p));
            }
        }
    }
    return worst;
}

}  // namespace

// The two strings describe the same outline. For example, the relative "l 20 0" from (10, 10) ends
// at (30, 10), and "m 40 40" after z counts from the subpath's start (10, 10), so it lands on (50,
// 50). Any command that measures from the wrong point shifts everything after it.
TEST(WarpPathData, ReadsRelativeCommandsLikeAbsoluteOnes) {
    const std::vector<Subpath> absolute = cubics(
        "M 10 10 L 30 10 H 40 V 30 C 40 40 30 50 20 50 S 10 40 10 30 Q 10 20 15 15 T 20 5 "
        "A 5 5 0 0 1 10 10 Z M 50 50 L 60 60");
    const std::vector<Subpath> relative = cubics(
        "m 10 10 l 20 0 h 10 v 20 c 0 10 -10 20 -20 20 s -10 -10 -10 -20 q 0 -10 5 -15 t 5 -10 "
        "a 5 5 0 0 1 -10 5 z m 40 40 l 10 10");
    ASSERT_EQ(absolute.size(), 2u);
    ASSERT_EQ(relative.size(), 2u);
    for (std::size_t i = 0; i < absolute.size(); ++i) {
        EXPECT_EQ(absolute[i].closed, relative[i].closed);
        ASSERT_EQ(absolute[i].segments.size(), relative[i].segments.size());
        for (std::size_t k = 0; k < absolute[i].segments.size(); ++k) {
            for (int j = 0; j < 4; ++j) {
                // The relative form adds up many offsets, so the points are compared with a small
                // allowance rather than exactly.
                EXPECT_NEAR(
                    Geom::distance(absolute[i].segments[k].p[j], relative[i].segments[k].p[j]), 0.0,
                    1e-9);
            }
        }
    }
    EXPECT_TRUE(absolute[0].closed);
    EXPECT_FALSE(absolute[1].closed);
    // The closing line from the arc's end point (10, 10) has no length: no extra segment.
    EXPECT_EQ(absolute[0].segments.back().p[3], Geom::Point(10, 10));
}

TEST(WarpPathData, KeepsTheClosingLineAndLoneMovetos) {
    // Three subpaths in one string: a triangle left open until Z, a moveto that nothing follows,
    // and a line of no length that is closed.
    const std::vector<Subpath> subs = cubics("M 0 0 H 10 V 10 Z M 20 20 M 30 30 h 0 Z");
    ASSERT_EQ(subs.size(), 3u);
    // The closepath draws a line back to (0, 0): it becomes a segment of its own.
    ASSERT_EQ(subs[0].segments.size(), 3u);
    EXPECT_EQ(subs[0].segments[2].p[0], Geom::Point(10, 10));
    EXPECT_EQ(subs[0].segments[2].p[3], Geom::Point(0, 0));
    // A moveto alone yields a subpath with a start and no segments, so its position is kept and
    // can be written back as a bare M.
    EXPECT_TRUE(subs[1].segments.empty());
    EXPECT_EQ(subs[1].start, Geom::Point(20, 20));
    EXPECT_TRUE(subs[2].segments.empty());
    // The zero-length line is dropped, yet the subpath still remembers that it was closed.
    EXPECT_TRUE(subs[2].closed);
}

// The offset counts characters from zero and points at the first one that cannot be read. When
// data runs out it equals the string's length, as with "M 0 0 L 10" and offset 10. An arc flag may
// only be 0 or 1, an exponent without digits leaves the 'e' unread, and a number too large for a
// double is reported at its first digit.
TEST(WarpPathData, ReportsWhereMalformedDataBreaks) {
    struct Case {
        const char* d;
        std::size_t offset;
        const char* what;
    };
    const Case cases[] = {
        {"M 0 0 L 10 x", 11, "unexpected 'x'"},
        {"L 10 10", 0, "unexpected 'L'"},
        {"M 0 0 L 10", 10, "the data ends too early"},
        {"M 0 0 A 1 1 0 2 0 10 0", 14, "unexpected '2'"},
        {"M 1e 5", 3, "unexpected 'e'"},
        {"M 0 0 10", 8, "the data ends too early"},
        {"M 0,0 L 5,", 10, "the data ends too early"},
        {"M 0 0 Z 5", 8, "unexpected '5'"},
        {"M 0 0 L 1e999 0", 8, "unexpected '1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        Geom::PathVector pv;
        warp::SyntaxError error;
        EXPECT_FALSE(warp::parsePathData(c.d, pv, &error));
        EXPECT_EQ(error.offset, c.offset);
        EXPECT_EQ(error.what, c.what);
    }
    // Blank data is valid and gives no paths, and a null error pointer is accepted on success.
    Geom::PathVector pv;
    EXPECT_TRUE(warp::parsePathData("  ", pv, nullptr));
    EXPECT_TRUE(pv.empty());
    // A second decimal point starts a new number, so this reads 1.5, then .5, and the remaining
    // pair 2 2 becomes an implicit lineto.
    EXPECT_TRUE(warp::parsePathData("M1.5.5 2 2", pv, nullptr));
}

TEST(WarpTransform, AppliesAListFromItsLastEntry) {
    struct Case {
        const char* transform;
        double x, y;
        double ex, ey;
    };
    // With "translate(10 20) scale(2)" the point (1, 1) is first doubled to (2, 2), then moved to
    // (12, 22). Swapping the entries moves it to (11, 21) first and gives (22, 42). The matrix
    // entry maps (1, 1) to 1+3+5 = 9 and 2+4+6 = 12, which pins the column order of its six
    // numbers.
    const Case cases[] = {
        {"", 3, 4, 3, 4},
        {"translate(10 20) scale(2)", 1, 1, 12, 22},
        {"scale(2),translate(10,20)", 1, 1, 22, 42},
        {"translate(5)", 1, 1, 6, 1},
        {"scale(2 3)", 1, 1, 2, 3},
        {"rotate(90)", 1, 0, 0, 1},
        {"rotate(90 10 10)", 20, 10, 10, 20},
        {"matrix(1 2 3 4 5 6)", 1, 1, 9, 12},
        {"skewX(45)", 0, 10, 10, 10},
        {"skewY(45)", 10, 0, 10, 10},
        {" translate( -1e1 , +2 )\n", 0, 0, -10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform);
        const Geom::Point p = apply(c.transform, c.x, c.y);
        EXPECT_NEAR(p[Geom::X], c.ex, 1e-12);
        EXPECT_NEAR(p[Geom::Y], c.ey, 1e-12);
    }
    struct Bad {
        const char* transform;
        std::size_t offset;
    };
    // A wrong count of arguments is reported at the function's name, offset 0, since no single
    // character is at fault. The other mistakes point at the character where reading stopped, or
    // at the string's end: "foo" breaks at 3, where an opening parenthesis should follow.
    const Bad bad[] = {
        {"translate(10 20", 15}, {"rotate(1 2)", 0}, {"scale(a)", 6}, {"foo", 3}, {"(1)", 0},
        {"matrix(1 2 3)", 0}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.transform);
        Geom::Affine m;
        warp::SyntaxError error;
        EXPECT_FALSE(warp::parseTransform(b.transform, m, &error));
        EXPECT_EQ(error.offset, b.offset) << error.what;
    }
}

// Lengths come out in CSS pixels at 96 to the inch, so 10mm is 960 / 25.4 and 3pt is 3 * 96 / 72 =
// 4. Units that depend on a font or a viewport are refused, as are a missing number, an
// overflowing one and a space before the unit.
TEST(WarpNumbers, ReadsLengthsAndNumberLists) {
    double v = 0;
    EXPECT_TRUE(warp::parseLength(" 12 ", v));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(warp::parseLength("1in", v));
    EXPECT_EQ(v, 96);
    EXPECT_TRUE(warp::parseLength("10mm", v));
    EXPECT_NEAR(v, 37.795275590551, 1e-9);
    EXPECT_TRUE(warp::parseLength("3pt", v));
    EXPECT_EQ(v, 4);
    for (const char* bad : {"5%", "2em", "1ex", "", "px", "1e999", "3 px"}) {
        EXPECT_FALSE(warp::parseLength(bad, v)) << bad;
    }

    std::vector<double> xy;
    // Numbers may be parted by white space, by one comma with space around it, or just by a sign:
    // "-5e-1-6" reads as -0.5 and -6.
    EXPECT_TRUE(warp::parseNumberList("1,2 3 ,4\n-5e-1-6", xy, nullptr));
    EXPECT_EQ(xy, (std::vector<double>{1, 2, 3, 4, -0.5, -6}));
    warp::SyntaxError error;
    xy.clear();
    // A second comma stands where a number is due, and a trailing comma needs a number after it,
    // so the error for "1 2," lies at the string's end.
    EXPECT_FALSE(warp::parseNumberList("1,,2", xy, &error));
    EXPECT_EQ(error.offset, 2u);
    EXPECT_FALSE(warp::parseNumberList("1 2,", xy, &error));
    EXPECT_EQ(error.offset, 4u);
}

TEST(WarpArcs, BecomeCubicsWithinTheTolerance) {
    struct Case {
        const char* name;
        const char* d;
        Geom::Point centre;
        double rx, ry;
    };
    // Each centre follows from the arc's ends and flags. In the last case the chord is 100 long
    // and radii of 1 cannot span it, so they grow to 50 around the chord's middle (50, 0).
    const Case cases[] = {
        {"three quarters, large arc", "M 100 0 A 100 100 0 1 0 0 100", {0, 0}, 100, 100},
        {"half ellipse", "M 0 0 A 300 60 0 0 0 600 0", {300, 0}, 300, 60},
        {"radii too small are scaled up", "M 0 0 A 1 1 0 0 1 100 0", {50, 0}, 50, 50},
    };
    for (const Case& c : cases) {
        for (double tol : {1e-1, 1e-3, 1e-5}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(tol));
            const std::vector<Subpath> subs = cubics(c.d, Geom::identity(), tol);
            EXPECT_LE(ellipseError(subs, c.centre, c.rx, c.ry), tol);
        }
    }
    // A stretched frame stretches the error: the pieces are cut for the stretched size.
    const std::vector<Subpath> wide = cubics("M 0 0 A 10 10 0 0 1 20 0", Geom::Scale(40, 1), 1e-3);
    // The circle of radius 10 around (10, 0) becomes an ellipse around (400, 0) with rays 400 and
    // 10. Cutting it for the unscaled size would let the error grow up to fortyfold.
    EXPECT_LE(ellipseError(wide, Geom::Point(400, 0), 400, 10), 1e-3);
    // Sweep 1 with y growing down turns through (50, -50).
    const std::vector<Subpath> up = cubics("M 0 0 A 50 50 0 0 1 100 0");
    // With y growing down, top() is the smallest y. The half circle of radius 50 reaches -50, so a
    // wrong sweep direction would leave the top near 0.
    EXPECT_LT(warp::subpathBounds(up)->top(), -49.99);
    // A zero ray makes the arc its chord.
    const std::vector<Subpath> chord = cubics("M 0 0 A 0 5 0 0 1 10 10");
    ASSERT_EQ(chord[0].segments.size(), 1u);
    EXPECT_EQ(chord[0].segments[0].p[3], Geom::Point(10, 10));
}

TEST(WarpShapes, OutlineRoundedRectsAndEllipses) {
    // The arguments are x, y, width, height and the two corner radii. The outline starts after the
    // top left corner, at x + 10 = 20 and y = 20, and its bottom lies at 20 + 50 = 70.
    const Geom::PathVector rect = warp::rectPath(10, 20, 100, 50, 10, 5);
    const std::vector<Subpath> subs = warp::toCubicSubpaths(rect, Geom::identity(), 1e-4);
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_TRUE(subs[0].closed);
    EXPECT_EQ(subs[0].start, Geom::Point(20, 20));
    const Geom::OptRect box = warp::subpathBounds(subs);
    EXPECT_NEAR(box->left(), 10, 1e-9);
    EXPECT_NEAR(box->bottom(), 70, 1e-9);
    const Geom::PathVector e = warp::ellipsePath(0, 0, 30, 20);
    const std::vector<Subpath> oval = warp::toCubicSubpaths(e, Geom::identity(), 1e-4);
    EXPECT_EQ(oval[0].start, Geom::Point(30, 0));
    EXPECT_LE(ellipseError(oval, Geom::Point(0, 0), 30, 20), 1e-4);
}

TEST(WarpFormat, WritesAbsoluteCommandsToTheTolerance) {
    // The sample mixes a tiny negative, a long fraction, a number below the tolerance and one with
    // a short fraction, so that rounding, trimming of zeros and the sign of zero show in one
    // string.
    Subpath s;
    s.start = Geom::Point(1, -0.00001);
    Cubic c;
    c.p[0] = s.start;
    c.p[1] = Geom::Point(1.23456789, 2);
    c.p[2] = Geom::Point(-3.5, 1e-7);
    c.p[3] = Geom::Point(100, 200.5);
    s.segments.push_back(c);
    s.closed = true;
    Subpath dot;
    dot.start = Geom::Point(7, 8);
    // At 0.01 four decimals are kept: 1.23456789 becomes 1.2346, and -0.00001 becomes a plain 0
    // with no minus sign. A subpath without segments is written as its moveto alone.
    EXPECT_EQ(warp::formatPathData({s, dot}, 0.01), "M 1 0 C 1.2346 2 -3.5 0 100 200.5 Z M 7 8");
    // The finer tolerance keeps the small values, written out in plain decimals and without an
    // exponent.
    EXPECT_EQ(warp::formatPathData({s}, 1e-9),
              "M 1 -0.00001 C 1.23456789 2 -3.5 0.0000001 100 200.5 Z");
    EXPECT_EQ(warp::formatPathData({}, 0.01), "");
}
