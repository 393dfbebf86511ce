// SPDX-License-Identifier: MIT
// Construction, copying, the forward mapping and handle maintenance of the envelope.
#include "quadrix/RQuadrix.h"

#include <cmath>
#include <limits>
#include <vector>

#include "geometry/RGeomUtil.h"
#include "geometry/RTolerances.h"
#include "geometry/RVector.h"
#include "quadrix/RQuadrixKernels.h"
#include "quadrix/RQuadrixSides.h"
#include "quadrix/RSideKind.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"
#include "sides/RLineXForm.h"

namespace {

using quadrix_tol::kEnvelopeZero;

using quadrix_sides::forEachMiddleHandle;

bool isCurvedCode(int code) {
    return sideKind(code) != RSideKind::Straight;
}

// The side object a side-type code selects: 1 or -1 an arc, n >= 2 a general side of n
// middle handles, anything else (0 and every value <= -2) a straight side.
RBaseXForm* makeSide(RBoxPoint& start, RBoxPoint& end, int code) {
    switch (sideKind(code)) {
        case RSideKind::Arc:
            return new RCirXForm(start, end);
        case RSideKind::General:
            return new RGenXForm(start, end, code);
        case RSideKind::Straight:
            break;
    }
    return new RLineXForm(start, end);
}

// Copies the first min(code, source length) middle handles of a general side; the copy's
// remaining handles stay where its constructor put them. The source list may have been
// shortened, emptied or lengthened by the host, so never read past either list.
void copyGeneralHandles(RBaseXForm* to, RBaseXForm* from) {
    RGenXForm* dst = static_cast<RGenXForm*>(to);
    RGenXForm* src = static_cast<RGenXForm*>(from);
    const int dstCount = dst->getMidPointNum();
    const int srcCount = src->getMidPointNum();
    const int n = dstCount < srcCount ? dstCount : srcCount;
    for (int i = 0; i < n; ++i) {
        dst->middle()(static_cast<unsigned>(i)) = src->middle()(static_cast<unsigned>(i));
    }
}

}  // namespace

RQuadrix::RQuadrix() {
    init(0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1.0, 1.0, 0.0, 0.0);
}

// The public order puts the origin before the size; init takes the size first.
RQuadrix::RQuadrix(double x2, double y2, double x3, double y3, double x0, double y0, double x1,
                   double y1, int code3, int code2, double originX, double originY, double width,
                   double height) {
    init(x2, y2, x3, y3, x0, y0, x1, y1, code3, code2, width, height, originX, originY);
}

RQuadrix::RQuadrix(const RCoord<double>& a, const RCoord<double>& b, const RCoord<double>& c,
                   const RCoord<double>& d) {
    init(a.xval(), a.yval(), b.xval(), a.yval(), a.xval(), b.yval(), b.xval(), b.yval(), 0, 0,
         d.xval() - c.xval(), d.yval() - c.yval(), c.xval(), c.yval());
}

RQuadrix::RQuadrix(const RQuadrix& other) {
    operator=(other);
}

RQuadrix& RQuadrix::operator=(const RQuadrix& other) {
    // Rebuilding from itself would first destroy the bent sides it is to copy, and would
    // apply the sentinel and degenerate-size rules a second time.
    if (&other == this) {
        return *this;
    }
    freeSides();
    const RBoxPoint* h = other.handles_;
    init(h[2].xval(), h[2].yval(), h[3].xval(), h[3].yval(), h[0].xval(), h[0].yval(), h[1].xval(),
         h[1].yval(), other.code3_, other.code2_, other.width_, other.height_, other.originX_,
         other.originY_);

    if (sideKind(other.code3_) == RSideKind::Arc) {
        static_cast<RCirXForm*>(side3_)->middle() = static_cast<RCirXForm*>(other.side3_)->middle();
    }
    if (sideKind(other.code2_) == RSideKind::Arc) {
        static_cast<RCirXForm*>(side2_)->middle() = static_cast<RCirXForm*>(other.side2_)->middle();
    }
    if (sideKind(other.code3_) == RSideKind::General) {
        copyGeneralHandles(side3_, other.side3_);
    }
    if (sideKind(other.code2_) == RSideKind::General) {
        copyGeneralHandles(side2_, other.side2_);
    }
    return *this;
}

RQuadrix::~RQuadrix() {
    freeSides();
}

