// SPDX-License-Identifier: MIT
#include "deform/RBezierDeform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

#include "REnvelopeFixture.h"
#include "RTestSupport.h"
#include "deform/RBezierMap.h"
#include "deform/RBezierUndeform.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "quadrix/Mapper.h"
#include "quadrix/RQuadrix.h"

namespace {

// Every envelope below lies over the source square from (0, 0) to (100, 100), and is about
// that size itself; tolerances are quoted as shares of it.
constexpr double kSize = 100.0;
constexpr double kKappa = 0.5522847498;  // quarter circle handle length over radius
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Pt {
    double x;
    double y;
};

Pt operator+(Pt a, Pt b) {
    return {a.x + b.x, a.y + b.y};
}
Pt operator-(Pt a, Pt b) {
    return {a.x - b.x, a.y - b.y};
}
Pt operator*(Pt a, double s) {
    return {a.x * s, a.y * s};
}
double dist(Pt a, Pt b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
Pt pt(const RCoord<double>& c) {
    return {c.xval(), c.yval()};
}
RCoord<double> co(Pt p) {
    return RCoord<double>(p.x, p.y);
}

RBezier cubic(Pt a, Pt b, Pt c, Pt d) {
    return RBezier(co(a), co(b), co(c), co(d));
}
/// A line as a cubic with inner points at thirds.
RBezier line(Pt a, Pt b) {
    return cubic(a, a + (b - a) * (1.0 / 3.0), b - (b - a) * (1.0 / 3.0), b);
}
/// A line as arcToBezier writes it: a, a, b, b (zero speed at both ends).
RBezier flatLine(Pt a, Pt b) {
    return cubic(a, a, b, b);
}
/// Quarter circle about c from angle a0 to a0 + 90 degrees (or back when ccw is false).
RBezier quarter(Pt c, double r, double a0deg, bool ccw = true) {
    const double a0 = a0deg * M_PI / 180.0;
    const double a1 = a0 + (ccw ? 0.5 : -0.5) * M_PI;
    const Pt p0 = c + Pt{std::cos(a0), std::sin(a0)} * r;
    const Pt p3 = c + Pt{std::cos(a1), std::sin(a1)} * r;
    const double k = (ccw ? 1.0 : -1.0) * kKappa * r;
    return cubic(p0, p0 + Pt{-std::sin(a0), std::cos(a0)} * k,
                 p3 - Pt{-std::sin(a1), std::cos(a1)} * k, p3);
}

/// The part of b between parameters a and c, by blossoming.
RBezier subCubic(const RBezier& b, double a, double c) {
    auto blossom = [&](double u1, double u2, double u3) {
        Pt q[4] = {pt(b[0]), pt(b[1]), pt(b[2]), pt(b[3])};
        const double us[3] = {u1, u2, u3};
        for (int level = 0; level < 3; ++level) {
            for (int i = 0; i < 3 - level; ++i) {
                q[i] = q[i] * (1.0 - us[level]) + q[i + 1] * us[level];
            }
        }
        return q[0];
    };
    return cubic(blossom(a, a, a), blossom(a, a, c), blossom(a, c, c), blossom(c, c, c));
}

RBezierCurve curveOf(const std::vector<RBezier>& segments) {
    RBezierCurve c;
    for (const RBezier& b : segments) {
        c.getSegments().add(b);
    }
    return c;
}

std::vector<RBezier> segmentsOf(const RBezierCurve& c) {
    std::vector<RBezier> v;
    const RList<RBezier>& list = c.getSegments();
    for (unsigned i = 0; i < list.length(); ++i) {
        v.push_back(list[i]);
    }
    return v;
}

// ---- Outlines (source coordinates, inside the source square) ----

struct Outline {
    const char* name;
    std::vector<RBezier> segments;
};

std::vector<Outline> outlines() {
    std::vector<Outline> v;
    const Pt c{50, 50};
    v.push_back(
        {"circle",
         {quarter(c, 35, 0), quarter(c, 35, 90), quarter(c, 35, 180), quarter(c, 35, 270)}});
    // Straight parts written as a, a, b, b, corners as quarter circles of radius 12.
    const double r = 12;
    v.push_back({"rounded rectangle",
                 {flatLine({15 + r, 20}, {85 - r, 20}), quarter({85 - r, 20 + r}, r, 270),
                  flatLine({85, 20 + r}, {85, 80 - r}), quarter({85 - r, 80 - r}, r, 0),
                  flatLine({85 - r, 80}, {15 + r, 80}), quarter({15 + r, 80 - r}, r, 90),
                  flatLine({15, 80 - r}, {15, 20 + r}), quarter({15 + r, 20 + r}, r, 180)}});
    v.push_back({"S-curve",
                 {cubic({10, 50}, {10, 92}, {50, 92}, {50, 50}),
                  cubic({50, 50}, {50, 8}, {90, 8}, {90, 50})}});
    std::vector<RBezier> rays;
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4.0;
        const Pt end = c + Pt{std::cos(a), std::sin(a)} * 42.0;
        rays.push_back(k % 2 == 0 ? line(c, end) : flatLine(end, c));
    }
    v.push_back({"lines in every direction", rays});
    // A closed glyph-like outline: sharp corners, a bowl, a tail and a straight stem.
    v.push_back({"glyph",
                 {line({20, 10}, {35, 10}), line({35, 10}, {35, 45}),
                  cubic({35, 45}, {45, 30}, {75, 25}, {80, 50}),
                  cubic({80, 50}, {86, 75}, {60, 92}, {40, 85}),
                  cubic({40, 85}, {30, 82}, {25, 75}, {28, 70}), line({28, 70}, {35, 66}),
                  cubic({35, 66}, {45, 75}, {64, 74}, {64, 55}),
                  cubic({64, 55}, {64, 35}, {40, 40}, {35, 60}), line({35, 60}, {35, 90}),
                  flatLine({35, 90}, {20, 90}), line({20, 90}, {20, 10})}});
    return v;
}

// ---- Envelopes ----

using quadrix_test::build;
using quadrix_test::Envelope;

std::vector<Envelope> envelopes() {
    return quadrix_test::deformEnvelopes();
}

Pt image(RQuadrix& q, Pt p) {
    q.xform(p.x, p.y);
    return p;
}

// ---- Measuring two curves against each other ----
//
// A trace is one source segment's exact image, or its deformed pieces, as one polyline
// through dense samples of its parts (each part over a source parameter range). The
// distance from a point to a trace is found near the corresponding source parameter for
// the first point of a curve and by a local walk from the previous answer after that (both
// curves run the same way), then refined to the exact curve by golden section wherever the
// polyline bound (distance plus the edge's sag) is not clearly below the tolerance.

constexpr int kImageEdges = 1024;
constexpr int kMinPieceEdges = 8;

struct Part {
    bool isImage;  // evaluated through the envelope; otherwise a cubic of its own
    Pt c[4];       // control points of the source segment (image) or of the piece
    double t0, t1;
};

Part makePart(bool isImage, const RBezier& b, double t0, double t1) {
    return Part{isImage, {pt(b[0]), pt(b[1]), pt(b[2]), pt(b[3])}, t0, t1};
}

struct Trace {
    std::vector<Part> parts;
    std::vector<Pt> v;        // every part's samples, parts one after another
    std::vector<double> u;    // source parameter of each vertex
    std::vector<double> s;    // local parameter of each vertex in its part
    std::vector<int> part;    // part of each edge; -1 for the joint between two parts
    std::vector<double> sag;  // bound on the curve's distance from each edge
};

Pt evalPart(RQuadrix& q, const Part& p, double s) {
    const double w = 1.0 - s;
    const double b0 = w * w * w, b1 = 3.0 * w * w * s, b2 = 3.0 * w * s * s, b3 = s * s * s;
    const Pt x{b0 * p.c[0].x + b1 * p.c[1].x + b2 * p.c[2].x + b3 * p.c[3].x,
               b0 * p.c[0].y + b1 * p.c[1].y + b2 * p.c[2].y + b3 * p.c[3].y};
    return p.isImage ? image(q, x) : x;
}

double segDist(const Pt& p, const Pt& a, const Pt& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double px = p.x - a.x, py = p.y - a.y;
    const double dd = dx * dx + dy * dy;
    double f = dd > 0 ? (px * dx + py * dy) / dd : 0;
    f = f < 0 ? 0 : (f > 1 ? 1 : f);
    const double ex = px - dx * f, ey = py - dy * f;
    return std::sqrt(ex * ex + ey * ey);
}

/// Appends part p as edges equal parameter steps, each with the sag bound from its midpoint.
void addPart(RQuadrix& q, Trace& t, const Part& p, int edges) {
    const int index = static_cast<int>(t.parts.size());
    t.parts.push_back(p);
    if (!t.v.empty()) {
        t.part.push_back(-1);
        t.sag.push_back(0.0);
    }
    Pt previous = evalPart(q, p, 0.0);
    t.v.push_back(previous);
    t.s.push_back(0.0);
    t.u.push_back(p.t0);
    for (int i = 1; i <= edges; ++i) {
        const double s = static_cast<double>(i) / edges;
        const Pt mid = evalPart(q, p, (i - 0.5) / edges);
        const Pt next = evalPart(q, p, s);
        t.part.push_back(index);
        t.sag.push_back(2.0 * segDist(mid, previous, next));
        t.v.push_back(next);
        t.s.push_back(s);
        t.u.push_back(p.t0 + (p.t1 - p.t0) * s);
        previous = next;
    }
}

Trace imageTrace(RQuadrix& q, const RBezier& segment) {
    Trace t;
    addPart(q, t, makePart(true, segment, 0.0, 1.0), kImageEdges);
    return t;
}

/// Pieces (parts that are cubics of their own) as one trace, each with edges in proportion
/// to its share of the source segment.
Trace pieceTrace(RQuadrix& q, const std::vector<Part>& pieces) {
    Trace t;
    std::size_t vertices = 0;
    for (const Part& p : pieces) {
        vertices += static_cast<std::size_t>(std::max(
                        kMinPieceEdges, static_cast<int>(std::ceil((p.t1 - p.t0) * kImageEdges)))) +
                    1;
    }
    t.parts.reserve(pieces.size());
    t.v.reserve(vertices);
    t.u.reserve(vertices);
    t.s.reserve(vertices);
    t.part.reserve(vertices);
    t.sag.reserve(vertices);
    for (const Part& p : pieces) {
        const int edges =
            std::max(kMinPieceEdges, static_cast<int>(std::ceil((p.t1 - p.t0) * kImageEdges)));
        addPart(q, t, p, edges);
    }
    return t;
}

/// Exact distance from x to part p near its local parameter range [lo, hi].
double refine(RQuadrix& q, const Part& p, Pt x, double lo, double hi) {
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double a = lo, b = hi;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = dist(evalPart(q, p, c), x), fd = dist(evalPart(q, p, d), x);
    for (int it = 0; it < 32; ++it) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = dist(evalPart(q, p, c), x);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = dist(evalPart(q, p, d), x);
        }
    }
    return std::min(std::min(fc, fd),
                    std::min(dist(evalPart(q, p, lo), x), dist(evalPart(q, p, hi), x)));
}

