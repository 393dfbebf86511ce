// SPDX-License-Identifier: MIT
// quadrix::Mapper: an envelope's snapshot and the mappings through it.
#include "quadrix/Mapper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "deform/RSnapshotFit.h"
#include "geometry/RTolerances.h"
#include "quadrix/RMapperSnapshot.h"
#include "quadrix/RPreciseInverse.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixKernels.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

using quadrix_tol::kEnvelopeZero;

namespace quadrix {

namespace {

// The general side's tables from its handles as they are: the start handle, the middle
// handles in list order (read through the list's nodes, so that its cursor is not moved),
// the end handle.
void takeGeneral(MapperSide& side, const RCoord<double>& s, const RCoord<double>& e,
                 const RList<RBoxPoint>& list) {
    const unsigned n = list.length();
    std::vector<RCoord<double>> p;
    p.reserve(n + 2);
    p.push_back(s);
    const RListNode<RBoxPoint>* node = list.headNode();
    for (unsigned i = 0; i < n; ++i) {
        p.push_back(*node->element);
        node = node->next;
    }
    p.push_back(e);
    const quadrix_kernel::RGenChord chord = quadrix_kernel::RGenChord::of(s, e);
    side.knots.resize(n + 2);
    side.knots[0] = 0.0;
    for (unsigned i = 1; i <= n; ++i) {
        side.knots[i] = chord.knot(s, p[i]);
    }
    side.knots[n + 1] = quadrix_kernel::kLastKnot;
    side.sorted = true;
    for (unsigned i = 0; i <= n; ++i) {
        side.sorted = side.sorted && side.knots[i] <= side.knots[i + 1];
    }
    side.segments.resize(n + 1);
    side.divisors.resize(n + 1);
    side.inverses.resize(n + 1);
    side.powerX.reserve(4 * (n + 1));
    side.powerY.reserve(4 * (n + 1));
    for (unsigned j = 0; j <= n; ++j) {
        side.segments[j] = quadrix_kernel::generalSegment(j > 0 ? &p[j - 1] : nullptr, p[j],
                                                          p[j + 1], j < n ? &p[j + 2] : nullptr);
        side.divisors[j] = quadrix_kernel::segmentDivisor(side.knots[j + 1] - side.knots[j]);
        side.inverses[j] = 1.0 / side.divisors[j];
        const RBezier& b = side.segments[j];
        for (int axis = 0; axis < 2; ++axis) {
            const double p0 = axis == 0 ? b[0].xval() : b[0].yval();
            const double p1 = axis == 0 ? b[1].xval() : b[1].yval();
            const double p2 = axis == 0 ? b[2].xval() : b[2].yval();
            const double p3 = axis == 0 ? b[3].xval() : b[3].yval();
            std::vector<double>& c = axis == 0 ? side.powerX : side.powerY;
            c.push_back(p0);
            c.push_back(3.0 * (p1 - p0));
            c.push_back(3.0 * ((p2 - p1) - (p1 - p0)));
            c.push_back((p3 - p0) - 3.0 * (p2 - p1));
        }
    }
    // Gentle: knots in order, and no segment steeper in s than twice the handles' magnitude
    // (the hull of its derivative's control points bounds its slope), so that an ulp of s
    // moves the point by at most about 2 ulps of that magnitude.
    double scale = 1.0;
    for (const RCoord<double>& h : p) {
        scale = std::fmax(scale, std::fmax(std::fabs(h.xval()), std::fabs(h.yval())));
    }
    side.gentle = side.sorted;
    for (unsigned j = 0; j <= n; ++j) {
        const RBezier& b = side.segments[j];
        double rise = 0.0;
        for (int k = 0; k < 3; ++k) {
            rise = std::fmax(rise, std::fmax(std::fabs(b[k + 1].xval() - b[k].xval()),
                                             std::fabs(b[k + 1].yval() - b[k].yval())));
        }
        side.gentle = side.gentle && 3.0 * rise <= 2.0 * scale * side.divisors[j];
    }
    side.general = quadrix_kernel::RGenGeom{quadrix_kernel::RLineGeom::of(s, e),
                                            n,
                                            side.knots.data(),
                                            side.segments.data(),
                                            side.divisors.data(),
                                            side.inverses.data()};
}

// Side kinds as the batch loops evaluate them, with the reciprocals kept. kNaNSafe: a NaN
// parameter already gives a NaN point (the blend of two others would not be NaN).
// kExactS: s is divided by the width, as the envelope divides, rather than multiplied by its
// reciprocal. An arc's point is not Lipschitz in s where its chord point meets the circle
// (the root's slope is unbounded there), and a general side's unsorted knots can make its
// point jump at a knot; one ulp of s would move the point there by far more than an ulp.
// kChecked: fastAt may decline a parameter (returns false), and at then gives the point;
// kFastExactS: fastAt needs s divided (at needs it where kExactS says).

// The kinds whose every point comes one way: fastAt is at, and the loops use them as they are.
template <class Fn>
struct Unchecked {
    static constexpr bool kChecked = false;
    static constexpr bool kFastExactS = Fn::kExactS;
    QUADRIX_KERNEL_INLINE bool fastAt(double s, double& x, double& y) const {
        static_cast<const Fn&>(*this).at(s, x, y);
        return true;
    }
    const Fn& local() const { return static_cast<const Fn&>(*this); }
};
struct LineFn : Unchecked<LineFn> {
    static constexpr bool kNaNSafe = true;
    static constexpr bool kExactS = false;
    quadrix_kernel::RLineGeom g;
    explicit LineFn(const quadrix_kernel::RLineGeom& geom)
        : g(geom) {}
    QUADRIX_KERNEL_INLINE void at(double s, double& x, double& y) const { g.at(s, x, y); }
};
// An arc pushing points onto its circle: one root where that stays within the Mapper's
// bound of the envelope's two, else the two. Made over a reference to the snapshot's circle;
// local() holds a copy, for the batch loops.
template <class Geom>
struct ArcFnOf {
    static constexpr bool kNaNSafe = true;
    static constexpr bool kExactS = true;
    static constexpr bool kChecked = true;
    static constexpr bool kFastExactS = false;
    Geom g;
    QUADRIX_KERNEL_INLINE void at(double s, double& x, double& y) const {
        g.template onCircleAt<true>(s, x, y);
    }
    QUADRIX_KERNEL_INLINE bool fastAt(double s, double& x, double& y) const {
        return g.oneRootAt(s, x, y);
    }
    ArcFnOf<quadrix_kernel::RArcGeom> local() const { return {g}; }
};
using ArcFn = ArcFnOf<const quadrix_kernel::RArcGeom&>;
struct ZeroFn : Unchecked<ZeroFn> {  // a collapsed half circle
    static constexpr bool kNaNSafe = false;
    static constexpr bool kExactS = false;
    QUADRIX_KERNEL_INLINE void at(double, double& x, double& y) const {
        x = 0.0;
        y = 0.0;
    }
};
// A general side: the segment as the side finds it, its cubic in power form (Horner). A
// gentle side (MapperSide::gentle) takes s with the width's reciprocal. Along a path, the
// search for sorted knots starts from the last point's segment (the loops' copy keeps it).
template <bool gentle>
struct GeneralFn : Unchecked<GeneralFn<gentle>> {
    static constexpr bool kNaNSafe = false;
    static constexpr bool kExactS = !gentle;
    const MapperSide& side;
    bool alongPath;
    mutable unsigned last = ~0u;
    GeneralFn(const MapperSide& s, PointOrder order)
        : side(s)
        , alongPath(order == PointOrder::AlongPath) {}
    QUADRIX_KERNEL_INLINE void at(double s, double& x, double& y) const {
        const quadrix_kernel::RGenGeom& g = side.general;
        if (!(s >= 0.0 && s <= 1.0)) {
            g.at<true>(s, x, y);  // the extended chord, or (0, 0) for NaN
            return;
        }
        unsigned j = 0;
        if (side.sorted) {
            j = alongPath ? g.findFrom(s, last) : g.findSorted(s);
        } else {
            j = g.find(s);
            if (j > g.n) {
                x = 0.0;
                y = 0.0;
                return;
            }
        }
        const double u = (s - g.knots[j]) * g.inverses[j];
        const double* cx = side.powerX.data() + 4 * j;
        const double* cy = side.powerY.data() + 4 * j;
        x = ((cx[3] * u + cx[2]) * u + cx[1]) * u + cx[0];
        y = ((cy[3] * u + cy[2]) * u + cy[1]) * u + cy[0];
    }
};

// The corners alone: x = a + b s + (c + d s) v, the bilinear blend with its coefficients
// kept (fewer operations than xform's two blends; the same map up to rounding). Straight
// side objects give the same map with v = 1 - t.
template <bool widthZero, bool heightZero>
QUADRIX_KERNEL_INLINE void bilinearLoop(const MapperSnapshot& m, const Point* in, std::size_t n,
                                        Point* out) {
    const double ax = m.bl[0], bx = m.bl[1], cx = m.bl[2], dx = m.bl[3];
    const double ay = m.bl[4], by = m.bl[5], cy = m.bl[6], dy = m.bl[7];
    const double ox = m.originX, oy = m.originY, iw = m.invWidth, ih = m.invHeight;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = widthZero ? 0.0 : (in[i].x - ox) * iw;
        // A zero height sends every point to v = 1 (xform's bilinear v, and t = 0 through
        // straight side objects: side 2, corners 0 to 1, either way).
        const double v = heightZero ? 1.0 : (in[i].y - oy) * ih;
        const double x = ax + bx * s + (cx + dx * s) * v;
        const double y = ay + by * s + (cy + dy * s) * v;
        out[i].x = x;
        out[i].y = y;
    }
}

QUADRIX_KERNEL_INLINE void bilinearBatch(const MapperSnapshot& m, const Point* in, std::size_t n,
                                         Point* out) {
    if (m.widthZero) {
        if (m.heightZero) {
            bilinearLoop<true, true>(m, in, n, out);
        } else {
            bilinearLoop<true, false>(m, in, n, out);
        }
    } else if (m.heightZero) {
        bilinearLoop<false, true>(m, in, n, out);
    } else {
        bilinearLoop<false, false>(m, in, n, out);
    }
}

// The source rectangle as the loops read it, in locals.
template <bool mayBeZero>
struct Rect {
    bool widthZero, heightZero;
    double originX, originY, width, invWidth, invHeight;

