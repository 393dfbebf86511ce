// SPDX-License-Identifier: MIT
#include "WarpGeometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>

#include <2geom/bezier-curve.h>
#include <2geom/elliptical-arc.h>
#include <2geom/exception.h>
#include <2geom/path-sink.h>
#include <2geom/path.h>
#include <2geom/svg-path-parser.h>

namespace warp {
namespace {

bool isWsp(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void skipWsp(const std::string& s, std::size_t& pos) {
    while (pos < s.size() && isWsp(s[pos])) {
        ++pos;
    }
}

// White space with at most one comma in it. Returns whether a comma was taken.
bool skipCommaWsp(const std::string& s, std::size_t& pos) {
    skipWsp(s, pos);
    if (pos < s.size() && s[pos] == ',') {
        ++pos;
        skipWsp(s, pos);
        return true;
    }
    return false;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool startsNumber(const std::string& s, std::size_t pos) {
    return pos < s.size() && (isDigit(s[pos]) || s[pos] == '+' || s[pos] == '-' || s[pos] == '.');
}

// One number of the SVG grammar at pos; on success pos moves past it. An exponent is only
// taken when digits follow it, so "1e" stops before the "e". Non-finite values (1e999)
// count as malformed: no coordinate can use them.
bool scanNumber(const std::string& s, std::size_t& pos, double& value) {
    std::size_t p = pos;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        ++p;
    }
    std::size_t digits = 0;
    while (p < s.size() && isDigit(s[p])) {
        ++p;
        ++digits;
    }
    if (p < s.size() && s[p] == '.') {
        std::size_t q = p + 1;
        std::size_t fraction = 0;
        while (q < s.size() && isDigit(s[q])) {
            ++q;
            ++fraction;
        }
        if (fraction > 0 || digits > 0) {
            p = q;
            digits += fraction;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < s.size() && (s[q] == '+' || s[q] == '-')) {
            ++q;
        }
        if (q < s.size() && isDigit(s[q])) {
            while (q < s.size() && isDigit(s[q])) {
                ++q;
            }
            p = q;
        }
    }
    // The program never changes the C locale, so strtod reads '.' as the decimal point.
    const std::string token = s.substr(pos, p - pos);
    const double v = std::strtod(token.c_str(), nullptr);
    if (!std::isfinite(v)) {
        return false;
    }
    value = v;
    pos = p;
    return true;
}

bool fail(SyntaxError* error, std::size_t offset, const std::string& what) {
    if (error != nullptr) {
        error->offset = offset;
        error->what = what;
    }
    return false;
}

std::string describe(const std::string& s, std::size_t pos) {
    if (pos >= s.size()) {
        return "the data ends too early";
    }
    const unsigned char c = static_cast<unsigned char>(s[pos]);
    char buf[48];
    if (std::isprint(c)) {
        std::snprintf(buf, sizeof buf, "unexpected '%c'", c);
    } else {
        std::snprintf(buf, sizeof buf, "unexpected byte 0x%02X", c);
    }
    return buf;
}

// The first offset at which data breaks the path grammar, for the message only (lib2geom's
// parser decides what is valid; it reports no position). npos when this check finds nothing.
std::size_t locatePathError(const std::string& d) {
    std::size_t pos = 0;
    skipWsp(d, pos);
    if (pos == d.size()) {
        return std::string::npos;
    }
    if (d[pos] != 'M' && d[pos] != 'm') {
        return pos;
    }
    while (pos < d.size()) {
        const char cmd = d[pos];
        int count = 0;
        switch (std::toupper(static_cast<unsigned char>(cmd))) {
            case 'Z':
                count = 0;
                break;
            case 'H':
            case 'V':
                count = 1;
                break;
            case 'M':
            case 'L':
            case 'T':
                count = 2;
                break;
            case 'S':
            case 'Q':
                count = 4;
                break;
            case 'C':
                count = 6;
                break;
            case 'A':
                count = 7;
                break;
            default:
                return pos;
        }
        ++pos;
        skipWsp(d, pos);
        if (count > 0) {
            bool first = true;
            for (;;) {
                if (!first) {
                    const std::size_t before = pos;
                    const bool comma = skipCommaWsp(d, pos);
                    if (!startsNumber(d, pos)) {
                        if (comma) {
                            return pos;
                        }
                        pos = before;
                        break;
                    }
                }
                for (int i = 0; i < count; ++i) {
                    if (i > 0) {
                        skipCommaWsp(d, pos);
                    }
                    if (count == 7 && (i == 3 || i == 4)) {
                        if (pos < d.size() && (d[pos] == '0' || d[pos] == '1')) {
                            ++pos;
                            continue;
                        }
                        return pos;
                    }
                    double v = 0;
                    if (!scanNumber(d, pos, v)) {
                        return pos;
                    }
                }
                first = false;
            }
        }
        skipWsp(d, pos);
    }
    return std::string::npos;
}

// A point on the piece of the unit circle mapped to the arc's ellipse: the usual cubic of a
// circular arc of turn delta has handles 4/3 tan(delta / 4) long along the tangents.
Cubic arcPiece(const Geom::EllipticalArc& arc, double a0, double a1) {
    const Geom::Affine u = arc.unitCircleTransform();
    const Geom::Affine lin = u.withoutTranslation();
    const double k = 4.0 / 3.0 * std::tan((a1 - a0) / 4.0);
    Cubic c;
    c.p[0] = Geom::Point(std::cos(a0), std::sin(a0)) * u;
    c.p[3] = Geom::Point(std::cos(a1), std::sin(a1)) * u;
    c.p[1] = c.p[0] + Geom::Point(-std::sin(a0), std::cos(a0)) * lin * k;
    c.p[2] = c.p[3] - Geom::Point(-std::sin(a1), std::cos(a1)) * lin * k;
    return c;
}

// The cubic of a circular quarter turn strays at most 2.7e-4 of the radius from the circle,
// and the error falls with the sixth power of the turn. pieces of at most a quarter turn are
// taken until the largest ray (after m) times that bound is within tol; at most 4096. The
// count is bounded as a double before it becomes an int: a ray of 1e308 (or one that
// overflows to infinity after m) asks for infinitely many, a NaN sweep for NaN.
void appendArc(const Geom::EllipticalArc& arc, double stretch, double tol,
               std::vector<Cubic>& out) {
    constexpr int kMostPieces = 4096;
    const double sweep = arc.sweepAngle();
    const double radius = std::max(arc.ray(Geom::X), arc.ray(Geom::Y)) * stretch;
    const double quarter = M_PI / 2;
    double turn = quarter;
    if (radius > 0 && tol > 0) {
        const double ratio = tol / (2.7e-4 * radius);
        if (ratio < 1) {
            turn = quarter * std::pow(ratio, 1.0 / 6.0);
        }
    }
    const double pieces = std::ceil(std::fabs(sweep) / turn - 1e-9);
    const int n = !(pieces >= 1)          ? 1
                  : pieces >= kMostPieces ? kMostPieces
                                          : static_cast<int>(pieces);
    const double a0 = arc.initialAngle().radians();
    for (int i = 0; i < n; ++i) {
        Cubic c = arcPiece(arc, a0 + sweep * i / n, a0 + sweep * (i + 1) / n);
        // The pieces meet exactly, and the first and last end on the arc's own end points.
        if (i == 0) {
            c.p[0] = arc.initialPoint();
        } else {
            c.p[0] = out.back().p[3];
        }
        if (i == n - 1) {
            c.p[3] = arc.finalPoint();
        }
        out.push_back(c);
    }
}

Cubic lineCubic(const Geom::Point& a, const Geom::Point& b) {
    Cubic c;
    c.p[0] = a;
    c.p[1] = a + (b - a) / 3.0;
    c.p[2] = a + (b - a) * (2.0 / 3.0);
    c.p[3] = b;
    return c;
}

void appendCurve(const Geom::Curve& curve, double stretch, double tol, std::vector<Cubic>& out) {
    if (curve.isDegenerate()) {
        return;
    }
    if (const auto* arc = dynamic_cast<const Geom::EllipticalArc*>(&curve)) {
        if (arc->isChord()) {
            out.push_back(lineCubic(arc->initialPoint(), arc->finalPoint()));
        } else {
            appendArc(*arc, stretch, tol, out);
        }
        return;
    }
    if (const auto* bez = dynamic_cast<const Geom::BezierCurve*>(&curve)) {
        Cubic c;
        switch (bez->order()) {
            case 1:
                out.push_back(lineCubic(bez->controlPoint(0), bez->controlPoint(1)));
                return;
            case 2: {
                // Degree raising is exact.
                const Geom::Point q0 = bez->controlPoint(0);
                const Geom::Point q1 = bez->controlPoint(1);
                const Geom::Point q2 = bez->controlPoint(2);
                c.p[0] = q0;
                c.p[1] = q0 + (q1 - q0) * (2.0 / 3.0);
                c.p[2] = q2 + (q1 - q2) * (2.0 / 3.0);
                c.p[3] = q2;
                out.push_back(c);
                return;
            }
            case 3:
                for (int k = 0; k < 4; ++k) {
                    c.p[k] = bez->controlPoint(k);
                }
                out.push_back(c);
                return;
            default:
                break;
        }
    }
    // The path parser makes no other kind of segment; anything else is taken as its chord.
    out.push_back(lineCubic(curve.initialPoint(), curve.finalPoint()));
}

}  // namespace

bool parseNumber(const std::string& text, double& value) {
    std::size_t pos = 0;
    double v = 0;
    if (!scanNumber(text, pos, v) || pos != text.size()) {
        return false;
    }
    value = v;
    return true;
}

bool parseLength(const std::string& text, double& value) {
    std::size_t pos = 0;
    skipWsp(text, pos);
    double v = 0;
    if (!scanNumber(text, pos, v)) {
        return false;
    }
    std::size_t end = text.size();
    while (end > pos && isWsp(text[end - 1])) {
        --end;
    }
    const std::string unit = text.substr(pos, end - pos);
    struct Unit {
        const char* name;
        double scale;
    };
    static const Unit units[] = {{"", 1.0},           {"px", 1.0},         {"in", 96.0},
                                 {"cm", 96.0 / 2.54}, {"mm", 96.0 / 25.4}, {"pt", 96.0 / 72.0},
                                 {"pc", 16.0}};
    for (const Unit& u : units) {
        if (unit == u.name) {
            value = v * u.scale;
            return true;
        }
    }
    return false;
}

bool scaleLength(const std::string& text, double factor, std::string& out) {
    double px = 0;
    if (!parseLength(text, px)) {
        return false;
    }
    std::size_t pos = 0;
    skipWsp(text, pos);
    double v = 0;
    scanNumber(text, pos, v);
    std::size_t end = text.size();
    while (end > pos && isWsp(text[end - 1])) {
        --end;
    }
    out = formatNumber(v * factor, 6) + text.substr(pos, end - pos);
    return true;
}

std::string formatNumber(double v, int decimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 12), v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') {
            s.pop_back();
        }
        if (!s.empty() && s.back() == '.') {
            s.pop_back();
        }
    }
    if (s == "-0") {
        s = "0";
    }
    return s;
}