/// The edge of t nearest x among edges [from, to], by squared distance (the hot loop of
/// every measure here: raw pointers and no square root, so that it stays fast unoptimised).
void scan(const Trace& t, Pt x, int from, int to, double& bestSq, int& edge) {
    const Pt* v = t.v.data();
    for (int j = from; j <= to; ++j) {
        const double dx = v[j + 1].x - v[j].x, dy = v[j + 1].y - v[j].y;
        const double px = x.x - v[j].x, py = x.y - v[j].y;
        const double dd = dx * dx + dy * dy;
        double f = dd > 0 ? (px * dx + py * dy) / dd : 0;
        f = f < 0 ? 0 : (f > 1 ? 1 : f);
        const double ex = px - dx * f, ey = py - dy * f;
        const double d = ex * ex + ey * ey;
        if (d < bestSq) {
            bestSq = d;
            edge = j;
        }
    }
}

/// The edge of b nearest x: around the source parameter u when start is negative (a stride
/// over the vertices, then the edges around the best), else walking from edge start while
/// the best edge lies at an end of the window.
int nearestEdge(const Trace& b, Pt x, double u, int start, double& best) {
    const int last = static_cast<int>(b.v.size()) - 2;
    best = HUGE_VAL;
    int edge = 0;
    constexpr int kWindow = 8;
    if (start < 0) {
        const int j0 = std::max(
            0,
            static_cast<int>(std::lower_bound(b.u.begin(), b.u.end(), u - 0.05) - b.u.begin()) - 1);
        const int j1 = std::min(
            last,
            static_cast<int>(std::upper_bound(b.u.begin(), b.u.end(), u + 0.05) - b.u.begin()));
        double coarse = HUGE_VAL;
        for (int j = j0; j <= j1 + 1; j += 4) {
            const double d = dist(x, b.v[j]);
            if (d < coarse) {
                coarse = d;
                start = j;
            }
        }
    }
    int from = std::max(0, start - kWindow), to = std::min(last, start + kWindow);
    scan(b, x, from, to, best, edge);
    // Within one of the end: a joint between parts has no length and ties with its neighbour.
    while (edge >= to - 1 && to < last) {
        from = to + 1;
        to = std::min(last, to + kWindow);
        scan(b, x, from, to, best, edge);
    }
    while (edge <= from + 1 && from > 0) {
        to = from - 1;
        from = std::max(0, from - kWindow);
        scan(b, x, from, to, best, edge);
    }
    best = std::sqrt(best);
    return edge;
}

/// Largest distance from the vertices of a to the curve b. Distances whose polyline bound
/// exceeds refineAbove are refined to the exact curve. Stops early, returning the value
/// found, once it exceeds stopAbove.
double oneWay(RQuadrix& q, const Trace& a, const Trace& b, double refineAbove, double stopAbove) {
    double worst = 0;
    int hint = -1;
    for (std::size_t i = 0; i < a.v.size(); ++i) {
        double best = HUGE_VAL;
        const int edge = nearestEdge(b, a.v[i], a.u[i], hint, best);
        hint = edge;
        double value = best + b.sag[edge];
        const int p = b.part[edge];
        if (p >= 0 && !(value <= refineAbove)) {
            // The edge, its neighbours in the same part, on the exact curve.
            const double lo = edge > 0 && b.part[edge - 1] == p ? b.s[edge - 1] : b.s[edge];
            const double hi = edge + 2 < static_cast<int>(b.v.size()) && b.part[edge + 1] == p
                                  ? b.s[edge + 2]
                                  : b.s[edge + 1];
            value = std::min(value, refine(q, b.parts[p], a.v[i], lo, hi));
        } else if (p < 0) {
            value = best;  // the joint's ends are points of both parts
        }
        if (!(value <= worst)) {
            worst = value;
        }
        if (!(worst <= stopAbove)) {
            return worst;
        }
    }
    return worst;
}

/// Largest distance between a and b, both ways: exact above half of tol.
double twoWay(RQuadrix& q, const Trace& a, const Trace& b, double tol) {
    return std::max(oneWay(q, a, b, 0.5 * tol, HUGE_VAL), oneWay(q, b, a, 0.5 * tol, HUGE_VAL));
}

/// Whether a and b lie within tol of each other, both ways (stops at the first miss). b is
/// measured first: called with the pieces as b, a piece that strays shows there soonest.
bool within(RQuadrix& q, const Trace& a, const Trace& b, double tol) {
    return oneWay(q, b, a, tol, tol) <= tol && oneWay(q, a, b, tol, tol) <= tol;
}

