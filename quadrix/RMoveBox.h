// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/RApi.h"
#include "quadrix/RQuadrix.h"

/**
 * An envelope that moves, transforms, rescales and maps points like any other, but offers
 * no handles: its hit tests find nothing, it asks not to have its handles drawn, and it
 * refuses to map another envelope through itself.
 */
class QUADRIX_API RMoveBox : public RQuadrix {
public:
    /// The unit square, as RQuadrix().
    RMoveBox();
    /// As RQuadrix's fourteen-value constructor (origin at 11 and 12, size at 13 and 14).
    RMoveBox(double x2, double y2, double x3, double y3, double x0, double y0, double x1, double y1,
             int code3, int code2, double originX, double originY, double width, double height);
    RMoveBox(const RMoveBox& other);
    RMoveBox& operator=(const RMoveBox& other);
    ~RMoveBox() override;

    /// Does nothing: other is left exactly as it was.
    void xform(RQuadrix* other) override;
    /// The no-hit token.
    RQuadrixHitToken hit(double x, double y, double tol) override;
    /// The no-hit token; which is not written.
    RQuadrixHitToken hitSide(RBoxPoint& p, double tol, int* which) override;
    /// 0: the host is not to draw this box's handles.
    int isDrawHandles() const override;

    using RQuadrix::xform;
};