int RQuadrix::init(double x2, double y2, double x3, double y3, double x0, double y0, double x1,
                   double y1, int code3, int code2, double width, double height, double originX,
                   double originY) {
    freeSides();

    // Written as "not at least the threshold" so that a NaN size is enlarged too; the
    // corners that lie at +width or +height from corner 2 move with it.
    if (!(std::fabs(width) >= kEnvelopeZero)) {
        width = width + 1.0;
        x3 = x3 + 1.0;
        x1 = x1 + 1.0;
    }
    if (!(std::fabs(height) >= kEnvelopeZero)) {
        height = height + 1.0;
        y0 = y0 + 1.0;
        y1 = y1 + 1.0;
    }

    handles_[0].moveabs(x0, y0);
    handles_[1].moveabs(x1, y1);
    handles_[2].moveabs(x2, y2);
    originX_ = x2;
    originY_ = y2;
    if (!(originX == -1.0 && originY == -1.0)) {
        originX_ = originX;
        originY_ = originY;
    }
    handles_[3].moveabs(x3, y3);

    // Each takes one coordinate from a single corner: these are chord midpoints only for an
    // axis-parallel rectangle, and resetMidHandles puts them on the true midpoints.
    handles_[4].moveabs((x0 + x1) * 0.5, y0);
    handles_[5].moveabs((x2 + x3) * 0.5, y2);
    handles_[6].moveabs(x2, (y2 + y0) * 0.5);
    handles_[7].moveabs(x3, (y3 + y1) * 0.5);

    side3_ = makeSide(handles_[2], handles_[3], code3);
    side2_ = makeSide(handles_[0], handles_[1], code2);
    side0_ = new RLineXForm(handles_[0], handles_[2]);
    side1_ = new RLineXForm(handles_[1], handles_[3]);

    code2_ = code2;
    code3_ = code3;

    if (width == -1.0 && height == -1.0) {
        width = std::sqrt((x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2));
        height = -std::sqrt((x1 - x3) * (x1 - x3) + (y1 - y3) * (y1 - y3));
    }
    width_ = width;
    height_ = height;
    return 0;
}

void RQuadrix::freeSides() {
    delete side3_;
    side3_ = nullptr;
    delete side2_;
    side2_ = nullptr;
    delete side0_;
    side0_ = nullptr;
    delete side1_;
    side1_ = nullptr;
}

RBaseXForm* RQuadrix::getASide(int i) {
    switch (i) {
        case 0:
            return side0_;
        case 1:
            return side1_;
        case 3:
            return side3_;
        default:
            return side2_;
    }
}

int RQuadrix::isDrawHandles() const {
    return 1;
}

void RQuadrix::xform(RBoxPoint& p) {
    xform(p.xval(), p.yval());
}