struct Deformed {
    int result;
    std::vector<RBezier> pieces;
    std::vector<RDeformSpan> spans;
};

Deformed deform(RQuadrix& q, const std::vector<RBezier>& in, double tol) {
    RBezierCurve out;
    Deformed d;
    d.result = deformBezierCurve(q, curveOf(in), tol, out, &d.spans);
    d.pieces = segmentsOf(out);
    return d;
}

/// The pieces of d that came from input segment k, as a trace.
Trace tracePieces(RQuadrix& q, const Deformed& d, int k) {
    std::vector<Part> pieces;
    for (std::size_t i = 0; i < d.pieces.size(); ++i) {
        if (d.spans[i].segment == k) {
            pieces.push_back(makePart(false, d.pieces[i], d.spans[i].t0, d.spans[i].t1));
        }
    }
    return pieceTrace(q, pieces);
}

/// The exact image of every input segment, densely sampled.
std::vector<Trace> imagesOf(RQuadrix& q, const std::vector<RBezier>& in) {
    std::vector<Trace> images;
    for (const RBezier& b : in) {
        images.push_back(imageTrace(q, b));
    }
    return images;
}

/// Largest distance, both ways, between every input segment's exact image and its pieces.
double deviation(RQuadrix& q, const std::vector<Trace>& images, const Deformed& d, double tol) {
    double worst = 0;
    for (std::size_t k = 0; k < images.size(); ++k) {
        worst = std::max(worst, twoWay(q, images[k], tracePieces(q, d, static_cast<int>(k)), tol));
    }
    return worst;
}

/// Whether x lies farther than tol from every point of the curve that t traces: from every
/// edge by more than tol plus the edge's sag.
bool farFrom(const Trace& t, Pt x, double tol) {
    for (std::size_t e = 0; e + 1 < t.v.size(); ++e) {
        if (!(segDist(x, t.v[e], t.v[e + 1]) - t.sag[e] > tol)) {
            return false;
        }
    }
    return true;
}

/// Smallest n for which n equal parameter pieces, each made by mapping its four control
/// points, lie within tol of the image, given that fewer than atLeast pieces do not (they
/// missed a coarser tol already, and what misses a coarser tol misses a finer one). Every
/// count from atLeast up is tried: whether n pieces meet tol is not monotone in n (a piece
/// boundary that lands on a knot of a general side helps), and the smallest count that
/// happens to meet it is the fair one to set against.
int uniformCount(RQuadrix& q, const RBezier& segment, const Trace& img, double tol, int atLeast) {
    // Source parameter of the last quick rejection: the next count is tried from there, as
    // the same place usually rejects it too.
    double lastMiss = 0.0;
    auto meets = [&](int n) {
        std::vector<Part> pieces(static_cast<std::size_t>(n));
        const int first = std::min(n - 1, static_cast<int>(lastMiss * n));
        int hint = -1;
        for (int j = 0; j < n; ++j) {
            const int i = (first + j) % n;
            Part& p = pieces[static_cast<std::size_t>(i)];
            p.isImage = false;
            p.t0 = static_cast<double>(i) / n;
            p.t1 = static_cast<double>(i + 1) / n;
            const RBezier sub = subCubic(segment, p.t0, p.t1);
            // Neighbouring pieces share their end point: it is mapped once.
            p.c[0] = j == 0 || i == 0 ? image(q, pt(sub[0]))
                                      : pieces[static_cast<std::size_t>(i - 1)].c[3];
            p.c[1] = image(q, pt(sub[1]));
            p.c[2] = image(q, pt(sub[2]));
            p.c[3] = image(q, pt(sub[3]));
            // Quick rejection: a piece with a point clearly farther than tol from the image
            // (farther than tol from the polyline, plus the sag of the nearest edge)
            // already decides, before the pieces are traced. The local walk finds such a
            // point; a scan of every edge confirms it.
            for (double f : {0.25, 0.5, 0.75}) {
                const Pt x = evalPart(q, p, f);
                double best = HUGE_VAL;
                hint = nearestEdge(img, x, p.t0 + f * (p.t1 - p.t0), i == 0 ? -1 : hint, best);
                if (best - img.sag[hint] > tol && farFrom(img, x, tol)) {
                    lastMiss = p.t0 + f * (p.t1 - p.t0);
                    return false;
                }
            }
        }
        return within(q, img, pieceTrace(q, pieces), tol);
    };
    for (int n = std::max(1, atLeast);; ++n) {
        if (n >= 1 << 14 || meets(n)) {
            return n;
        }
    }
}

bool joined(const std::vector<RBezier>& pieces, std::size_t from, std::size_t to) {
    for (std::size_t i = from + 1; i < to; ++i) {
        if (!(pieces[i - 1][3] == pieces[i][0])) {
            return false;
        }
    }
    return true;
}

const double kTolShares[] = {1e-1, 1e-2, 1e-3, 1e-4, 1e-5};

// ---- Accuracy over the table ----

TEST(RBezierDeformAccuracy, OutputAndImageWithinTolBothWaysOverTheTable) {
    for (const Envelope& e : envelopes()) {
        auto q = build(e);
        for (const Outline& o : outlines()) {
            const std::vector<Trace> images = imagesOf(*q, o.segments);
            for (double share : kTolShares) {
                const double tol = share * kSize;
                char trace[160];
                std::snprintf(trace, sizeof trace, "%s through %s, tol %g", o.name, e.name, tol);
                SCOPED_TRACE(trace);
                const Deformed d = deform(*q, o.segments, tol);
                EXPECT_EQ(d.result, 0);
                ASSERT_EQ(d.spans.size(), d.pieces.size());
                EXPECT_LE(deviation(*q, images, d, tol), tol);
            }
        }
    }
}

TEST(RBezierDeformAccuracy, EndPointsAreTheMappedPointsAndPiecesJoin) {
    for (const Envelope& e : envelopes()) {
        auto q = build(e);
        for (const Outline& o : outlines()) {
            SCOPED_TRACE(std::string(o.name) + " through " + e.name);
            const Deformed d = deform(*q, o.segments, 1e-3 * kSize);
            // Spans cover every input segment from 0 to 1 in order, and the pieces of one
            // segment share their end points exactly.
            std::size_t i = 0;
            for (std::size_t k = 0; k < o.segments.size(); ++k) {
                ASSERT_LT(i, d.spans.size());
                const std::size_t from = i;
                EXPECT_EQ(d.spans[i].segment, static_cast<int>(k));
                EXPECT_EQ(d.spans[i].t0, 0.0);
                while (i + 1 < d.spans.size() && d.spans[i + 1].segment == static_cast<int>(k)) {
                    EXPECT_EQ(d.spans[i + 1].t0, d.spans[i].t1);
                    ++i;
                }
                EXPECT_EQ(d.spans[i].t1, 1.0);
                ++i;
                EXPECT_TRUE(joined(d.pieces, from, i));
                const Pt start = image(*q, pt(o.segments[k][0]));
                const Pt end = image(*q, pt(o.segments[k][3]));
                EXPECT_EQ(quadrix_test::bits(d.pieces[from][0].xval()),
                          quadrix_test::bits(start.x));
                EXPECT_EQ(quadrix_test::bits(d.pieces[from][0].yval()),
                          quadrix_test::bits(start.y));
                EXPECT_EQ(quadrix_test::bits(d.pieces[i - 1][3].xval()), quadrix_test::bits(end.x));
                EXPECT_EQ(quadrix_test::bits(d.pieces[i - 1][3].yval()), quadrix_test::bits(end.y));
            }
            EXPECT_EQ(i, d.spans.size());
        }
        // Closed input stays closed: the circle's last piece ends where its first begins.
        const Deformed circle = deform(*q, outlines()[0].segments, 1e-4 * kSize);
        EXPECT_TRUE(joined(circle.pieces, 0, circle.pieces.size()));
        EXPECT_TRUE(circle.pieces.back()[3] == circle.pieces.front()[0]);
    }
}