    explicit Rect(const MapperSnapshot& m)
        : widthZero(mayBeZero && m.widthZero)
        , heightZero(mayBeZero && m.heightZero)
        , originX(m.originX)
        , originY(m.originY)
        , width(m.width)
        , invWidth(m.invWidth)
        , invHeight(m.invHeight) {}
    // s as the envelope computes it (divided) or with the reciprocal kept, and t.
    template <bool exact>
    QUADRIX_KERNEL_INLINE double s(double px) const {
        return widthZero ? 0.0 : exact ? (px - originX) / width : (px - originX) * invWidth;
    }
    QUADRIX_KERNEL_INLINE double t(double py) const {
        return heightZero ? 0.0 : 1 - (py - originY) * invHeight;
    }
};

// The blend of the two sides' points, and NaN for a NaN s where a side does not give it.
template <class A, class B>
QUADRIX_KERNEL_INLINE void blend(double s, double t, double bx, double by, double ax, double ay,
                                 Point& out) {
    double x = (1 - t) * bx + t * ax;
    double y = (1 - t) * by + t * ay;
    if (!A::kNaNSafe || !B::kNaNSafe) {
        if (s != s) {
            x = std::numeric_limits<double>::quiet_NaN();
            y = x;
        }
    }
    out.x = x;
    out.y = y;
}

// One point through the sides' at: (1 - t) * side2(s) + t * side3(s), side 2 first.
template <class A, class B, class R>
QUADRIX_KERNEL_INLINE void pointAt(const A& side2, const B& side3, const R& rect, double px,
                                   double py, Point& out) {
    constexpr bool exact = A::kExactS || B::kExactS;
    const double s = rect.template s<exact>(px);
    const double t = rect.t(py);
    double bx, by, ax, ay;
    side2.at(s, bx, by);
    side3.at(s, ax, ay);
    blend<A, B>(s, t, bx, by, ax, ay, out);
}

// One point through the sides' fastAt, without branches: a NaN x where either declined.
template <class A, class B, class R>
QUADRIX_KERNEL_INLINE void pointFastAt(const A& side2, const B& side3, const R& rect, double px,
                                       double py, Point& out) {
    constexpr bool exact = A::kFastExactS || B::kFastExactS;
    const double s = rect.template s<exact>(px);
    const double t = rect.t(py);
    double bx, by, ax, ay;
    const bool ok2 = side2.fastAt(s, bx, by);
    const bool ok3 = side3.fastAt(s, ax, ay);
    Point p;
    blend<A, B>(s, t, bx, by, ax, ay, p);
    out.x = (ok2 & ok3) ? p.x : std::numeric_limits<double>::quiet_NaN();
    out.y = p.y;
}

// Whether any of p[0..k-1] has a NaN x: integer arithmetic on the bit patterns, which the
// compiler vectorises (a test and branch per point would cost as much as the mapping).
QUADRIX_KERNEL_INLINE bool anyNaNx(const Point* p, std::size_t k) {
    constexpr std::uint64_t kMagnitude = 0x7fffffffffffffffULL;
    constexpr std::uint64_t kInfinity = 0x7ff0000000000000ULL;
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < k; ++i) {
        std::uint64_t u;
        std::memcpy(&u, &p[i].x, sizeof u);
        any |= (kInfinity - (u & kMagnitude)) >> 63;  // 1 exactly when above infinity: NaN
    }
    return any != 0;
}

