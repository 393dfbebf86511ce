// SPDX-License-Identifier: MIT
#include "WarpPreview.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "WarpDocument.h"
#include "WarpError.h"
#include "WarpStyle.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"

#include <cairo.h>

namespace warp {
namespace {

constexpr int kLongSide = 1000;
constexpr double kMargin = 24.0;
constexpr int kEdgeSamples = 200;

// Scaled before the origin is taken off, so that coordinates near the largest doubles do
// not overflow on the way into the picture.
struct View {
    Geom::Point origin;
    double scale = 1;
    Geom::Point map(const Geom::Point& p) const {
        return Geom::Point(p[Geom::X] * scale - origin[Geom::X] * scale + kMargin,
                           p[Geom::Y] * scale - origin[Geom::Y] * scale + kMargin);
    }
};

bool finite(const Geom::Point& p) {
    return std::isfinite(p[Geom::X]) && std::isfinite(p[Geom::Y]);
}

bool finite(const Subpath& sub) {
    if (!finite(sub.start)) {
        return false;
    }
    for (const Cubic& c : sub.segments) {
        for (const Geom::Point& p : c.p) {
            if (!finite(p)) {
                return false;
            }
        }
    }
    return true;
}

// A side of the picture in pixels: a scaled span of the view plus the margins, within 1 and
// the longest side the picture has (NaN gives 1).
int pixels(double scaledSpan) {
    const double size = std::ceil(scaledSpan + 2 * kMargin);
    return size >= 1 ? static_cast<int>(std::min(size, static_cast<double>(kLongSide + 2))) : 1;
}

Geom::Point image(RQuadrix& q, double x, double y) {
    RBoxPoint p(x, y);
    q.xform(p);
    return Geom::Point(p.xval(), p.yval());
}

// A source line from (x0, y0) to (x1, y1) through the envelope, as a polyline.
std::vector<Geom::Point> mappedLine(RQuadrix& q, double x0, double y0, double x1, double y1) {
    std::vector<Geom::Point> out;
    for (int i = 0; i <= kEdgeSamples; ++i) {
        const double t = static_cast<double>(i) / kEdgeSamples;
        out.push_back(image(q, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t));
    }
    return out;
}

void tracePolyline(cairo_t* cr, const View& v, const std::vector<Geom::Point>& pts) {
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Geom::Point d = v.map(pts[i]);
        if (i == 0) {
            cairo_move_to(cr, d[Geom::X], d[Geom::Y]);
        } else {
            cairo_line_to(cr, d[Geom::X], d[Geom::Y]);
        }
    }
}

// The subpaths in device space, at the preview's resolution: a segment whose control
// polygon spans less than half a pixel is drawn as a line, and a run of such segments ends
// in one line a quarter pixel long or more. A million-segment drawing on a thousand pixels
// is mostly such segments, and cairo would otherwise flatten each one.
void traceSubpaths(cairo_t* cr, const View& v, const std::vector<Subpath>& subpaths) {
    constexpr double kTiny = 0.5;
    constexpr double kStep = 0.25;
    for (const Subpath& sub : subpaths) {
        if (!finite(sub)) {
            continue;
        }
        Geom::Point last = v.map(sub.start);
        cairo_move_to(cr, last[Geom::X], last[Geom::Y]);
        Geom::Point pending = last;
        bool hasPending = false;
        for (const Cubic& c : sub.segments) {
            const Geom::Point a = v.map(c.p[1]), b = v.map(c.p[2]), e = v.map(c.p[3]);
            const Geom::Point from = hasPending ? pending : last;
            if (Geom::L1(a - from) + Geom::L1(b - a) + Geom::L1(e - b) < kTiny) {
                pending = e;
                hasPending = true;
                if (Geom::L1(e - last) >= kStep) {
                    cairo_line_to(cr, e[Geom::X], e[Geom::Y]);
                    last = e;
                    hasPending = false;
                }
                continue;
            }
            if (hasPending) {
                cairo_line_to(cr, pending[Geom::X], pending[Geom::Y]);
                hasPending = false;
            }
            cairo_curve_to(cr, a[Geom::X], a[Geom::Y], b[Geom::X], b[Geom::Y], e[Geom::X],
                           e[Geom::Y]);
            last = e;
        }
        if (hasPending) {
            cairo_line_to(cr, pending[Geom::X], pending[Geom::Y]);
        }
        if (sub.closed) {
            cairo_close_path(cr);
        }
    }
}

void drawShapes(cairo_t* cr, const View& v, const SvgArtwork& art, bool bent) {
    for (const Shape& s : art.shapes()) {
        if (!s.counts) {
            continue;  // clip paths and masks, hidden and off-page art draw nothing here
        }
        traceSubpaths(cr, v, bent ? s.rootBent : s.rootSource);
        cairo_set_fill_rule(cr, inheritedProperty(s.node, "fill-rule") == "evenodd"
                                    ? CAIRO_FILL_RULE_EVEN_ODD
                                    : CAIRO_FILL_RULE_WINDING);
        if (s.filled) {
            if (bent) {
                cairo_set_source_rgba(cr, 0.98, 0.62, 0.25, 0.45);
            } else {
                cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.05);
            }
            cairo_fill_preserve(cr);
        }
        if (bent) {
            cairo_set_source_rgb(cr, 0.12, 0.12, 0.16);
            cairo_set_line_width(cr, 1.2);
        } else {
            cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.22);
            cairo_set_line_width(cr, 1.0);
        }
        cairo_stroke(cr);
    }
}