TEST(RBezierDeformAccuracy, LinesTheMappingKeepsStraightStayOneStraightCubic) {
    // The blend is linear in t for a fixed s, so a vertical line's image is straight in
    // every envelope; with both codes 0 it is also linear in s for a fixed t, so horizontal
    // lines stay straight too. Each gives one straight cubic per segment at any tol, inner
    // points at thirds. The third vertical line runs back on itself (up to 51.5, down to
    // 49.4, up to 60) and still covers one straight stretch.
    const std::vector<RBezier> vertical = {line({30, 10}, {30, 90}), flatLine({70, 95}, {70, 5}),
                                           cubic({50, 20}, {50, 80}, {50, 30}, {50, 60})};
    const std::vector<RBezier> horizontal = {line({10, 30}, {90, 30}), flatLine({95, 70}, {5, 70})};
    for (const Envelope& e : envelopes()) {
        auto q = build(e);
        std::vector<RBezier> lines = vertical;
        if (e.code2 == 0 && e.code3 == 0) {
            lines.insert(lines.end(), horizontal.begin(), horizontal.end());
        }
        for (double share : {1e-1, 1e-5}) {
            SCOPED_TRACE(std::string(e.name) + ", tol share " + std::to_string(share));
            const Deformed d = deform(*q, lines, share * kSize);
            EXPECT_EQ(d.result, 0);
            ASSERT_EQ(d.pieces.size(), lines.size());
            for (const RBezier& b : d.pieces) {
                const Pt a = pt(b[0]), z = pt(b[3]);
                EXPECT_POINT_NEAR(b[1], co(a + (z - a) * (1.0 / 3.0)), 1e-12 * kSize);
                EXPECT_POINT_NEAR(b[2], co(z - (z - a) * (1.0 / 3.0)), 1e-12 * kSize);
            }
        }
    }
}

TEST(RBezierDeformAccuracy, AVerticalLineThatPassesItsEndAndComesBackKeepsItsTip) {
    // Straight in every envelope, but no longer its chord: y runs past the end (to about 83
    // and down to 60, or below 5 and back up to 30), and that stretch must be drawn too.
    const std::vector<RBezier> in = {cubic({40, 20}, {40, 95}, {40, 95}, {40, 60}),
                                     cubic({60, 80}, {60, -10}, {60, -10}, {60, 30})};
    for (const Envelope& e : envelopes()) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        const double tol = 1e-3 * kSize;
        const Deformed d = deform(*q, in, tol);
        EXPECT_EQ(d.result, 0);
        EXPECT_LE(deviation(*q, imagesOf(*q, in), d, tol), tol);
    }
}

TEST(RBezierDeformAccuracy, SplittingAnInputSegmentChangesTheResultByAtMostTol) {
    for (const Envelope& e : envelopes()) {
        auto q = build(e);
        for (const Outline& o : outlines()) {
            for (double share : kTolShares) {
                const double tol = share * kSize;
                for (std::size_t k : {std::size_t{0}, o.segments.size() / 2}) {
                    char trace[160];
                    std::snprintf(trace, sizeof trace, "%s through %s, tol %g, segment %zu", o.name,
                                  e.name, tol, k);
                    SCOPED_TRACE(trace);
                    std::vector<RBezier> split = o.segments;
                    split[k] = subCubic(o.segments[k], 0.0, 0.5);
                    split.insert(split.begin() + static_cast<long>(k) + 1,
                                 subCubic(o.segments[k], 0.5, 1.0));
                    const Deformed whole = deform(*q, o.segments, tol);
                    Deformed halves = deform(*q, split, tol);
                    // Pieces of the two halves, their spans put back on the whole segment.
                    for (RDeformSpan& s : halves.spans) {
                        if (s.segment == static_cast<int>(k)) {
                            s.t0 *= 0.5;
                            s.t1 *= 0.5;
                        } else if (s.segment == static_cast<int>(k) + 1) {
                            s.segment = static_cast<int>(k);
                            s.t0 = 0.5 + 0.5 * s.t0;
                            s.t1 = 0.5 + 0.5 * s.t1;
                        }
                    }
                    EXPECT_LE(twoWay(*q, tracePieces(*q, whole, static_cast<int>(k)),
                                     tracePieces(*q, halves, static_cast<int>(k)), tol),
                              tol);
                }
            }
        }
    }
}

// ---- Exact bounds through bilinear envelopes ----

/// The forward mapping as a plain point map: the fitter then checks every piece by samples,
/// taken through the Mapper's batch as the library's own deformation takes them.
struct SampledOnly {
    RQuadrix& q;
    quadrix::Mapper mapper{q};
    void operator()(double& x, double& y) const { q.xform(x, y); }
    void batch(const quadrix::Point* in, int n, quadrix::Point* out) const {
        mapper.map(in, static_cast<std::size_t>(n), out);
    }
};

TEST(RBezierDeformExactBound, BilinearPiecesAreWithinHalfTolAndNeverMoreThanBySamples) {
    // With both codes 0 a piece's image is bounded exactly; a piece so accepted must lie
    // within half of tol of the image both ways (the share that keeps splitting a segment
    // within tol), and since the exact check only adds acceptances, no segment of the input
    // may give more pieces than the sampled check alone gives it. Pieces that differ from
    // the sampled-only output (by span or control points) are the ones the bound accepted;
    // they are measured against the dense image of their own source range.
    std::vector<Envelope> table;
    for (const Envelope& e : envelopes()) {
        if (e.code2 == 0 && e.code3 == 0) {
            table.push_back(e);
        }
    }
    table.push_back({"strongly twisted",
                     {0, 0},
                     {100, 0},
                     {0, 100},
                     {40, 180},
                     0,
                     0,
                     {},
                     {},
                     0,
                     0,
                     kSize,
                     kSize});
    table.push_back(
        {"folded", {0, 0}, {100, 30}, {100, 100}, {0, 100}, 0, 0, {}, {}, 0, 0, kSize, kSize});
    std::vector<RBezier> cubics;
    for (const Outline& o : outlines()) {
        cubics.insert(cubics.end(), o.segments.begin(), o.segments.end());
    }
    // Beyond the source square (the mapping extrapolates), a loop and a cusp.
    cubics.push_back(cubic({-20, 50}, {30, 130}, {90, -30}, {120, 60}));
    cubics.push_back(cubic({20, 20}, {110, 90}, {-10, 90}, {80, 20}));
    cubics.push_back(cubic({10, 60}, {90, 10}, {10, 10}, {90, 60}));
    long exactPieces = 0;
    for (const Envelope& e : table) {
        auto q = build(e);
        for (double share : {1e-2, 1e-3, 1e-4}) {
            const double tol = share * kSize;
            for (std::size_t k = 0; k < cubics.size(); ++k) {
                char trace[160];
                std::snprintf(trace, sizeof trace, "cubic %zu through %s, tol %g", k, e.name, tol);
                SCOPED_TRACE(trace);
                const Deformed exact = deform(*q, {cubics[k]}, tol);
                RBezierCurve sampledOut;
                std::vector<RDeformSpan> sampledSpans;
                ASSERT_EQ(rbezier_map::fitMappedCurve(SampledOnly{*q}, kSize, curveOf({cubics[k]}),
                                                      tol, sampledOut, &sampledSpans),
                          0);
                const std::vector<RBezier> sampled = segmentsOf(sampledOut);
                EXPECT_EQ(exact.result, 0);
                EXPECT_LE(exact.pieces.size(), sampled.size());
                for (std::size_t i = 0; i < exact.pieces.size(); ++i) {
                    const RDeformSpan& sp = exact.spans[i];
                    bool same = false;
                    for (std::size_t j = 0; j < sampled.size() && !same; ++j) {
                        same = sampledSpans[j].t0 == sp.t0 && sampledSpans[j].t1 == sp.t1 &&
                               sampled[j] == exact.pieces[i];
                        for (int c = 0; c < 4 && same; ++c) {
                            same = sampled[j][c] == exact.pieces[i][c];
                        }
                    }
                    if (same) {
                        continue;
                    }
                    ++exactPieces;
                    const Trace img = imageTrace(*q, subCubic(cubics[k], sp.t0, sp.t1));
                    const Trace piece = pieceTrace(*q, {makePart(false, exact.pieces[i], 0, 1)});
                    EXPECT_LE(twoWay(*q, img, piece, 0.5 * tol), 0.5 * tol)
                        << "piece " << sp.t0 << " to " << sp.t1;
                }
            }
        }
    }
    // The bound has to have accepted pieces for the check above to mean anything.
    EXPECT_GT(exactPieces, 20);
}