// Sides whose fastAt may decline, in blocks: the branch-free loop through pointFastAt, then
// the points it declined again through pointAt (a NaN from NaN input is mapped again too,
// and is NaN either way). Where out is in, the block's input is kept for the second pass.
template <bool inPlace, class A, class B, class R>
QUADRIX_KERNEL_INLINE void checkedBlocks(const A& side2, const B& side3, const R& rect,
                                         const Point* in, std::size_t n, Point* out) {
    constexpr std::size_t kBlock = 256;
    Point kept[inPlace ? kBlock : 1];
    for (std::size_t i0 = 0; i0 < n; i0 += kBlock) {
        const std::size_t k = n - i0 < kBlock ? n - i0 : kBlock;
        const Point* bin = in + i0;
        Point* bout = out + i0;
        for (std::size_t i = 0; i < k; ++i) {
            const double px = bin[i].x;
            const double py = bin[i].y;
            if (inPlace) {
                kept[i].x = px;
                kept[i].y = py;
            }
            pointFastAt(side2, side3, rect, px, py, bout[i]);
        }
        if (!anyNaNx(bout, k)) {
            continue;
        }
        const Point* source = inPlace ? kept : bin;
        for (std::size_t i = 0; i < k; ++i) {
            if (bout[i].x != bout[i].x) {
                pointAt(side2, side3, rect, source[i].x, source[i].y, bout[i]);
            }
        }
    }
}

