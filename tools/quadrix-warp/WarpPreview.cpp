// SPDX-License-Identifier: MIT
#include "WarpPreview.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "WarpDocument.h"
#include "WarpError.h"
#include "WarpParallel.h"
#include "WarpStyle.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"

#include <cairo.h>

namespace warp {
namespace {

constexpr int kLongSide = 1000;
constexpr double kMargin = 24.0;
constexpr int kEdgeSamples = 200;

// A dense drawing is drawn in horizontal bands on the machine's cores, each band into a
// picture of its own, then put together: a pixel's coverage depends only on what crosses it,
// so the bands join without a seam (cairo's anti-aliasing of a stroke cut at a band's edge
// can differ from the uncut one's by a few levels). A band for every this many segments the picture
// draws, at most one per core.
constexpr std::size_t kSegmentsPerBand = 20000;
// From this many segments in all, the work before the bands is shared out too.
constexpr std::size_t kSplitFrom = 2 * kSegmentsPerBand;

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

// Segments [i0, i1) of sub in device space, at the preview's resolution, continuing the
// current point (from, the device point where segment i0 starts): a segment whose control
// polygon spans less than half a pixel is drawn as a line, and a run of such segments ends
// in one line a quarter pixel long or more. A million-segment drawing on a thousand pixels
// is mostly such segments, and cairo would otherwise flatten each one.
void traceRange(cairo_t* cr, const View& v, const Subpath& sub, std::size_t i0, std::size_t i1,
                Geom::Point from) {
    constexpr double kTiny = 0.5;
    constexpr double kStep = 0.25;
    Geom::Point last = from;
    Geom::Point pending = last;
    bool hasPending = false;
    for (std::size_t i = i0; i < i1; ++i) {
        const Cubic& c = sub.segments[i];
        const Geom::Point a = v.map(c.p[1]), b = v.map(c.p[2]), e = v.map(c.p[3]);
        const Geom::Point start = hasPending ? pending : last;
        if (Geom::L1(a - start) + Geom::L1(b - a) + Geom::L1(e - b) < kTiny) {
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
        cairo_curve_to(cr, a[Geom::X], a[Geom::Y], b[Geom::X], b[Geom::Y], e[Geom::X], e[Geom::Y]);
        last = e;
    }
    if (hasPending) {
        cairo_line_to(cr, pending[Geom::X], pending[Geom::Y]);
    }
}

// Runs of this many segments are what a band of the picture traces or leaves out: short
// enough that a run of a meandering outline reaches few bands.
constexpr std::size_t kRun = 16;

// How far past a band's rows a stroke can reach: the widest stroke is 1.6 pixels, and round
// joins reach no farther than half of it.
constexpr double kReach = 4.0;

// A subpath's runs of kRun segments, each with the vertical extent of its control points in
// device space (a run that is not finite gets an empty extent).
struct RunExtents {
    std::vector<double> top, bottom;
};

RunExtents runExtents(const View& v, const Subpath& sub) {
    RunExtents r;
    const std::size_t runs = (sub.segments.size() + kRun - 1) / kRun;
    r.top.assign(runs, HUGE_VAL);
    r.bottom.assign(runs, -HUGE_VAL);
    double y = v.map(sub.start)[Geom::Y];
    for (std::size_t i = 0; i < sub.segments.size(); ++i) {
        const std::size_t k = i / kRun;
        r.top[k] = std::min(r.top[k], y);
        r.bottom[k] = std::max(r.bottom[k], y);
        for (int j = 1; j < 4; ++j) {
            y = v.map(sub.segments[i].p[j])[Geom::Y];
            r.top[k] = std::min(r.top[k], y);
            r.bottom[k] = std::max(r.bottom[k], y);
        }
    }
    return r;
}

// The rows of the picture one thread draws, and how far past them a stroke can reach.
struct Band {
    double top;
    double bottom;
    double reach;
    bool whole;  // the band is the whole picture: nothing is left out

    /// Whether what spans the rows from top to bottom can touch the band's rows.
    bool reaches(double from, double to) const {
        return to >= top - reach && from <= bottom + reach;
    }
};

// The subpaths in device space, run by run, so that a band traces every run it keeps as the
// whole picture does. For a band that is not the whole picture and an outline that is only
// stroked, the runs whose extent misses the band (and the stroke's reach) are left out; the
// runs it keeps go into one path, so that the stroke covers each pixel once. Where runs are
// left out of a closed subpath, its trace starts after the first gap and goes round through
// the closing line, so that every join the band can show is drawn as a join.
void traceSubpaths(cairo_t* cr, const View& v, const std::vector<Subpath>& subpaths,
                   const std::vector<char>& finiteSubpaths, const std::vector<RunExtents>* extents,
                   const Band& band) {
    for (std::size_t n = 0; n < subpaths.size(); ++n) {
        const Subpath& sub = subpaths[n];
        if (finiteSubpaths[n] == 0) {
            continue;
        }
        const RunExtents* ext = band.whole || extents == nullptr ? nullptr : &(*extents)[n];
        const std::size_t runs = (sub.segments.size() + kRun - 1) / kRun;
        const Geom::Point start = v.map(sub.start);
        // Where run k starts; for k = runs, where the last one ends.
        auto from = [&](std::size_t k) {
            return k == 0 ? start
                          : v.map(sub.segments[std::min(k * kRun, sub.segments.size()) - 1].p[3]);
        };
        auto kept = [&](std::size_t k) {
            return ext == nullptr || band.reaches(ext->top[k], ext->bottom[k]);
        };
        std::size_t gap = 0;
        while (gap < runs && kept(gap)) {
            ++gap;
        }
        if (gap == runs) {
            cairo_move_to(cr, start[Geom::X], start[Geom::Y]);
            for (std::size_t k = 0; k < runs; ++k) {
                traceRange(cr, v, sub, k * kRun, std::min(sub.segments.size(), (k + 1) * kRun),
                           from(k));
            }
            if (sub.closed) {
                cairo_close_path(cr);
            }
            continue;
        }
        bool open = false;
        auto trace = [&](std::size_t k) {
            if (!kept(k)) {
                open = false;
                return;
            }
            const Geom::Point p = from(k);
            if (!open) {
                cairo_move_to(cr, p[Geom::X], p[Geom::Y]);
                open = true;
            }
            traceRange(cr, v, sub, k * kRun, std::min(sub.segments.size(), (k + 1) * kRun), p);
        };
        if (!sub.closed) {
            for (std::size_t k = 0; k < runs; ++k) {
                trace(k);
            }
            continue;
        }
        for (std::size_t k = gap + 1; k < runs; ++k) {
            trace(k);
        }
        const Geom::Point end = from(runs);
        if (band.reaches(std::min(start[Geom::Y], end[Geom::Y]),
                         std::max(start[Geom::Y], end[Geom::Y]))) {
            if (!open) {
                cairo_move_to(cr, end[Geom::X], end[Geom::Y]);
                open = true;
            }
            cairo_line_to(cr, start[Geom::X], start[Geom::Y]);
        } else {
            open = false;
        }
        for (std::size_t k = 0; k < gap; ++k) {
            trace(k);
        }
    }
}

// One subpath of a shape's source or bent outline, as a piece of the work before the bands.
struct SubpathJob {
    std::size_t shape;
    bool bent;
    std::size_t index;
};

// What every band draws: the view, the shapes with the extents of their runs and which of
// their subpaths are finite, the envelope.
struct Scene {
    View v;
    const SvgArtwork* art = nullptr;
    std::vector<std::vector<RunExtents>> sourceRuns, bentRuns;  // per shape, per subpath
    std::vector<std::vector<char>> sourceFinite, bentFinite;    // per shape, per subpath
    // Per shape, the rows its finite subpaths' control points span (kept with the runs).
    std::vector<std::pair<double, double>> sourceRows, bentRows;
    std::vector<std::vector<Geom::Point>> edges, grid;
    std::vector<Geom::Point> corners, sideMids, middles;
};

void drawShapes(cairo_t* cr, const Scene& scene, const Band& band, bool bent) {
    const View& v = scene.v;
    const std::vector<Shape>& shapes = scene.art->shapes();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        if (!s.counts) {
            continue;  // clip paths and masks, hidden and off-page art draw nothing here
        }
        // A band that is the whole picture traces everything, and no extents are kept for
        // it. Another leaves out a shape that cannot reach it, and traces a filled one that
        // does whole: its fill needs every edge.
        if (!band.whole) {
            const auto& rows = (bent ? scene.bentRows : scene.sourceRows)[i];
            if (!band.reaches(rows.first, rows.second)) {
                continue;
            }
        }
        const std::vector<RunExtents>* runs =
            s.filled || band.whole ? nullptr : &(bent ? scene.bentRuns : scene.sourceRuns)[i];
        traceSubpaths(cr, v, bent ? s.rootBent : s.rootSource,
                      (bent ? scene.bentFinite : scene.sourceFinite)[i], runs, band);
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

// Everything the picture shows, drawn into the band's rows of it (cr translated so that the
// band's top row is the surface's first).
void drawScene(cairo_t* cr, const Scene& scene, const Band& band) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Curves flattened to a quarter pixel, the picture's own resolution for anti-aliased
    // lines, instead of cairo's tenth.
    cairo_set_tolerance(cr, 0.25);

    drawShapes(cr, scene, band, false);

    cairo_set_source_rgba(cr, 0.2, 0.45, 0.85, 0.3);
    cairo_set_line_width(cr, 0.8);
    for (const auto& g : scene.grid) {
        tracePolyline(cr, scene.v, g);
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0.15, 0.4, 0.85);
    cairo_set_line_width(cr, 1.6);
    for (const auto& e : scene.edges) {
        tracePolyline(cr, scene.v, e);
    }
    cairo_stroke(cr);

    drawShapes(cr, scene, band, true);

    for (const Geom::Point& p : scene.sideMids) {
        const Geom::Point d = scene.v.map(p);
        cairo_move_to(cr, d[Geom::X], d[Geom::Y] - 4);
        cairo_line_to(cr, d[Geom::X] + 4, d[Geom::Y]);
        cairo_line_to(cr, d[Geom::X], d[Geom::Y] + 4);
        cairo_line_to(cr, d[Geom::X] - 4, d[Geom::Y]);
        cairo_close_path(cr);
    }
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    for (const Geom::Point& p : scene.corners) {
        const Geom::Point d = scene.v.map(p);
        cairo_rectangle(cr, d[Geom::X] - 4, d[Geom::Y] - 4, 8, 8);
    }
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.8);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_stroke(cr);
    for (const Geom::Point& p : scene.middles) {
        const Geom::Point d = scene.v.map(p);
        cairo_new_sub_path(cr);
        cairo_arc(cr, d[Geom::X], d[Geom::Y], 4.5, 0, 2 * M_PI);
    }
    cairo_set_source_rgb(cr, 0.85, 0.2, 0.2);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_stroke(cr);
}

// The first row of each band and, last, the picture's height: cut so that the bands draw
// about as much as each other. A run's segments count as spread evenly over the rows its
// extent covers, and every row counts as one segment more, so that rows no run reaches still
// divide evenly. Fewer bands than asked where the picture has fewer rows.
std::vector<int> bandTops(const Scene& scene, int height, unsigned bands) {
    const std::size_t rows = static_cast<std::size_t>(height);
    std::vector<double> spread(rows + 1, 0.0);  // changes of the segments per row
    auto add = [&](const RunExtents& r, std::size_t segments) {
        for (std::size_t k = 0; k < r.top.size(); ++k) {
            // Clamped as doubles: an extent past the picture's rows covers its first or last.
            const double lo = std::clamp(std::floor(r.top[k]), 0.0, static_cast<double>(rows - 1));
            const double hi =
                std::clamp(std::floor(r.bottom[k]), 0.0, static_cast<double>(rows - 1));
            if (!(lo <= hi)) {
                continue;  // an empty run
            }
            const double perRow =
                static_cast<double>(std::min(kRun, segments - k * kRun)) / (hi - lo + 1);
            spread[static_cast<std::size_t>(lo)] += perRow;
            spread[static_cast<std::size_t>(hi) + 1] -= perRow;
        }
    };
    const std::vector<Shape>& shapes = scene.art->shapes();
    for (std::size_t i = 0; i < scene.sourceRuns.size(); ++i) {
        for (std::size_t j = 0; j < scene.sourceRuns[i].size(); ++j) {
            if (scene.sourceFinite[i][j] != 0) {
                add(scene.sourceRuns[i][j], shapes[i].rootSource[j].segments.size());
            }
        }
        for (std::size_t j = 0; j < scene.bentRuns[i].size(); ++j) {
            if (scene.bentFinite[i][j] != 0) {
                add(scene.bentRuns[i][j], shapes[i].rootBent[j].segments.size());
            }
        }
    }
    std::vector<double> above(rows + 1, 0.0);  // the cost of the rows above each row
    double density = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        density += spread[r];
        above[r + 1] = above[r] + 1 + std::max(0.0, density);
    }
    std::vector<int> tops{0};
    for (unsigned b = 1; b < bands; ++b) {
        const double share = above[rows] * b / bands;
        const auto r =
            static_cast<int>(std::lower_bound(above.begin(), above.end(), share) - above.begin());
        if (r > tops.back() && r < height) {
            tops.push_back(r);
        }
    }
    tops.push_back(height);
    return tops;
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

void renderPreview(const AtomicFile& file, const SvgArtwork& art, RQuadrix& q, const Box& box,
                   unsigned maxBands) {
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
    // Which subpaths are finite, and the bounds of the bent ones the view takes in, found
    // on the machine's cores for a large drawing.
    const std::vector<Shape>& shapes = art.shapes();
    Scene scene;
    std::vector<SubpathJob> jobs;
    // Every segment, and the segments the picture draws: a band for every kSegmentsPerBand
    // of those.
    std::size_t total = 0;
    std::size_t segments = 0;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        for (const bool bent : {false, true}) {
            const std::vector<Subpath>& outline = bent ? shapes[i].rootBent : shapes[i].rootSource;
            for (std::size_t j = 0; j < outline.size(); ++j) {
                jobs.push_back(SubpathJob{i, bent, j});
                total += outline[j].segments.size();
                segments += shapes[i].counts ? outline[j].segments.size() : 0;
            }
            (bent ? scene.bentFinite : scene.sourceFinite).emplace_back(outline.size(), 0);
        }
    }
    const unsigned threads = total >= kSplitFrom ? workerCount() : 1;
    auto subpathOf = [&shapes](const SubpathJob& job) -> const Subpath& {
        return (job.bent ? shapes[job.shape].rootBent : shapes[job.shape].rootSource)[job.index];
    };
    std::vector<Geom::OptRect> bentBounds(jobs.size());
    parallelFor(jobs.size(), threads, [&](std::size_t k) {
        const SubpathJob& job = jobs[k];
        const Subpath& sub = subpathOf(job);
        const bool ok = finite(sub);
        (job.bent ? scene.bentFinite : scene.sourceFinite)[job.shape][job.index] = ok ? 1 : 0;
        if (ok && job.bent && shapes[job.shape].counts) {
            const Geom::Rect b = subpathBounds(sub);
            if (finite(b.min()) && finite(b.max())) {
                bentBounds[k] = b;
            }
        }
    });
    for (const Geom::OptRect& b : bentBounds) {
        view.unionWith(b);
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

    scene.v = v;
    scene.art = &art;
    scene.edges = std::move(edges);
    scene.grid = std::move(grid);
    scene.corners = std::move(corners);
    scene.sideMids = std::move(sideMids);
    scene.middles = std::move(middles);
    const unsigned wanted = maxBands > 0
                                ? maxBands
                                : static_cast<unsigned>(std::clamp<std::size_t>(
                                      segments / kSegmentsPerBand, 1, std::max(1u, workerCount())));
    if (wanted > 1) {
        scene.sourceRuns.resize(shapes.size());
        scene.bentRuns.resize(shapes.size());
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            if (shapes[i].counts) {
                scene.sourceRuns[i].resize(shapes[i].rootSource.size());
                scene.bentRuns[i].resize(shapes[i].rootBent.size());
            }
        }
        parallelFor(jobs.size(), threads, [&](std::size_t k) {
            const SubpathJob& job = jobs[k];
            if (shapes[job.shape].counts) {
                (job.bent ? scene.bentRuns : scene.sourceRuns)[job.shape][job.index] =
                    runExtents(v, subpathOf(job));
            }
        });
        for (const bool bent : {false, true}) {
            const auto& runs = bent ? scene.bentRuns : scene.sourceRuns;
            const auto& finiteFlags = bent ? scene.bentFinite : scene.sourceFinite;
            auto& rows = bent ? scene.bentRows : scene.sourceRows;
            rows.assign(shapes.size(), {HUGE_VAL, -HUGE_VAL});
            for (std::size_t i = 0; i < runs.size(); ++i) {
                for (std::size_t j = 0; j < runs[i].size(); ++j) {
                    if (finiteFlags[i][j] == 0) {
                        continue;
                    }
                    const RunExtents& r = runs[i][j];
                    for (std::size_t k = 0; k < r.top.size(); ++k) {
                        rows[i].first = std::min(rows[i].first, r.top[k]);
                        rows[i].second = std::max(rows[i].second, r.bottom[k]);
                    }
                }
            }
        }
    }
    const std::vector<int> tops =
        wanted > 1 ? bandTops(scene, height, wanted) : std::vector<int>{0, height};
    const std::size_t bands = tops.size() - 1;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    std::vector<cairo_surface_t*> parts(bands, nullptr);
    parallelFor(bands, std::max(1u, workerCount()), [&](std::size_t b) {
        const int top = tops[b];
        const int rows = tops[b + 1] - top;
        cairo_surface_t* part = bands == 1
                                    ? cairo_surface_reference(surface)
                                    : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, rows);
        cairo_t* cr = cairo_create(part);
        cairo_translate(cr, 0, -top);
        const Band band{static_cast<double>(top), static_cast<double>(top + rows), kReach,
                        bands == 1};
        drawScene(cr, scene, band);
        cairo_destroy(cr);
        parts[b] = part;
    });
    if (bands > 1) {
        cairo_t* cr = cairo_create(surface);
        for (std::size_t b = 0; b < bands; ++b) {
            cairo_set_source_surface(cr, parts[b], 0, tops[b]);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
    }
    for (cairo_surface_t* part : parts) {
        cairo_surface_destroy(part);
    }
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.tempPath().c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        throw WarpError(file.target() +
                        ": cannot write the preview: " + cairo_status_to_string(status));
    }
}

}  // namespace warp