bool parseNumberList(const std::string& text, std::vector<double>& out, SyntaxError* error) {
    std::size_t pos = 0;
    skipWsp(text, pos);
    while (pos < text.size()) {
        double v = 0;
        if (!scanNumber(text, pos, v)) {
            return fail(error, pos, describe(text, pos) + ", expected a number");
        }
        out.push_back(v);
        const bool comma = skipCommaWsp(text, pos);
        if (comma && pos == text.size()) {
            return fail(error, pos, "the list ends with a comma");
        }
    }
    return true;
}

bool parseTransform(const std::string& text, Geom::Affine& result, SyntaxError* error) {
    Geom::Affine m = Geom::identity();
    std::size_t pos = 0;
    skipWsp(text, pos);
    while (pos < text.size()) {
        const std::size_t nameAt = pos;
        while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos]))) {
            ++pos;
        }
        const std::string name = text.substr(nameAt, pos - nameAt);
        if (name.empty()) {
            return fail(error, pos, describe(text, pos) + ", expected a transform name");
        }
        skipWsp(text, pos);
        if (pos >= text.size() || text[pos] != '(') {
            return fail(error, pos, describe(text, pos) + ", expected '('");
        }
        ++pos;
        skipWsp(text, pos);
        std::vector<double> v;
        while (pos < text.size() && text[pos] != ')') {
            double x = 0;
            if (!scanNumber(text, pos, x)) {
                return fail(error, pos, describe(text, pos) + ", expected a number");
            }
            v.push_back(x);
            skipCommaWsp(text, pos);
        }
        if (pos >= text.size()) {
            return fail(error, pos, "the data ends too early, expected ')'");
        }
        ++pos;
        const std::size_t n = v.size();
        Geom::Affine t = Geom::identity();
        const double deg = M_PI / 180.0;
        if (name == "matrix" && n == 6) {
            t = Geom::Affine(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (name == "translate" && (n == 1 || n == 2)) {
            t = Geom::Affine(1, 0, 0, 1, v[0], n == 2 ? v[1] : 0.0);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            t = Geom::Affine(v[0], 0, 0, n == 2 ? v[1] : v[0], 0, 0);
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const double c = std::cos(v[0] * deg);
            const double s = std::sin(v[0] * deg);
            const double cx = n == 3 ? v[1] : 0.0;
            const double cy = n == 3 ? v[2] : 0.0;
            // About (cx, cy): translate(cx, cy) rotate(a) translate(-cx, -cy).
            t = Geom::Affine(c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy);
        } else if (name == "skewX" && n == 1) {
            t = Geom::Affine(1, 0, std::tan(v[0] * deg), 1, 0, 0);
        } else if (name == "skewY" && n == 1) {
            t = Geom::Affine(1, std::tan(v[0] * deg), 0, 1, 0, 0);
        } else {
            return fail(error, nameAt,
                        "'" + name + "' with " + std::to_string(n) + " numbers is no transform");
        }
        // The list applies its last transform first: p * (t_last * ... * t_first).
        m = t * m;
        skipCommaWsp(text, pos);
    }
    result = m;
    return true;
}