// ---- Segment counts against uniform subdivision ----

TEST(RBezierDeformCount, AtMostHalfAsManySegmentsAsUniformSubdivision) {
    long adaptiveTotal = 0;
    long uniformTotal = 0;
    std::cout << "  envelope              tol/size  adaptive  uniform  ratio\n";
    for (const Envelope& e : envelopes()) {
        auto q = build(e);
        std::vector<std::vector<Trace>> images;
        std::vector<std::vector<int>> counts;
        for (const Outline& o : outlines()) {
            images.push_back(imagesOf(*q, o.segments));
            counts.emplace_back(o.segments.size(), 1);
        }
        for (double share : kTolShares) {
            const double tol = share * kSize;
            long adaptive = 0;
            long uniform = 0;
            std::size_t oi = 0;
            for (const Outline& o : outlines()) {
                adaptive += static_cast<long>(deform(*q, o.segments, tol).pieces.size());
                for (std::size_t k = 0; k < o.segments.size(); ++k) {
                    // A finer tol needs at least as many pieces as the coarser one before.
                    int& n = counts[oi][k];
                    n = uniformCount(*q, o.segments[k], images[oi][k], tol, n);
                    uniform += n;
                }
                ++oi;
            }
            char row[160];
            std::snprintf(row, sizeof row, "  %-22s %8.0e %9ld %8ld %6.2f\n", e.name, share,
                          adaptive, uniform, static_cast<double>(adaptive) / uniform);
            std::cout << row;
            adaptiveTotal += adaptive;
            uniformTotal += uniform;
        }
    }
    char row[160];
    std::snprintf(row, sizeof row, "  %-22s %8s %9ld %8ld %6.2f\n", "all", "", adaptiveTotal,
                  uniformTotal, static_cast<double>(adaptiveTotal) / uniformTotal);
    std::cout << row << std::flush;
    EXPECT_LE(2 * adaptiveTotal, uniformTotal);
}

// ---- Flattening ----

TEST(RBezierFlatten, PolylineWithinTolOfTheImageBothWays) {
    for (const Envelope& e : envelopes()) {
        auto q = build(e);
        for (const Outline& o : outlines()) {
            const std::vector<Trace> images = imagesOf(*q, o.segments);
            for (double share : {1e-2, 1e-4}) {
                const double tol = share * kSize;
                SCOPED_TRACE(std::string(o.name) + " through " + e.name + ", tol " +
                             std::to_string(tol));
                std::vector<RCoord<double>> points;
                std::vector<RDeformSpan> spans;
                EXPECT_EQ(flattenBezierCurve(*q, curveOf(o.segments), tol, points, &spans), 0);
                ASSERT_EQ(points.size(), spans.size() + 1);
                // Each edge as a straight cubic, so that the curve measure applies; a
                // connecting edge between input segments that do not join has t0 = t1.
                Deformed d{0, {}, {}};
                for (std::size_t i = 0; i < spans.size(); ++i) {
                    if (spans[i].t0 == spans[i].t1) {
                        EXPECT_EQ(spans[i].t0, 0.0);
                        EXPECT_POINT_NEAR(points[i + 1],
                                          co(image(*q, pt(o.segments[spans[i].segment][0]))), 0.0);
                        continue;
                    }
                    d.pieces.push_back(line(pt(points[i]), pt(points[i + 1])));
                    d.spans.push_back(spans[i]);
                }
                EXPECT_LE(deviation(*q, images, d, tol), tol);
            }
        }
    }
}

// A segment whose travel turns back (out and back along a line, or round a hairpin) has its
// tip between two of the fitter's samples: the image's tip must still lie within tol of what
// is emitted, as pieces and as a polyline.
TEST(RBezierDeformAccuracy, ASegmentThatTurnsBackKeepsItsTipWithinTol) {
    const Envelope leaning{"leaning", {0, 0}, {100, 0}, {-10, 100}, {80, 90}, 0,    0,
                           {},        {},     0,        0,          kSize,    kSize};
    const Envelope widening{"widening", {0, 0}, {100, 0}, {-10, 100}, {110, 110}, 0,    0,
                            {},         {},     0,        0,          kSize,      kSize};
    struct Case {
        Envelope e;
        RBezier segment;
        double tol;
    } const cases[] = {
        {leaning, cubic({60, 90}, {60, 90}, {50, 80}, {60, 90}), 0.008},
        {widening, cubic({20, 30}, {40, 40}, {20, 30}, {20, 30}), 0.06},
        {envelopes()[1], cubic({60, 90}, {60, 90}, {50, 80}, {60, 90}), 0.008},
        {envelopes()[4], cubic({20, 50}, {95, 44}, {95, 56}, {20, 50}), 0.01},
    };
    for (const Case& c : cases) {
        auto q = build(c.e);
        const std::vector<RBezier> in{c.segment};
        const std::vector<Trace> images = imagesOf(*q, in);
        char trace[160];
        std::snprintf(trace, sizeof trace, "(%g, %g) to (%g, %g) through %s, tol %g",
                      c.segment[0].xval(), c.segment[0].yval(), c.segment[2].xval(),
                      c.segment[2].yval(), c.e.name, c.tol);
        SCOPED_TRACE(trace);
        const Deformed d = deform(*q, in, c.tol);
        EXPECT_EQ(d.result, 0);
        EXPECT_LE(deviation(*q, images, d, c.tol), c.tol);
        std::vector<RCoord<double>> points;
        std::vector<RDeformSpan> spans;
        EXPECT_EQ(flattenBezierCurve(*q, curveOf(in), c.tol, points, &spans), 0);
        Deformed edges{0, {}, {}};
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            edges.pieces.push_back(line(pt(points[i]), pt(points[i + 1])));
            edges.spans.push_back(spans[i]);
        }
        EXPECT_LE(deviation(*q, images, edges, c.tol), c.tol);
    }
}