// The batch over two sides. The sides and the rectangle are read into locals, so that the
// compiler need not prove that the output leaves them alone; a rectangle of zero width or
// height (rare) takes its own loop, so that the usual one has no selects on them, which the
// compiler does not vectorise.
template <bool mayBeZero, class A, class B>
QUADRIX_KERNEL_INLINE void sidesLoopOf(const MapperSnapshot& m, const A& side2In, const B& side3In,
                                       const Point* in, std::size_t n, Point* out) {
    const auto side2 = side2In.local();
    const auto side3 = side3In.local();
    const Rect<mayBeZero> rect(m);
    if (!A::kChecked && !B::kChecked) {
        for (std::size_t i = 0; i < n; ++i) {
            pointAt(side2, side3, rect, in[i].x, in[i].y, out[i]);
        }
    } else if (in == out) {
        checkedBlocks<true>(side2, side3, rect, in, n, out);
    } else {
        checkedBlocks<false>(side2, side3, rect, in, n, out);
    }
}

template <class A, class B>
QUADRIX_KERNEL_INLINE void sidesLoop(const MapperSnapshot& m, const A& side2, const B& side3,
                                     const Point* in, std::size_t n, Point* out) {
    if (n == 1) {
        // One point (Mapper::map): the same steps as the batch's, without its set-up.
        const Rect<true> rect(m);
        const Point p = *in;
        if (A::kChecked || B::kChecked) {
            pointFastAt(side2, side3, rect, p.x, p.y, *out);
            if (out->x == out->x) {
                return;
            }
        }
        pointAt(side2, side3, rect, p.x, p.y, *out);
    } else if (m.widthZero || m.heightZero) {
        sidesLoopOf<true>(m, side2, side3, in, n, out);
    } else {
        sidesLoopOf<false>(m, side2, side3, in, n, out);
    }
}