bool parsePathData(const std::string& data, Geom::PathVector& out, SyntaxError* error) {
    Geom::PathVector paths;
    try {
        Geom::PathBuilder builder(paths);
        Geom::SVGPathParser parser(builder);
        parser.parse(data);
    } catch (const std::exception&) {
        std::size_t at = locatePathError(data);
        if (at == std::string::npos) {
            at = data.size();
        }
        return fail(error, at, describe(data, at));
    }
    // lib2geom reads 1e999 as infinity; no coordinate can use it.
    for (const Geom::Path& path : paths) {
        for (std::size_t i = 0; i < path.size_closed(); ++i) {
            for (const Geom::Point& p : {path[i].initialPoint(), path[i].finalPoint()}) {
                if (!std::isfinite(p[Geom::X]) || !std::isfinite(p[Geom::Y])) {
                    std::size_t at = locatePathError(data);
                    if (at == std::string::npos) {
                        at = data.size();
                    }
                    return fail(error, at, describe(data, at));
                }
            }
        }
    }
    out = paths;
    return true;
}

Geom::PathVector rectPath(double x, double y, double w, double h, double rx, double ry) {
    Geom::PathVector pv;
    Geom::PathBuilder b(pv);
    if (rx > 0 && ry > 0) {
        b.moveTo(Geom::Point(x + rx, y));
        b.lineTo(Geom::Point(x + w - rx, y));
        b.arcTo(rx, ry, 0, false, true, Geom::Point(x + w, y + ry));
        b.lineTo(Geom::Point(x + w, y + h - ry));
        b.arcTo(rx, ry, 0, false, true, Geom::Point(x + w - rx, y + h));
        b.lineTo(Geom::Point(x + rx, y + h));
        b.arcTo(rx, ry, 0, false, true, Geom::Point(x, y + h - ry));
        b.lineTo(Geom::Point(x, y + ry));
        b.arcTo(rx, ry, 0, false, true, Geom::Point(x + rx, y));
    } else {
        b.moveTo(Geom::Point(x, y));
        b.lineTo(Geom::Point(x + w, y));
        b.lineTo(Geom::Point(x + w, y + h));
        b.lineTo(Geom::Point(x, y + h));
    }
    b.closePath();
    b.flush();
    return pv;
}