// Where a source segment crosses a general side's knot line the image turns a corner,
// which nine samples of a piece can straddle: this envelope (from a random sweep) once gave a
// piece 1.9 tol away from its image there, at an image corner of 15 degrees.
TEST(RBezierDeformAccuracy, ACornerAtAKnotLineIsKeptWithinTol) {
    const Envelope corner{"twelve and three handles",
                          {-0.028382360939101119, 0.00035194377902820475},
                          {0.00059457086136217863, -0.00053582391422982026},
                          {-0.027300217211469691, 0.021100108025210132},
                          {-0.011525154540324718, 0.015769993450230807},
                          12,
                          3,
                          {{-0.02578067239859283, -0.006450303604535499},
                           {-0.023906893411096173, 0.0047250740645254485},
                           {-0.022441876372560537, -0.0032060138471776719},
                           {-0.019828878686234355, -0.00047404929192886047},
                           {-0.017209457939843801, -0.0026314532980203954},
                           {-0.015115130739506506, 0.00089227122842188973},
                           {-0.012244414942009512, 0.0012434655807779477},
                           {-0.010129720207285897, -0.0021309859636587051},
                           {-0.0081772829978175691, -0.0021472929585165065},
                           {-0.0067651832898935668, -0.0079864303098073249},
                           {-0.0041845124177840049, -0.009442626252231261},
                           {-0.002033866320092342, -0.0091846925019717293}},
                          {{-0.021190591786325326, 0.024552932432847556},
                           {-0.021115886801374127, 0.014670636885757432},
                           {-0.013146250626310692, 0.021339005446526477}},
                          -0.00014796039663463872,
                          -0.052073836187112435,
                          0.015085542967273201,
                          0.032741109481943052};
    auto q = build(corner);
    const std::vector<RBezier> in{line({0.010554496618728634, -0.043446565277951543},
                                       {0.01487606792447926, -0.030953095237571605})};
    const double tol = 8.1998488166125923e-07;
    // The corner is a spike of the image narrower than the usual trace's edges.
    std::vector<Trace> images(1);
    addPart(*q, images[0], makePart(true, in[0], 0.0, 1.0), 400000);
    const Deformed d = deform(*q, in, tol);
    EXPECT_EQ(d.result, 0);
    EXPECT_LE(deviation(*q, images, d, tol), tol);
    std::vector<RCoord<double>> points;
    std::vector<RDeformSpan> spans;
    EXPECT_EQ(flattenBezierCurve(*q, curveOf(in), tol, points, &spans), 0);
    Deformed edges{0, {}, {}};
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        edges.pieces.push_back(line(pt(points[i]), pt(points[i + 1])));
        edges.spans.push_back(spans[i]);
    }
    EXPECT_LE(deviation(*q, images, edges, tol), tol);
}

// A general side's image jumps where the source leaves the rectangle past its end: the
// pieces on either side end at their own side's image, one straight piece bridges the gap
// at the crossing, and the call reports the piece no outline can follow.
TEST(RBezierDeformAccuracy, AJumpAtAKnotLineIsBridgedByOneStraightPiece) {
    auto q = build(envelopes()[4]);
    const RBezier segment = cubic({60, 95}, {90, 105}, {105, 100}, {120, 90});
    const Deformed d = deform(*q, {segment}, 1e-3 * kSize);
    EXPECT_EQ(d.result, 1);
    ASSERT_FALSE(d.pieces.empty());
    EXPECT_TRUE(joined(d.pieces, 0, d.pieces.size()));
    int bridges = 0;
    for (std::size_t i = 0; i < d.pieces.size(); ++i) {
        if (d.spans[i].t0 != d.spans[i].t1) {
            continue;
        }
        ++bridges;
        // Bezier x is 100 at the crossing; each end is its side's image there.
        const double u = d.spans[i].t0;
        EXPECT_NEAR(segment.bValue(u).xval(), 100.0, 1e-9);
        EXPECT_POINT_NEAR(d.pieces[i][0], co(image(*q, pt(segment.bValue(u - 1e-7)))), 1e-4);
        EXPECT_POINT_NEAR(d.pieces[i][3], co(image(*q, pt(segment.bValue(u + 1e-7)))), 1e-4);
    }
    EXPECT_EQ(bridges, 1);
    EXPECT_LT(d.pieces.size(), 16u) << "the gap is bridged, not halved down to";
}

TEST(RBezierFlatten, StraightImagesGiveOneEdgeAndGapsAConnectingEdge) {
    auto q = build(envelopes()[1]);
    const std::vector<RBezier> in = {line({30, 10}, {30, 90}), line({30, 90}, {60, 90}),
                                     line({70, 90}, {70, 10})};
    std::vector<RCoord<double>> points = {RCoord<double>(-1, -1)};
    std::vector<RDeformSpan> spans;
    EXPECT_EQ(flattenBezierCurve(*q, curveOf(in), 1e-3 * kSize, points, &spans), 0);
    // Appended after the point already there: the vertical line is one edge, the
    // horizontal one follows the bottom arc, the gap to the last line is one straight edge.
    EXPECT_POINT_NEAR(points[0], RCoord<double>(-1, -1), 0.0);
    ASSERT_GE(spans.size(), 4u);
    EXPECT_EQ(spans[0].segment, 0);
    EXPECT_EQ(spans[0].t1, 1.0);
    EXPECT_EQ(spans[1].segment, 1);
    EXPECT_GT(spans.size(), 4u) << "the arc needs several edges";
    const RDeformSpan& gap = spans[spans.size() - 2];
    EXPECT_EQ(gap.segment, 2);
    EXPECT_EQ(gap.t0, 0.0);
    EXPECT_EQ(gap.t1, 0.0);
    EXPECT_EQ(spans.back().segment, 2);
    EXPECT_EQ(spans.back().t1, 1.0);
    EXPECT_POINT_NEAR(points[1], co(image(*q, {30, 10})), 0.0);
    EXPECT_POINT_NEAR(points[2], co(image(*q, {30, 90})), 0.0);
    EXPECT_POINT_NEAR(points[points.size() - 2], co(image(*q, {70, 90})), 0.0);
    EXPECT_POINT_NEAR(points.back(), co(image(*q, {70, 10})), 0.0);
}

// ---- Degenerate and non-finite input ----

TEST(RBezierDeformDegenerate, ToleranceThatIsNotPositiveAndFiniteAppendsNothing) {
    auto q = build(envelopes()[0]);
    const RBezierCurve in = curveOf(outlines()[0].segments);
    for (double tol : {0.0, -1.0, kNaN, kInf, -kInf}) {
        SCOPED_TRACE(tol);
        RBezierCurve out;
        std::vector<RDeformSpan> spans;
        EXPECT_EQ(deformBezierCurve(*q, in, tol, out, &spans), -1);
        EXPECT_EQ(out.getSegments().length(), 0u);
        EXPECT_TRUE(spans.empty());
        std::vector<RCoord<double>> points;
        EXPECT_EQ(flattenBezierCurve(*q, in, tol, points, &spans), -1);
        EXPECT_TRUE(points.empty());
        EXPECT_TRUE(spans.empty());
    }
}