// Hands next the evaluation of side's kind, as the loops take it.
template <class Next>
QUADRIX_KERNEL_INLINE void withSideFn(const MapperSide& side, PointOrder order, const Next& next) {
    switch (side.kind) {
        case RSideKind::Straight:
            next(LineFn{side.line});
            return;
        case RSideKind::General:
            if (side.gentle) {
                next(GeneralFn<true>{side, order});
            } else {
                next(GeneralFn<false>{side, order});
            }
            return;
        case RSideKind::Arc:
            if (side.arc.onCircle) {
                next(ArcFn{side.arc});
            } else if (!side.arc.centreFound) {
                next(LineFn{{side.arc.sx, side.arc.sy, side.arc.cx, side.arc.cy}});
            } else {
                next(ZeroFn{});
            }
            return;
    }
}

// The loop over both sides' evaluations, once side 2's is chosen.
template <class A>
struct WithSide2 {
    const MapperSnapshot& m;
    A side2;  // a handle on the snapshot: cheap to copy
    const Point* in;
    std::size_t n;
    Point* out;
    template <class B>
    QUADRIX_KERNEL_INLINE void operator()(const B& side3) const {
        sidesLoop(m, side2, side3, in, n, out);
    }
};
struct ChooseSide3 {
    const MapperSnapshot& m;
    const Point* in;
    std::size_t n;
    Point* out;
    PointOrder order;
    template <class A>
    QUADRIX_KERNEL_INLINE void operator()(const A& side2) const {
        withSideFn(m.side3, order, WithSide2<A>{m, side2, in, n, out});
    }
};

// One loop per pair of side kinds, chosen once per batch.
QUADRIX_KERNEL_INLINE void mapBatch(const MapperSnapshot& m, const Point* in, std::size_t n,
                                    Point* out, PointOrder order = PointOrder::Scattered) {
    if (m.bilinear ||
        (m.side2.kind == RSideKind::Straight && m.side3.kind == RSideKind::Straight)) {
        bilinearBatch(m, in, n, out);
        return;
    }
    withSideFn(m.side2, order, ChooseSide3{m, in, n, out, order});
}

// The envelope's side objects' evaluations over the snapshot, for the precise inverse.
class SnapshotSides {
public:
    explicit SnapshotSides(const MapperSnapshot& m)
        : m_(m) {}
    QUADRIX_KERNEL_INLINE void exactAt(bool side3, double s, double& x, double& y) const {
        (side3 ? m_.side3 : m_.side2).exactAt(s, x, y);
    }
    QUADRIX_KERNEL_INLINE void exactAtD(bool side3, double s, double& x, double& y, double& dx,
                                        double& dy) const {
        (side3 ? m_.side3 : m_.side2).exactAtD(s, x, y, dx, dy);
    }
    bool arcKernel(bool side3, quadrix_kernel::RArcKernel& k) const {
        const MapperSide& side = side3 ? m_.side3 : m_.side2;
        if (!side.hasKernel) {
            return false;
        }
        k = side.kernel;
        return true;
    }

private:
    const MapperSnapshot& m_;
};

}  // namespace

void mapBatchPortable(const MapperSnapshot& m, const Point* in, std::size_t n, Point* out,
                      PointOrder order) {
    mapBatch(m, in, n, out, order);
}

#if defined(__x86_64__) && defined(__GNUC__)
bool avx2Available() {
    static const bool available = __builtin_cpu_supports("avx2") != 0;
    return available;
}

// The same loops compiled for four lanes. No fused multiply-add: every lane rounds as the
// portable loop does, so the two give the same bits.
__attribute__((target("avx2"))) void mapBatchAvx2(const MapperSnapshot& m, const Point* in,
                                                  std::size_t n, Point* out, PointOrder order) {
    mapBatch(m, in, n, out, order);
}
#else
bool avx2Available() {
    return false;
}