Geom::PathVector ellipsePath(double cx, double cy, double rx, double ry) {
    Geom::PathVector pv;
    Geom::PathBuilder b(pv);
    b.moveTo(Geom::Point(cx + rx, cy));
    b.arcTo(rx, ry, 0, false, true, Geom::Point(cx, cy + ry));
    b.arcTo(rx, ry, 0, false, true, Geom::Point(cx - rx, cy));
    b.arcTo(rx, ry, 0, false, true, Geom::Point(cx, cy - ry));
    b.arcTo(rx, ry, 0, false, true, Geom::Point(cx + rx, cy));
    b.closePath();
    b.flush();
    return pv;
}

Geom::PathVector polylinePath(const std::vector<double>& xy, bool closed) {
    Geom::PathVector pv;
    Geom::PathBuilder b(pv);
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        const Geom::Point p(xy[i], xy[i + 1]);
        if (i == 0) {
            b.moveTo(p);
        } else {
            b.lineTo(p);
        }
    }
    if (closed) {
        b.closePath();
    }
    b.flush();
    return pv;
}

double maxStretch(const Geom::Affine& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3];
    const double t = a * a + b * b + c * c + d * d;
    const double det = a * d - b * c;
    const double disc = std::sqrt(std::max(0.0, t * t - 4 * det * det));
    return std::sqrt((t + disc) / 2);
}