TEST(RBezierDeformDegenerate, EveryInputTerminatesWithItsDocumentedResult) {
    struct Case {
        const char* name;
        // An index into envelopes(), or -1 for the collapsed, -2 for the NaN one, -3 for the
        // NaN one with general sides (whose points over NaN knots are a finite (0, 0)).
        int envelope;
        std::vector<RBezier> in;
        int expected;
    };
    const std::vector<Case> cases = {
        {"empty curve", 0, {}, 0},
        {"segment collapsed to a point", 1, {cubic({40, 40}, {40, 40}, {40, 40}, {40, 40})}, 0},
        {"NaN control point",
         3,
         {line({10, 10}, {50, 50}), cubic({50, 50}, {kNaN, 60}, {70, 70}, {80, 80})},
         1},
        {"infinite control point", 1, {cubic({10, 10}, {kInf, 60}, {70, 70}, {80, 80})}, 1},
        {"coordinates too large for tol to be met in doubles (the piece budget runs out)",
         0,
         {cubic({1e8, 0}, {2e8, 1e8}, {-1e8, 2e8}, {0, 1e8})},
         1},
        {"coordinates near 1e300",
         0,
         {cubic({1e300, 0}, {2e300, 1e300}, {-1e300, 2e300}, {0, 1e300})},
         1},
        {"coordinates whose images overflow", 5, {line({1e308, 1e308}, {-1e308, 1e308})}, 1},
        {"every corner on one point", -1, outlines()[4].segments, 0},
        {"NaN corner", -2, outlines()[0].segments, 1},
        {"NaN corner, general sides", -3, outlines()[0].segments, 1},
        {"image jumps at the general side's end", 3, {line({90, 40}, {110, 60})}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RQuadrix> q;
        if (c.envelope == -1) {
            q = std::make_unique<RQuadrix>(5, 5, 5, 5, 5, 5, 5, 5, 1, 3, 0.0, 0.0, kSize, kSize);
        } else if (c.envelope == -2 || c.envelope == -3) {
            const int code = c.envelope == -2 ? 0 : 2;
            q = std::make_unique<RQuadrix>(0, 0, 100, 0, 0, 100, kNaN, 100, code, code, 0.0, 0.0,
                                           kSize, kSize);
        } else {
            q = build(envelopes()[c.envelope]);
        }
        const Deformed d = deform(*q, c.in, 1e-3 * kSize);
        EXPECT_EQ(d.result, c.expected);
        ASSERT_EQ(d.spans.size(), d.pieces.size());
        // Bounded work: the depth limit and the budget cap the pieces per input segment.
        EXPECT_LE(d.pieces.size(), c.in.size() * 2048);
        EXPECT_GE(d.pieces.size(), c.in.size());
        for (std::size_t i = 1; i < d.pieces.size(); ++i) {
            if (d.spans[i].segment == d.spans[i - 1].segment) {
                const Pt a = pt(d.pieces[i - 1][3]), b = pt(d.pieces[i][0]);
                // Joined, NaN end points included.
                EXPECT_EQ(quadrix_test::bits(a.x), quadrix_test::bits(b.x));
                EXPECT_EQ(quadrix_test::bits(a.y), quadrix_test::bits(b.y));
            }
        }
        std::vector<RCoord<double>> points;
        EXPECT_EQ(flattenBezierCurve(*q, curveOf(c.in), 1e-3 * kSize, points, nullptr), c.expected);
        EXPECT_LE(points.size(), c.in.size() * 2049 + 1);
    }
}

// Bending through an envelope right after it changed (in place, or another one at the same
// address) gives what a fresh snapshot of it gives, bit for bit: nothing of the envelope bent
// through before is kept past a change.
TEST(RBezierDeformDegenerate, EveryChangeToTheEnvelopeIsSeenByTheNextCall) {
    const std::vector<Envelope> all = envelopes();
    auto q = build(all[4]);  // general, 6 handles
    const RBezierCurve in = curveOf(outlines()[4].segments);
    const double tol = 1e-3 * kSize;
    auto bits = [](const RBezierCurve& c) {
        std::vector<double> v;
        for (const RBezier& b : segmentsOf(c)) {
            for (int j = 0; j < 4; ++j) {
                v.push_back(b[j].xval());
                v.push_back(b[j].yval());
            }
        }
        return v;
    };
    auto expectFresh = [&](const char* change) {
        SCOPED_TRACE(change);
        RBezierCurve bent;
        RBezierCurve fresh;
        ASSERT_EQ(deformBezierCurve(*q, in, tol, bent), 0);
        ASSERT_EQ(quadrix::Mapper(*q).deform(in, tol, fresh), 0);
        const std::vector<double> a = bits(bent), b = bits(fresh);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
        std::vector<RCoord<double>> points;
        ASSERT_EQ(flattenBezierCurve(*q, in, tol, points), 0);
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.back(), bent.getSegments()[bent.getSegments().length() - 1][3]);
    };
    expectFresh("first call");
    q->getSideHandle(2, 3)->moveabs(57, 80);
    expectFresh("a middle handle moved");
    q->getCornerHandle(1)->moveabs(-5, 95);
    expectFresh("a corner moved");
    q->setSourceRect(RCoord<double>(-10, 0), RCoord<double>(100, 120));
    expectFresh("the source rectangle changed");
    for (int k : {3, 1, 0}) {
        *q = *build(all[k]);
        expectFresh(all[k].name);
    }
}

TEST(RBezierDeformDegenerate, InAndOutMayBeTheSameCurve) {
    auto q = build(envelopes()[1]);
    RBezierCurve c = curveOf(outlines()[2].segments);
    const Deformed apart = deform(*q, outlines()[2].segments, 1e-3 * kSize);
    EXPECT_EQ(deformBezierCurve(*q, c, 1e-3 * kSize, c), 0);
    const std::vector<RBezier> all = segmentsOf(c);
    ASSERT_EQ(all.size(), 2 + apart.pieces.size());
    for (std::size_t i = 0; i < apart.pieces.size(); ++i) {
        EXPECT_TRUE(all[2 + i] == apart.pieces[i]);
    }
}

// ---- Unwarping ----

struct Undeformed {
    int result;
    std::vector<RBezier> pieces;
    std::vector<RDeformSpan> spans;
};

Undeformed undeform(RQuadrix& q, const std::vector<RBezier>& in, double tol) {
    RBezierCurve out;
    Undeformed u;
    u.result = undeformBezierCurve(q, curveOf(in), tol, out, &u.spans);
    u.pieces = segmentsOf(out);
    return u;
}

TEST(RBezierUndeform, DeformThenUndeformGivesTheOutlineBackWithinTwiceTol) {
    for (const Envelope& e : envelopes()) {
        auto q = build(e);
        for (const Outline& o : outlines()) {
            for (double share : {1e-2, 1e-3, 1e-4}) {
                const double tol = share * kSize;
                char trace[160];
                std::snprintf(trace, sizeof trace, "%s through %s, tol %g", o.name, e.name, tol);
                SCOPED_TRACE(trace);
                const Deformed d = deform(*q, o.segments, tol);
                ASSERT_EQ(d.result, 0);
                const Undeformed u = undeform(*q, d.pieces, tol);
                EXPECT_EQ(u.result, 0);
                ASSERT_EQ(u.spans.size(), u.pieces.size());
                // Each piece back, over its range of the original segment: the deformed
                // piece's range, cut as the unwarping cut that piece.
                for (std::size_t k = 0; k < o.segments.size(); ++k) {
                    std::vector<Part> back;
                    for (std::size_t j = 0; j < u.pieces.size(); ++j) {
                        const RDeformSpan& from =
                            d.spans[static_cast<std::size_t>(u.spans[j].segment)];
                        if (from.segment != static_cast<int>(k)) {
                            continue;
                        }
                        const double w = from.t1 - from.t0;
                        back.push_back(makePart(false, u.pieces[j], from.t0 + w * u.spans[j].t0,
                                                from.t0 + w * u.spans[j].t1));
                    }
                    ASSERT_FALSE(back.empty());
                    const Trace original = pieceTrace(*q, {makePart(false, o.segments[k], 0, 1)});
                    EXPECT_LE(twoWay(*q, original, pieceTrace(*q, back), 2 * tol), 2 * tol)
                        << "segment " << k;
                }
            }
        }
    }
}

TEST(RBezierUndeform, EndPointsAreTheSourcePointsOfTheInputsEnds) {
    auto q = build(envelopes()[1]);
    const std::vector<RBezier> in = outlines()[2].segments;
    const Deformed d = deform(*q, in, 1e-3 * kSize);
    const Undeformed u = undeform(*q, d.pieces, 1e-3 * kSize);
    ASSERT_EQ(u.result, 0);
    // The first piece from each deformed piece starts where that piece's start maps back.
    for (std::size_t j = 0; j < u.pieces.size(); ++j) {
        if (u.spans[j].t0 != 0.0) {
            continue;
        }
        RBoxPoint start(d.pieces[static_cast<std::size_t>(u.spans[j].segment)][0]);
        q->xforminv(start);
        EXPECT_POINT_NEAR(RBoxPoint(u.pieces[j][0]), start, 1e-4 * kSize);
    }
    // Pieces of one input segment join exactly.
    for (std::size_t j = 1; j < u.pieces.size(); ++j) {
        if (u.spans[j].segment == u.spans[j - 1].segment) {
            EXPECT_TRUE(u.pieces[j - 1][3] == u.pieces[j][0]) << "piece " << j;
        }
    }
}