void mapBatchAvx2(const MapperSnapshot& m, const Point* in, std::size_t n, Point* out,
                  PointOrder order) {
    mapBatch(m, in, n, out, order);
}
#endif

namespace {

/// RQuadrix::xform(x, y) through m, bit for bit.
QUADRIX_HOT_INLINE void mapExactPoint(const MapperSnapshot& m, double& x, double& y) {
    const double px = x;
    const double py = y;
    const double s = !m.widthZero ? (px - m.originX) / m.width : 0.0;
    if (m.bilinear) {
        const double v = !m.heightZero ? (py - m.originY) / m.height : 1.0;
        RQuadrixKernels::blendCorners(m.corners, s, v, x, y);
        return;
    }
    if (std::isnan(s)) {
        x = std::numeric_limits<double>::quiet_NaN();
        y = x;
        return;
    }
    double bx, by, ax, ay;
    m.side2.exactAt(s, bx, by);
    m.side3.exactAt(s, ax, ay);
    const double t = !m.heightZero ? 1 - (py - m.originY) / m.height : 0.0;
    x = (1 - t) * bx + t * ax;
    y = (1 - t) * by + t * ay;
}

}  // namespace

void MapperSnapshot::mapExact(double& x, double& y) const {
    mapExactPoint(*this, x, y);
}

Mapper::Mapper(const RQuadrix& envelope) {
    auto snapshot = std::make_shared<MapperSnapshot>();
    RQuadrixKernels::takeSnapshot(envelope, *snapshot);
    snapshot_ = std::move(snapshot);
}

Mapper::Mapper(const Mapper& other) = default;
Mapper& Mapper::operator=(const Mapper& other) = default;
Mapper::~Mapper() = default;

Point Mapper::map(Point source) const {
    Point out;
    mapBatch(*snapshot_, &source, 1, &out);
    return out;
}

void Mapper::map(const Point* in, std::size_t n, Point* out) const {
    if (avx2Available()) {
        mapBatchAvx2(*snapshot_, in, n, out);
    } else {
        mapBatchPortable(*snapshot_, in, n, out);
    }
}

RInverseStatus Mapper::unmap(Point image, Point& st) const {
    const SnapshotSides sides(*snapshot_);
    RQuadrixPreciseStats stats;
    double s;
    double t;
    const RInverseStatus status =
        quadrix_inverse::preciseInverse(sides, snapshot_->corners, image.x, image.y, s, t, stats);
    st.x = s;
    st.y = t;
    return status;
}

int Mapper::deform(const RBezierCurve& in, double tol, RBezierCurve& out) const {
    return rbezier_map::fitSnapshot(*snapshot_, in, tol, &out, nullptr, nullptr, nullptr);
}

int Mapper::deform(const RBezierCurve& in, double tol, std::vector<Cubic>& out) const {
    return rbezier_map::fitSnapshot(*snapshot_, in, tol, nullptr, &out, nullptr, nullptr);
}

}  // namespace quadrix

namespace {

void takeKinks(quadrix::MapperSnapshot& m) {
    m.kinks.clear();
    if (m.widthZero) {
        return;
    }
    m.kinks.reserve(m.side2.knots.size() + m.side3.knots.size() + 4);
    for (const quadrix::MapperSide* side : {&m.side2, &m.side3}) {
        if (side->kind != RSideKind::General) {
            continue;
        }
        m.kinks.push_back(m.originX);
        m.kinks.push_back(m.originX + m.width);
        for (const double k : side->knots) {
            if (k > 0.0 && k < 1.0) {
                m.kinks.push_back(m.originX + k * m.width);
            }
        }
    }
    m.kinks.erase(
        std::remove_if(m.kinks.begin(), m.kinks.end(), [](double x) { return !std::isfinite(x); }),
        m.kinks.end());
    std::sort(m.kinks.begin(), m.kinks.end());
    m.kinks.erase(std::unique(m.kinks.begin(), m.kinks.end()), m.kinks.end());
}

}  // namespace