namespace {

// Segments handed on at a time: small enough to keep a huge path's working set small,
// large enough that the hand-over costs nothing.
constexpr std::size_t kRun = 4096;

// lib2geom's parser driving a SubpathSink: each segment is built as the path builder would
// build it and converted as toCubicSubpaths converts it.
class StreamingSink : public Geom::PathSink {
public:
    StreamingSink(const Geom::Affine& m, double tol, SubpathSink* out, Geom::OptRect* bounds)
        : m_(m)
        , stretch_(maxStretch(m))
        , tol_(tol)
        , out_(out)
        , bounds_(bounds) {}

    void moveTo(const Geom::Point& p) override {
        flush();
        finiteOrThrow(p);
        start_ = current_ = p;
        open_ = true;
        closed_ = false;
        if (out_ != nullptr) {
            out_->begin(p * m_);
        }
        if (bounds_ != nullptr) {
            const Geom::Point q = p * m_;
            bounds_->unionWith(Geom::Rect(q, q));
        }
    }
    void lineTo(const Geom::Point& p) override { feed(Geom::LineSegment(current_, p)); }
    void curveTo(const Geom::Point& c0, const Geom::Point& c1, const Geom::Point& p) override {
        feed(Geom::CubicBezier(current_, c0, c1, p));
    }
    void quadTo(const Geom::Point& c, const Geom::Point& p) override {
        feed(Geom::QuadraticBezier(current_, c, p));
    }
    void arcTo(Geom::Coord rx, Geom::Coord ry, Geom::Coord angle, bool large, bool sweep,
               const Geom::Point& p) override {
        feed(Geom::EllipticalArc(current_, rx, ry, angle, large, sweep, p));
    }
    void closePath() override {
        if (!open_) {
            return;
        }
        if (current_ != start_) {
            feed(Geom::LineSegment(current_, start_));
        }
        closed_ = true;
        flush();
    }
    void flush() override {
        if (!open_) {
            return;
        }
        emit();
        if (out_ != nullptr) {
            out_->end(closed_);
        }
        open_ = false;
    }

private:
    static void finiteOrThrow(const Geom::Point& p) {
        // lib2geom reads 1e999 as infinity; no coordinate can use it.
        if (!std::isfinite(p[Geom::X]) || !std::isfinite(p[Geom::Y])) {
            throw std::range_error("a coordinate is not finite");
        }
    }
    void feed(const Geom::Curve& c) {
        finiteOrThrow(c.finalPoint());
        if (bounds_ != nullptr) {
            const std::unique_ptr<Geom::Curve> mapped(c.transformed(m_));
            bounds_->unionWith(mapped->boundsExact());
        }
        current_ = c.finalPoint();
        if (out_ != nullptr) {
            appendCurve(c, stretch_, tol_, run_);
            if (run_.size() >= kRun) {
                emit();
            }
        }
    }
    void emit() {
        if (out_ == nullptr || run_.empty()) {
            return;
        }
        for (Cubic& c : run_) {
            for (Geom::Point& p : c.p) {
                p *= m_;
            }
        }
        out_->segments(run_);
        run_.clear();
    }