TEST(RBezierUndeform, ReportsWhatHasNoPreimageAndRefusesABadTol) {
    auto arcs = build(envelopes()[1]);
    struct Case {
        const char* name;
        std::vector<RBezier> in;
        int expected;
    };
    const std::vector<Case> cases = {
        {"empty curve", {}, 0},
        {"NaN control point", {cubic({10, 10}, {kNaN, 60}, {70, 70}, {80, 80})}, 1},
        // An arc side's squares overflow past |s| ~ 1e154: no preimage can be found there.
        {"beyond where the sides can be evaluated", {line({1e200, 0}, {1e200, 1e200})}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Undeformed u = undeform(*arcs, c.in, 1e-3 * kSize);
        EXPECT_EQ(u.result, c.expected);
        EXPECT_LE(u.pieces.size(), c.in.size() * 2048);
        EXPECT_GE(u.pieces.size(), c.in.size());
    }
    const Undeformed far = undeform(*arcs, cases[2].in, 1e-3 * kSize);
    ASSERT_EQ(far.pieces.size(), 1u);
    EXPECT_TRUE(std::isnan(far.pieces[0][0].xval()));  // nothing made up for it
    for (double tol : {0.0, -1.0, kNaN, kInf}) {
        RBezierCurve out;
        std::vector<RDeformSpan> spans;
        EXPECT_EQ(undeformBezierCurve(*arcs, curveOf(outlines()[0].segments), tol, out, &spans),
                  -1);
        EXPECT_EQ(out.getSegments().length(), 0u);
        EXPECT_TRUE(spans.empty());
    }
}

TEST(RBezierUndeform, InAndOutMayBeTheSameCurve) {
    auto q = build(envelopes()[3]);
    const Deformed d = deform(*q, outlines()[0].segments, 1e-3 * kSize);
    const Undeformed apart = undeform(*q, d.pieces, 1e-3 * kSize);
    RBezierCurve c = curveOf(d.pieces);
    EXPECT_EQ(undeformBezierCurve(*q, c, 1e-3 * kSize, c), apart.result);
    const std::vector<RBezier> all = segmentsOf(c);
    ASSERT_EQ(all.size(), d.pieces.size() + apart.pieces.size());
    for (std::size_t i = 0; i < apart.pieces.size(); ++i) {
        EXPECT_TRUE(all[d.pieces.size() + i] == apart.pieces[i]);
    }
}

}  // namespace

// ---- Re-bending only what a handle move changed ----

namespace {

TEST(RBezierDeformInfluence, ShapesOutsideTheRangeComeOutTheSameAfterAMove) {
    // Small circles along the source square, one per 5 units of x, at three heights.
    std::vector<std::vector<RBezier>> shapes;
    for (int i = 0; i < 20; ++i) {
        for (double y : {15.0, 50.0, 85.0}) {
            const Pt c{2.5 + 5.0 * i, y};
            shapes.push_back(
                {quarter(c, 2, 0), quarter(c, 2, 90), quarter(c, 2, 180), quarter(c, 2, 270)});
        }
    }
    const double tol = 1e-3 * kSize;
    for (int index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        auto q = build(envelopes()[4]);
        std::vector<Deformed> before;
        for (const auto& s : shapes) {
            before.push_back(deform(*q, s, tol));
        }
        double a0, a1, b0, b1;
        ASSERT_EQ(deformInfluence(*q, 2, index, a0, a1), 1);
        RBoxPoint* h = q->getSideHandle(2, index);
        h->moveabs(h->xval() + 3.0, h->yval() - 6.0);
        ASSERT_EQ(deformInfluence(*q, 2, index, b0, b1), 1);
        const double lo = std::min(a0, b0), hi = std::max(a1, b1);
        EXPECT_TRUE(lo > 20.0 || hi < 80.0) << "a middle handle moves only part of the side";
        int changed = 0;
        for (std::size_t k = 0; k < shapes.size(); ++k) {
            const Deformed after = deform(*q, shapes[k], tol);
            bool same = after.pieces.size() == before[k].pieces.size();
            for (std::size_t j = 0; same && j < after.pieces.size(); ++j) {
                for (int c = 0; c < 4; ++c) {
                    same = same &&
                           quadrix_test::bits(after.pieces[j][c].xval()) ==
                               quadrix_test::bits(before[k].pieces[j][c].xval()) &&
                           quadrix_test::bits(after.pieces[j][c].yval()) ==
                               quadrix_test::bits(before[k].pieces[j][c].yval());
                }
            }
            double x0 = HUGE_VAL, x1 = -HUGE_VAL;
            for (const RBezier& b : shapes[k]) {
                for (int c = 0; c < 4; ++c) {
                    x0 = std::min(x0, b[c].xval());
                    x1 = std::max(x1, b[c].xval());
                }
            }
            if (x1 < lo || x0 > hi) {
                EXPECT_TRUE(same) << "shape " << k << " lies outside [" << lo << ", " << hi
                                  << "] yet changed";
            }
            changed += same ? 0 : 1;
        }
        EXPECT_GT(changed, 0);
    }
}

TEST(RBezierDeformInfluence, ACurveJustOutsideTheRangeKeepsItsBitsInATallRectangle) {
    // The fitter takes a piece's end tangents 1e-5 and 2e-5 of the source rectangle's larger
    // side away; the range was widened by 1e-4 of its width only, so in a rectangle ten times
    // taller than wide they reached into it from a curve just outside.
    for (double height : {100.0, 1000.0}) {
        SCOPED_TRACE(height);
        RQuadrix q(0, 0, 100, 0, 0, 100, 100, 100, 0, 3, 0, 0, 100, height);
        const Pt handles[] = {{25, 110}, {50, 90}, {75, 110}};
        for (int i = 0; i < 3; ++i) {
            q.getSideHandle(2, i)->moveabs(handles[i].x, handles[i].y);
        }
        double a0, a1, b0, b1;
        ASSERT_EQ(deformInfluence(q, 2, 2, a0, a1), 1);
        const std::vector<RBezier> curve = {
            cubic({a0 - 0.001, 0.5 * height}, {a0 - 0.0005, 0.5 * height}, {a0 - 20, 0.6 * height},
                  {a0 - 10, 0.3 * height})};
        const Deformed before = deform(q, curve, 0.01);
        q.getSideHandle(2, 2)->moveabs(75, 120);
        ASSERT_EQ(deformInfluence(q, 2, 2, b0, b1), 1);
        ASSERT_LE(b0, a0);  // the curve lies outside both ranges
        const Deformed after = deform(q, curve, 0.01);
        ASSERT_EQ(after.pieces.size(), before.pieces.size());
        for (std::size_t j = 0; j < after.pieces.size(); ++j) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(quadrix_test::bits(after.pieces[j][c].xval()),
                          quadrix_test::bits(before.pieces[j][c].xval()));
                EXPECT_EQ(quadrix_test::bits(after.pieces[j][c].yval()),
                          quadrix_test::bits(before.pieces[j][c].yval()));
            }
        }
    }
}

TEST(RBezierDeformInfluence, MovesThatCanChangeEverythingGiveTheWholeLine) {
    struct Case {
        const char* name;
        int envelope;
        int side;
        int index;
    };
    const std::vector<Case> cases = {
        {"an arc side's handle", 1, 2, 0},
        {"a straight side", 4, 3, 0},
        {"a handle the side does not have", 4, 2, 6},
        {"a negative index", 4, 2, -1},
        {"a side that is not curved", 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = build(envelopes()[c.envelope]);
        double x0 = 0, x1 = 0;
        EXPECT_EQ(deformInfluence(*q, c.side, c.index, x0, x1), 0);
        EXPECT_EQ(x0, -kInf);
        EXPECT_EQ(x1, kInf);
    }
    // Knots out of order: a handle dragged back past its neighbour.
    auto q = build(envelopes()[4]);
    q->getSideHandle(2, 3)->moveabs(20, 100);
    double x0 = 0, x1 = 0;
    EXPECT_EQ(deformInfluence(*q, 2, 1, x0, x1), 0);
}

}  // namespace