// snapshotKey lists what this reads: a value read here and not there would let a stale
// snapshot stand for a changed envelope.
void RQuadrixKernels::takeSnapshot(const RQuadrix& q, quadrix::MapperSnapshot& m) {
    for (int i = 0; i < 4; ++i) {
        m.corners[i] = q.handles_[i];
    }
    m.originX = q.originX_;
    m.originY = q.originY_;
    m.width = q.width_;
    m.height = q.height_;
    m.widthZero = !(std::fabs(q.width_) > kEnvelopeZero);
    m.heightZero = !(std::fabs(q.height_) > kEnvelopeZero);
    m.invWidth = 1.0 / q.width_;
    m.invHeight = 1.0 / q.height_;
    m.bilinear = q.code2_ == 0 && q.code3_ == 0;
    // The blend over the corners as a + b s + (c + d s) v: corner 2 at (s, v) = (0, 0),
    // corner 3 at (1, 0), corner 0 at (0, 1), corner 1 at (1, 1).
    const RBoxPoint* c = q.handles_;
    for (int axis = 0; axis < 2; ++axis) {
        const double c0 = axis == 0 ? c[0].xval() : c[0].yval();
        const double c1 = axis == 0 ? c[1].xval() : c[1].yval();
        const double c2 = axis == 0 ? c[2].xval() : c[2].yval();
        const double c3 = axis == 0 ? c[3].xval() : c[3].yval();
        double* b = &m.bl[4 * axis];
        b[0] = c2;
        b[1] = c3 - c2;
        b[2] = c0 - c2;
        b[3] = (c1 - c0) - (c3 - c2);
    }
    const int codes[2] = {q.code2_, q.code3_};
    RBaseXForm* const objects[2] = {q.side2_, q.side3_};
    quadrix::MapperSide* sides[2] = {&m.side2, &m.side3};
    for (int k = 0; k < 2; ++k) {
        quadrix::MapperSide& side = *sides[k];
        const RCoord<double>& s = q.handles_[k == 0 ? 0 : 2];
        const RCoord<double>& e = q.handles_[k == 0 ? 1 : 3];
        side.kind = sideKind(codes[k]);
        side.line = quadrix_kernel::RLineGeom::of(s, e);
        switch (side.kind) {
            case RSideKind::Arc: {
                const RCirXForm& arc = *static_cast<const RCirXForm*>(objects[k]);
                side.arc = quadrix_kernel::RArcGeom::of(s, arc.middle_, e);
                side.hasKernel = side.arc.kernel(side.kernel);
                break;
            }
            case RSideKind::General:
                quadrix::takeGeneral(side, s, e,
                                     static_cast<const RGenXForm*>(objects[k])->middle_);
                break;
            case RSideKind::Straight:
                break;
        }
    }
    takeKinks(m);
}

void RQuadrixKernels::snapshotKey(const RQuadrix& q, std::vector<double>& key) {
    key.clear();
    // The codes come first: they decide what follows.
    for (const double v : {static_cast<double>(q.code2_), static_cast<double>(q.code3_), q.originX_,
                           q.originY_, q.width_, q.height_}) {
        key.push_back(v);
    }
    for (int i = 0; i < 4; ++i) {
        key.push_back(q.handles_[i].xval());
        key.push_back(q.handles_[i].yval());
    }
    const int codes[2] = {q.code2_, q.code3_};
    RBaseXForm* const objects[2] = {q.side2_, q.side3_};
    for (int k = 0; k < 2; ++k) {
        switch (sideKind(codes[k])) {
            case RSideKind::Arc: {
                const RBoxPoint& h = static_cast<const RCirXForm*>(objects[k])->middle_;
                key.push_back(h.xval());
                key.push_back(h.yval());
                break;
            }
            case RSideKind::General: {
                const RList<RBoxPoint>& list = static_cast<const RGenXForm*>(objects[k])->middle_;
                key.push_back(static_cast<double>(list.length()));
                const RListNode<RBoxPoint>* node = list.headNode();
                for (unsigned i = 0; i < list.length(); ++i) {
                    key.push_back(node->element->xval());
                    key.push_back(node->element->yval());
                    node = node->next;
                }
                break;
            }
            case RSideKind::Straight:
                break;
        }
    }
}