// Both parameters are taken from the inputs before either output is written, so x and y
// may be one variable. Nothing is allocated: this runs for every control point of every
// deformed segment. The corners-only cases (both codes 0, or both sides straight objects),
// two general sides answering from their kept tables and two arc sides whose kept circles
// are current are mapped here without a call; the branch through curved side objects is a
// separate function, so that these paths need no registers saved.
void RQuadrix::xform(double& x, double& y) {
    const double px = x;
    const double py = y;
    const double s = std::fabs(width_) > kEnvelopeZero ? (px - originX_) / width_ : 0.0;
    const RBoxPoint* c = handles_;
    if (code2_ == 0 && code3_ == 0) {
        // The corners alone, without calling into the side objects: editing relies on this
        // branch while it holds both codes at 0 over curved sides.
        const double v = std::fabs(height_) > kEnvelopeZero ? (py - originY_) / height_ : 1.0;
        RQuadrixKernels::blendCorners(c, s, v, x, y);
        return;
    }
    if (sideKind(code2_) == RSideKind::General && sideKind(code3_) == RSideKind::General &&
        s >= 0.0 && s <= 1.0) {
        // Two general sides, each answering from its kept tables: mapThroughSides' results
        // without its call (s in [0, 1] is their usual case, and checking it here spares
        // each side its own check). When either declines, the branches below evaluate both
        // again: a kept evaluation writes only what it writes every time, so repeating side
        // 2's changes nothing.
        RGenXForm* const side2 = static_cast<RGenXForm*>(side2_);
        RGenXForm* const side3 = static_cast<RGenXForm*>(side3_);
        double bx;
        double by;
        double ax;
        double ay;
        if (side2->evalInside(s, bx, by) && side3->evalInside(s, ax, ay)) {
            const double t =
                std::fabs(height_) > kEnvelopeZero ? 1 - (py - originY_) / height_ : 0.0;
            x = (1 - t) * bx + t * ax;
            y = (1 - t) * by + t * ay;
            return;
        }
    }
    if (sideKind(code2_) == RSideKind::Arc && sideKind(code3_) == RSideKind::Arc &&
        !std::isnan(s) && RQuadrixKernels::arcsCurrent(*this)) {
        // Two arc sides whose kept circles are current: mapThroughSides' results without its
        // call. Both circles are checked before either side is evaluated; evaluating a
        // current circle writes only the side's result point, so side 2 still comes first.
        const double t = std::fabs(height_) > kEnvelopeZero ? 1 - (py - originY_) / height_ : 0.0;
        double bx;
        double by;
        RQuadrixKernels::evalSide<false>(*this, false, s, bx, by);
        double ax;
        double ay;
        RQuadrixKernels::evalSide<false>(*this, true, s, ax, ay);
        x = (1 - t) * bx + t * ax;
        y = (1 - t) * by + t * ay;
        return;
    }
    if (!isCurvedCode(code2_) && !isCurvedCode(code3_) && !std::isnan(s)) {
        // Two straight side objects: each side's point is its chord point, computed from its
        // corners with RLineXForm::eval's operations (and kept as its result point), side 2
        // (corners 0 to 1) first.
        const double t = std::fabs(height_) > kEnvelopeZero ? 1 - (py - originY_) / height_ : 0.0;
        double bx;
        double by;
        RQuadrixKernels::evalSide(*this, false, s, bx, by);
        double ax;
        double ay;
        RQuadrixKernels::evalSide(*this, true, s, ax, ay);
        x = (1 - t) * bx + t * ax;
        y = (1 - t) * by + t * ay;
        return;
    }
    RQuadrixKernels::mapThroughSides(*this, s, py, x, y);
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void RQuadrixKernels::mapThroughSides(RQuadrix& q, double s, double py, double& x,
                                        double& y) {
    if (std::isnan(s)) {
        // A general side answers a NaN parameter with (0, 0); a NaN source x must not come
        // out as a finite image.
        x = std::numeric_limits<double>::quiet_NaN();
        y = x;
        return;
    }
    // Side 2 first, then side 3, neither through its virtual eval. t is computed after them
    // (no side touches the envelope's fields), so that fewer values are live across the calls.
    double bx;
    double by;
    RQuadrixKernels::evalSide(q, false, s, bx, by);
    double ax;
    double ay;
    RQuadrixKernels::evalSide(q, true, s, ax, ay);
    const double t = std::fabs(q.height_) > kEnvelopeZero ? 1 - (py - q.originY_) / q.height_ : 0.0;
    x = (1 - t) * bx + t * ax;
    y = (1 - t) * by + t * ay;
}

void RQuadrix::xform(RQuadrix* other) {
    if (other == nullptr) {
        return;
    }
    if (other != this) {
        for (int i = 0; i < 4; ++i) {
            xform(other->handles_[i]);
        }
        forEachMiddleHandle(other->side3_, other->code3_, other->side2_, other->code2_,
                            [this](RBoxPoint& m) { xform(m); });
        return;
    }

    // Mapping an envelope through itself: every image comes from the unchanged envelope, so
    // all of them are computed before the first one is stored. They are held on the stack
    // for the corners and up to 28 middle handles on each side; only lists the host has
    // lengthened beyond that need the heap.
    std::size_t count = 4;
    forEachMiddleHandle(side3_, code3_, side2_, code2_, [&count](RBoxPoint&) { ++count; });
    constexpr std::size_t kOnStack = 4 + 2 * 28;
    double onStack[2 * kOnStack];
    std::vector<double> onHeap;
    double* images = onStack;
    if (count > kOnStack) {
        onHeap.resize(2 * count);
        images = onHeap.data();
    }
    std::size_t k = 0;
    auto image = [this, images, &k](const RBoxPoint& m) {
        double x = m.xval();
        double y = m.yval();
        xform(x, y);
        images[k++] = x;
        images[k++] = y;
    };
    for (int i = 0; i < 4; ++i) {
        image(handles_[i]);
    }
    forEachMiddleHandle(side3_, code3_, side2_, code2_, image);
    k = 0;
    auto store = [images, &k](RBoxPoint& m) {
        m.xval() = images[k++];
        m.yval() = images[k++];
    };
    for (int i = 0; i < 4; ++i) {
        store(handles_[i]);
    }
    forEachMiddleHandle(side3_, code3_, side2_, code2_, store);
}

RBoxPoint* RQuadrix::getSideHandle(int side, int index) {
    if (side != 2 && side != 3) {
        return nullptr;
    }
    const int code = side == 3 ? code3_ : code2_;
    RBaseXForm* s = side == 3 ? side3_ : side2_;
    if (sideKind(code) == RSideKind::Arc && index == 0) {
        return &static_cast<RCirXForm*>(s)->middle();
    }
    if (sideKind(code) != RSideKind::General || index > code - 1) {
        return nullptr;
    }
    RGenXForm* g = static_cast<RGenXForm*>(s);
    if (g->getMidPointNum() == 0) {
        return nullptr;
    }
    // A negative index, or one past a list the host has shortened, is reduced modulo the
    // list's length by the list itself.
    return &g->middle()(static_cast<unsigned>(index));
}

RBoxPoint* RQuadrix::getCornerHandle(int i) {
    if (i < 0 || i > 7) {
        return nullptr;
    }
    return &handles_[i];
}

void RQuadrix::resetMidHandles() {
    RBoxPoint* h = handles_;
    h[4].moveabs((h[0].xval() + h[1].xval()) * 0.5, (h[0].yval() + h[1].yval()) * 0.5);
    h[5].moveabs((h[2].xval() + h[3].xval()) * 0.5, (h[2].yval() + h[3].yval()) * 0.5);
    h[6].moveabs((h[0].xval() + h[2].xval()) * 0.5, (h[0].yval() + h[2].yval()) * 0.5);
    h[7].moveabs((h[1].xval() + h[3].xval()) * 0.5, (h[1].yval() + h[3].yval()) * 0.5);
}

void RQuadrix::reSetSideMidPoints(int side, const RBoxPoint& oldStart, const RBoxPoint& oldEnd) {
    if (side != 2 && side != 3) {
        return;
    }
    // Copies, so that a caller passing handles of this envelope sees consistent values.
    const RBoxPoint start(oldStart);
    const RBoxPoint end(oldEnd);

    const RVector<double> vOld = end - start;
    double lOld = vOld.length();
    // A zero old chord would divide by zero; with this length the along-chord part of each
    // displacement vanishes and the handles are only carried with the start corner.
    if (IS_ZERO(lOld, kEnvelopeZero)) {
        lOld = kEnvelopeZero;
    }
    const RBoxPoint& newStart = side == 2 ? handles_[0] : handles_[2];
    const RBoxPoint& newEnd = side == 2 ? handles_[1] : handles_[3];
    const RVector<double> vNew = newEnd - newStart;
    const double ratio = vNew.length() / lOld;

    // getSideHandle wraps past a shortened list, which would carry one handle twice: stop at
    // the handles that really exist.
    const int code = side == 3 ? code3_ : code2_;
    int count = middleHandleCount(code);
    if (sideKind(code) == RSideKind::General) {
        const int listed = static_cast<RGenXForm*>(side == 3 ? side3_ : side2_)->getMidPointNum();
        count = code < listed ? code : listed;
    }
    for (int k = 0; k < count; ++k) {
        RBoxPoint* m = getSideHandle(side, k);
        if (m == nullptr) {
            break;
        }
        const RVector<double> d = *m - start;
        const double a = std::fabs(vOld.xval() * d.xval() + vOld.yval() * d.yval()) / lOld / lOld;
        const RVector<double> along(vOld.xval() * a, vOld.yval() * a);
        const RVector<double> across = d - along;
        const RVector<double> moved(ratio * along.xval() + across.xval(),
                                    ratio * along.yval() + across.yval());
        *m = newStart + moved;
    }
}

void RQuadrix::reSetMidPoints(RBoxPoint* const oldCorners) {
    if (oldCorners == nullptr) {
        return;
    }
    if (code3_ != 0) {
        reSetSideMidPoints(3, oldCorners[2], oldCorners[3]);
    }
    if (code2_ != 0) {
        reSetSideMidPoints(2, oldCorners[0], oldCorners[1]);
    }
}