    Geom::Affine m_;
    double stretch_;
    double tol_;
    SubpathSink* out_;
    Geom::OptRect* bounds_;
    Geom::Point start_;
    Geom::Point current_;
    bool open_ = false;
    bool closed_ = false;
    std::vector<Cubic> run_;
};

}  // namespace

bool streamPathData(const std::string& data, const Geom::Affine& m, double tol, SubpathSink* sink,
                    Geom::OptRect* bounds, SyntaxError* error) {
    try {
        StreamingSink stream(m, tol, sink, bounds);
        Geom::SVGPathParser parser(stream);
        parser.parse(data);
        stream.flush();
    } catch (const std::exception&) {
        std::size_t at = locatePathError(data);
        if (at == std::string::npos) {
            at = data.size();
        }
        return fail(error, at, describe(data, at));
    }
    return true;
}

void streamSubpaths(const Geom::PathVector& paths, const Geom::Affine& m, double tol,
                    SubpathSink& sink) {
    for (const Subpath& sub : toCubicSubpaths(paths, m, tol)) {
        sink.begin(sub.start);
        if (!sub.segments.empty()) {
            sink.segments(sub.segments);
        }
        sink.end(sub.closed);
    }
}

std::vector<Subpath> toCubicSubpaths(const Geom::PathVector& paths, const Geom::Affine& m,
                                     double tol) {
    // The arcs are cut in the shape's own frame, where their error is stretched by m.
    const double stretch = maxStretch(m);
    std::vector<Subpath> out;
    for (const Geom::Path& path : paths) {
        Subpath sub;
        sub.start = path.initialPoint();
        sub.closed = path.closed();
        for (std::size_t i = 0; i < path.size_open(); ++i) {
            appendCurve(path[i], stretch, tol, sub.segments);
        }
        if (path.closed() && !path.closingSegment().isDegenerate()) {
            const Geom::LineSegment& closing = path.closingSegment();
            sub.segments.push_back(lineCubic(closing.initialPoint(), closing.finalPoint()));
        }
        out.push_back(sub);
    }
    transformSubpaths(out, m);
    return out;
}

void transformSubpaths(std::vector<Subpath>& subpaths, const Geom::Affine& m) {
    for (Subpath& sub : subpaths) {
        sub.start *= m;
        for (Cubic& c : sub.segments) {
            for (Geom::Point& p : c.p) {
                p *= m;
            }
        }
    }
}

Geom::OptRect subpathBounds(const std::vector<Subpath>& subpaths) {
    Geom::OptRect box;
    for (const Subpath& sub : subpaths) {
        box.unionWith(Geom::Rect(sub.start, sub.start));
        for (const Cubic& c : sub.segments) {
            box.unionWith(Geom::CubicBezier(c.p[0], c.p[1], c.p[2], c.p[3]).boundsExact());
        }
    }
    return box;
}

PathDataWriter::PathDataWriter(double tol)
    : decimals_(12) {
    // Two decimals finer than the tolerance keep the rounding a hundredth of it.
    if (tol > 0 && std::isfinite(tol)) {
        decimals_ = std::clamp(static_cast<int>(std::ceil(-std::log10(tol))) + 2, 0, 12);
    }
}

void PathDataWriter::point(const Geom::Point& p) {
    out_ += formatNumber(p[Geom::X], decimals_);
    out_ += ' ';
    out_ += formatNumber(p[Geom::Y], decimals_);
}

void PathDataWriter::moveTo(const Geom::Point& p) {
    if (!out_.empty()) {
        out_ += ' ';
    }
    out_ += "M ";
    point(p);
}

void PathDataWriter::cubicTo(const Cubic& c) {
    out_ += " C ";
    point(c.p[1]);
    out_ += ' ';
    point(c.p[2]);
    out_ += ' ';
    point(c.p[3]);
}

void PathDataWriter::close() {
    out_ += " Z";
}

std::string formatPathData(const std::vector<Subpath>& subpaths, double tol) {
    PathDataWriter w(tol);
    for (const Subpath& sub : subpaths) {
        w.moveTo(sub.segments.empty() ? sub.start : sub.segments.front().p[0]);
        for (const Cubic& c : sub.segments) {
            w.cubicTo(c);
        }
        if (sub.closed) {
            w.close();
        }
    }
    return std::move(w.text());
}

}  // namespace warp
