// SPDX-License-Identifier: MIT
// Whole-envelope editing: moving, transforming, rescaling and re-basing the source rectangle.
#include <cmath>

#include "geometry/R2DTrans.h"
#include "geometry/RVector.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixSides.h"
#include "quadrix/RSideKind.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

using quadrix_sides::forEachMiddleHandle;

// The handles are moved directly rather than through the sides' own moverel, which would
// also move the shared corners: every point moves exactly once.
int RQuadrix::moverel(double dx, double dy) {
    for (int i = 0; i < 4; ++i) {
        handles_[i].move(dx, dy);
    }
    forEachMiddleHandle(side3_, code3_, side2_, code2_, [dx, dy](RBoxPoint& m) { m.move(dx, dy); });
    return 0;
}

int RQuadrix::transform(const R2DTrans& trans, const RCoord<double>& centre) {
    // The centre may be one of the handles about to move ("about this corner"): keep it.
    const RCoord<double> c0(centre.xval(), centre.yval());
    auto apply = [&trans, &c0](RBoxPoint& p) {
        const RCoord<double> c(p.xval(), p.yval());
        const RVector<double> v = c - c0;
        const RVector<double> w = trans * v;
        const RCoord<double> moved = c0 + w;
        p.moveabs(moved.xval(), moved.yval());
    };
    for (int i = 0; i < 4; ++i) {
        apply(handles_[i]);
    }
    forEachMiddleHandle(side3_, code3_, side2_, code2_, apply);
    return 0;
}

int RQuadrix::setSourceRect(const RCoord<double>& from, const RCoord<double>& to) {
    originX_ = from.xval();
    originY_ = from.yval();
    width_ = to.xval() - originX_;
    height_ = to.yval() - originY_;
    return 0;
}

int RQuadrix::setSourceRect(const RQuadrix& other) {
    originX_ = other.originX_;
    originY_ = other.originY_;
    width_ = other.width_;
    height_ = other.height_;
    return 0;
}

int RQuadrix::setSourceAndDestRect(const RQuadrix& other) {
    // Taken first: other may be this envelope.
    const double ox = other.originX_;
    const double oy = other.originY_;
    const double w = other.width_;
    const double h = other.height_;

    RBoxPoint n2(ox, oy);
    RBoxPoint n3(ox + w, oy);
    RBoxPoint n0(ox, oy + h);
    RBoxPoint n1(ox + w, oy + h);

    const int code2 = code2_;
    const int code3 = code3_;
    RBoxPoint oldCorners[4] = {handles_[0], handles_[1], handles_[2], handles_[3]};

    // With both codes 0 the forward mapping is the bilinear blend of the corners, whatever
    // the sides' curvature; the side objects are not consulted.
    code2_ = 0;
    code3_ = 0;
    xform(n2);
    xform(n3);
    xform(n0);
    xform(n1);
    code2_ = code2;
    code3_ = code3;

    handles_[0] = n0;
    handles_[1] = n1;
    handles_[2] = n2;
    handles_[3] = n3;

    originX_ = ox;
    originY_ = oy;
    width_ = w;
    height_ = h;

    reSetMidPoints(oldCorners);
    return 0;
}

void RQuadrix::applyScale(double sx, double sy) {
    auto scale = [sx, sy](RBoxPoint& p) {
        p.xval() = sx * p.xval();
        p.yval() = sy * p.yval();
    };
    for (int i = 0; i < 4; ++i) {
        scale(handles_[i]);
    }
    // Through the virtual lookup, so a subclass decides what is scaled. The lookup gives
    // nothing past the code (a list the host lengthened, or a subclass that answers null):
    // those handles are left as they are.
    const int codes[2] = {code3_, code2_};
    const int sides[2] = {3, 2};
    for (int k = 0; k < 2; ++k) {
        if (sideKind(codes[k]) == RSideKind::Arc) {
            if (RBoxPoint* m = getSideHandle(sides[k], 0)) {
                scale(*m);
            }
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (sideKind(codes[k]) == RSideKind::General) {
            const int n = static_cast<RGenXForm*>(getASide(sides[k]))->getMidPointNum();
            for (int i = 0; i < n; ++i) {
                if (RBoxPoint* m = getSideHandle(sides[k], i)) {
                    scale(*m);
                }
            }
        }
    }
}

// The same expressions as init uses for its computed rectangle, so the two agree bit for bit.
void RQuadrix::resetOriginalSpace(int negateHeight) {
    const RBoxPoint* c = handles_;
    originX_ = c[2].xval();
    originY_ = c[2].yval();
    width_ = std::sqrt((c[3].xval() - c[2].xval()) * (c[3].xval() - c[2].xval()) +
                       (c[3].yval() - c[2].yval()) * (c[3].yval() - c[2].yval()));
    height_ = std::sqrt((c[1].xval() - c[3].xval()) * (c[1].xval() - c[3].xval()) +
                        (c[1].yval() - c[3].yval()) * (c[1].yval() - c[3].yval()));
    if (negateHeight != 0) {
        height_ = -height_;
    }
}

void RQuadrix::scaleData(double sx, double sy) {
    for (int i = 0; i < 4; ++i) {
        handles_[i].scale(sx, sy);
        handles_[i + 4].scale(sx, sy);
    }
    // The sides scale what they own (result points, middle handles), never the corners.
    RBaseXForm* sides[4] = {side3_, side2_, side0_, side1_};
    for (RBaseXForm* side : sides) {
        if (side != nullptr) {
            side->scaleData(sx, sy);
        }
    }
    width_ = sx * width_;
    height_ = sy * height_;
    originX_ = sx * originX_;
    originY_ = sy * originY_;
}