std::vector<Geom::Point> middleHandlePoints(RQuadrix& q) {
    std::vector<Geom::Point> out;
    for (const RBoxPoint* p : middleHandles(q)) {
        if (p != nullptr) {
            out.emplace_back(p->xval(), p->yval());
        }
    }
    return out;
}

}  // namespace

void renderPreview(const AtomicFile& file, const SvgArtwork& art, RQuadrix& q, const Box& box) {
    const double x0 = box.x, y0 = box.y, x1 = box.x + box.w, y1 = box.y + box.h;
    std::vector<std::vector<Geom::Point>> edges = {
        mappedLine(q, x0, y0, x1, y0), mappedLine(q, x1, y0, x1, y1), mappedLine(q, x1, y1, x0, y1),
        mappedLine(q, x0, y1, x0, y0)};
    std::vector<std::vector<Geom::Point>> grid;
    for (int i = 1; i < 8; ++i) {
        const double x = x0 + box.w * i / 8;
        grid.push_back(mappedLine(q, x, y0, x, y1));
    }
    for (int i = 1; i < 4; ++i) {
        const double y = y0 + box.h * i / 4;
        grid.push_back(mappedLine(q, x0, y, x1, y));
    }
    std::vector<Geom::Point> corners, sideMids;
    for (int i = 0; i < 8; ++i) {
        const RBoxPoint* p = q.getCornerHandle(i);
        (i < 4 ? corners : sideMids).emplace_back(p->xval(), p->yval());
    }
    std::vector<Geom::Point> middles = middleHandlePoints(q);

    Geom::OptRect view(Geom::Rect(Geom::Point(x0, y0), Geom::Point(x1, y1)));
    // What is not finite is left out of the picture (and its view).
    auto take = [&view](const Geom::Point& p) {
        if (finite(p)) {
            view.unionWith(Geom::Rect(p, p));
        }
    };
    for (const auto& e : edges) {
        for (const Geom::Point& p : e) {
            take(p);
        }
    }
    for (const std::vector<Geom::Point>* list : {&corners, &sideMids, &middles}) {
        for (const Geom::Point& p : *list) {
            take(p);
        }
    }
    for (const Shape& s : art.shapes()) {
        for (const Subpath& sub : s.rootBent) {
            if (s.counts && finite(sub)) {
                const Geom::OptRect b = subpathBounds({sub});
                if (b && finite(b->min()) && finite(b->max())) {
                    view.unionWith(*b);
                }
            }
        }
    }
    if (!view || !finite(view->min()) || !finite(view->max())) {
        throw WarpError(file.target() +
                        ": cannot draw the preview: the drawing reaches past the largest numbers");
    }
    // Half spans: the full span of a view from -1e308 to 1e308 is past the largest double.
    const double halfW = view->max()[Geom::X] / 2 - view->min()[Geom::X] / 2;
    const double halfH = view->max()[Geom::Y] / 2 - view->min()[Geom::Y] / 2;
    const double half = std::max(halfW, halfH);
    View v;
    v.origin = view->min();
    v.scale = (kLongSide - 2 * kMargin) / 2 / half;
    if (!(half > 0) || !std::isfinite(v.scale)) {
        v.scale = 1.0;
    }
    const int width = pixels(2 * (halfW * v.scale));
    const int height = pixels(2 * (halfH * v.scale));

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Curves flattened to a quarter pixel, the picture's own resolution for anti-aliased
    // lines, instead of cairo's tenth.
    cairo_set_tolerance(cr, 0.25);

    drawShapes(cr, v, art, false);

    cairo_set_source_rgba(cr, 0.2, 0.45, 0.85, 0.3);
    cairo_set_line_width(cr, 0.8);
    for (const auto& g : grid) {
        tracePolyline(cr, v, g);
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0.15, 0.4, 0.85);
    cairo_set_line_width(cr, 1.6);
    for (const auto& e : edges) {
        tracePolyline(cr, v, e);
    }
    cairo_stroke(cr);

    drawShapes(cr, v, art, true);

    for (const Geom::Point& p : sideMids) {
        const Geom::Point d = v.map(p);
        cairo_move_to(cr, d[Geom::X], d[Geom::Y] - 4);
        cairo_line_to(cr, d[Geom::X] + 4, d[Geom::Y]);
        cairo_line_to(cr, d[Geom::X], d[Geom::Y] + 4);
        cairo_line_to(cr, d[Geom::X] - 4, d[Geom::Y]);
        cairo_close_path(cr);
    }
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    for (const Geom::Point& p : corners) {
        const Geom::Point d = v.map(p);
        cairo_rectangle(cr, d[Geom::X] - 4, d[Geom::Y] - 4, 8, 8);
    }
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.8);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_stroke(cr);
    for (const Geom::Point& p : middles) {
        const Geom::Point d = v.map(p);
        cairo_new_sub_path(cr);
        cairo_arc(cr, d[Geom::X], d[Geom::Y], 4.5, 0, 2 * M_PI);
    }
    cairo_set_source_rgb(cr, 0.85, 0.2, 0.2);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_stroke(cr);

    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.tempPath().c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        throw WarpError(file.target() +
                        ": cannot write the preview: " + cairo_status_to_string(status));
    }
}

}  // namespace warp
