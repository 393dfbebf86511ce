// SPDX-License-Identifier: MIT
#include "WarpGeometry.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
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

// The set is spelled out rather than left to isspace, which also takes the vertical tab and
// depends on the locale.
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
    // In "1 ,, 2" the first comma is taken and the second stays at pos, so the scanNumber that
    // follows fails on it.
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

// Looks at the first character alone: a lone "+" passes here and is then refused by scanNumber.
bool startsNumber(const std::string& s, std::size_t pos) {
    return pos < s.size() && (isDigit(s[pos]) || s[pos] == '+' || s[pos] == '-' || s[pos] == '.');
}

// One number of the SVG grammar at pos; on success pos moves past it. An exponent is only
// taken when digits follow it, so "1e" stops before the "e". Non-finite values (1e999)
// count as malformed: no coordinate can use them.
bool scanNumber(const std::string& s, std::size_t& pos, double& value) {
    // The scan runs on a copy of pos. On failure pos and value are unchanged, so callers can
    // report pos as the place where the bad number starts.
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
        // Digits on either side of the point are enough: ".5" and "5." are numbers, "." is not. A
        // second point ends the number, so "1.5.5" reads as 1.5 and then .5.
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
    // Overflow gives infinity and is refused; a value too small for a double comes back as zero or
    // nearly zero and is accepted.
    if (!std::isfinite(v)) {
        return false;
    }
    value = v;
    pos = p;
    return true;
}

// The constant false lets a parser report and give up in one return statement. A null error means
// that the caller wants no details.
bool fail(SyntaxError* error, std::size_t offset, const std::string& what) {
    if (error != nullptr) {
        error->offset = offset;
        error->what = what;
    }
    return false;
}

// The byte goes through unsigned char because isprint is undefined for negative values, which a
// plain char may hold for bytes above 0x7F. Such bytes and control characters are shown in hex.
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
        // Blank data breaks no rule here. Callers turn npos into the end of the data, for which
        // describe says that it ends too early.
        return std::string::npos;
    }
    if (d[pos] != 'M' && d[pos] != 'm') {
        return pos;
    }
    while (pos < d.size()) {
        const char cmd = d[pos];
        // How many numbers one argument set of the command takes. Upper and lower case letters
        // differ in meaning but not in count, hence the toupper.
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
            // The first argument set is compulsory; further sets may follow without repeating the
            // letter, as in "L 1 2 3 4". The loop goes on while something that looks like a number
            // comes next.
            bool first = true;
            for (;;) {
                if (!first) {
                    const std::size_t before = pos;
                    const bool comma = skipCommaWsp(d, pos);
                    if (!startsNumber(d, pos)) {
                        // A comma promises another argument set, so a command letter or the end of
                        // the data after it is an error at that spot.
                        if (comma) {
                            return pos;
                        }
                        // Without a comma the set was the last one: the white space is handed back
                        // and the outer loop reads the next command.
                        pos = before;
                        break;
                    }
                }
                for (int i = 0; i < count; ++i) {
                    if (i > 0) {
                        skipCommaWsp(d, pos);
                    }
                    // The two arc flags are single characters and need no separator after them.
                    // "0110" is read as flag 0, flag 1 and the number 10, which scanNumber would
                    // take as one number.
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
    // The tangents are directions, so they go through the map without its translation; the end
    // points go through all of it.
    const Geom::Affine lin = u.withoutTranslation();
    // For a quarter turn k is 4/3 tan(22.5 degrees), about 0.5523. A negative turn makes k
    // negative, which points the handles the right way for an arc running backwards.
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
        // For radius 100 and tol 0.001 the quarter-turn error is 0.027 and the ratio 1/27. Its
        // sixth root is about 0.577, so a piece turns about 52 degrees, and a full circle needs
        // 6.93, hence 7 pieces.
        const double ratio = tol / (2.7e-4 * radius);
        if (ratio < 1) {
            turn = quarter * std::pow(ratio, 1.0 / 6.0);
        }
    }
    // The small allowance keeps a rounding error from adding a piece: a quotient a hair above 1
    // for an exact quarter turn would otherwise round up to 2.
    const double pieces = std::ceil(std::fabs(sweep) / turn - 1e-9);
    // The negated comparison is true for NaN as well as for values below 1, so both give one
    // piece, and the cast only sees values from 1 up to below 4096.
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
            // Taking over the previous end point, not the one computed anew, makes the joint
            // identical to the last bit. After the first pass, out.back() is a piece of this same
            // arc.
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
    // Segments that stay at one point add nothing to the outline. A subpath made of nothing else
    // ends up with a start and no segments.
    if (curve.isDegenerate()) {
        return;
    }
    if (const auto* arc = dynamic_cast<const Geom::EllipticalArc*>(&curve)) {
        // An arc that has collapsed to a straight line, as with a zero radius, has no usable
        // ellipse to cut into pieces.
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

// The whole text must be one number: " 1" and "1px" both fail, as neither white space nor a unit
// is skipped. On failure value keeps what it had.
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
    // White space around the length is dropped, but not between number and unit: "10 px" leaves "
    // px", which matches no entry. In "5em" the e has no digits after it, so the unit is "em", and
    // that is refused too.
    const std::string unit = text.substr(pos, end - pos);
    struct Unit {
        const char* name;
        double scale;
    };
    // Scales to pixels at 96 to the inch: "12pt" gives 12 * 96 / 72 = 16. The empty name makes a
    // bare number count as pixels. The comparison is case-sensitive.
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

// parseLength serves only as the check here; its pixel value is not used, because the number is
// scaled in its own unit. "10mm" by 1.5 gives "15mm". On failure out is left alone.
bool scaleLength(const std::string& text, double factor, std::string& out) {
    double px = 0;
    if (!parseLength(text, px)) {
        return false;
    }
    std::size_t pos = 0;
    skipWsp(text, pos);
    double v = 0;
    // The result needs no check: parseLength has already read the same number from the same place.
    scanNumber(text, pos, v);
    std::size_t end = text.size();
    while (end > pos && isWsp(text[end - 1])) {
        --end;
    }
    out = formatNumber(v * factor, 6) + text.substr(pos, end - pos);
    return true;
}

void appendNumber(std::string& out, double v, int decimals) {
    // Fixed notation correctly rounded, as printf's %.*f writes it; the largest double
    // takes 309 digits before the point.
    char buf[352];
    // The clamp also bounds the length: a sign, 309 digits, the point and 12 decimals make 323
    // characters, which fit the buffer.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed,
                                                 std::clamp(decimals, 0, 12));
    char* end = r.ptr;
    const char* point =
        static_cast<const char*>(std::memchr(buf, '.', static_cast<std::size_t>(end - buf)));
    // Zeros are stripped only when there is a point. With 0 decimals "100" has none and must keep
    // its zeros; "2.500" becomes "2.5" and "3.000" becomes "3".
    if (point != nullptr) {
        while (end[-1] == '0') {
            --end;
        }
        if (end[-1] == '.') {
            --end;
        }
    }
    // Small negative values round to a signed zero: -0.0004 at 3 decimals is "-0.000", stripped to
    // "-0", and is written as plain "0".
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') {
        out += '0';
        return;
    }
    out.append(buf, static_cast<std::size_t>(end - buf));
}

std::string formatNumber(double v, int decimals) {
    std::string s;
    appendNumber(s, v, decimals);
    return s;
}

// Numbers are appended to out as they are read, so it is not cleared first, and after an error it
// still holds those read before the bad spot. Blank text is an empty list and succeeds.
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
        // The loop would end quietly here, as nothing is left to scan, so a trailing comma needs
        // its own check.
        if (comma && pos == text.size()) {
            return fail(error, pos, "the list ends with a comma");
        }
    }
    return true;
}

// Builds the product in m and stores it in result only once the whole list has parsed; blank text
// gives the identity. "translate(10) scale(2)" takes (1, 0) to (2, 0) and then to (12, 0).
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
            // A left-out y shift is 0, whereas a left-out y factor of scale below repeats the x
            // factor.
            t = Geom::Affine(1, 0, 0, 1, v[0], n == 2 ? v[1] : 0.0);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            t = Geom::Affine(v[0], 0, 0, n == 2 ? v[1] : v[0], 0, 0);
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const double c = std::cos(v[0] * deg);
            const double s = std::sin(v[0] * deg);
            // With rotate(90 10 0) the shift comes out as (10, -10), which brings the turned
            // centre (0, 10) back to (10, 0).
            const double cx = n == 3 ? v[1] : 0.0;
            const double cy = n == 3 ? v[2] : 0.0;
            // About (cx, cy): translate(cx, cy) rotate(a) translate(-cx, -cy).
            t = Geom::Affine(c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy);
        } else if (name == "skewX" && n == 1) {
            t = Geom::Affine(1, 0, std::tan(v[0] * deg), 1, 0, 0);
        } else if (name == "skewY" && n == 1) {
            t = Geom::Affine(1, std::tan(v[0] * deg), 0, 1, 0, 0);
        } else {
            // Reached for an unknown name and for a known one with the wrong count of numbers. The
            // offset is that of the name, since pos is already past the closing bracket.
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

// Parses into a local path vector, so a failure halfway leaves out as it was. lib2geom's exception
// gives no position; locatePathError scans the text again to find one.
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
        // size_closed counts the closing segment as well, so the line back to the start is checked
        // with the others.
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

// Runs clockwise on screen, with y growing down, starting just after the top left corner. The
// radii are used as given: above half the width or height the straight edges would run backwards,
// so callers have to limit them first.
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
        // The fourth side is not drawn here; closing the path supplies it.
        b.lineTo(Geom::Point(x, y + h));
    }
    b.closePath();
    b.flush();
    return pv;
}

// Four quarter arcs, because an arc from a point back to itself draws nothing, and a half turn
// fits its end points so tightly that rounding could disturb it.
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
    // Comparing i + 1 with the size drops an unpaired last number: {0, 0, 10, 0, 10} gives two
    // points. It also avoids subtracting from the size of an empty list.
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

// The largest singular value of the linear part, that is, the most by which m lengthens any
// vector. For a scale of 3 by 2, t is 13, det 6 and disc 5, which gives sqrt(18 / 2) = 3. Rounding
// may push the difference slightly below zero for an even scale, hence the max.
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

void finiteOrThrow(const Geom::Point& p) {
    // lib2geom reads 1e999 as infinity; no coordinate can use it.
    if (!std::isfinite(p[Geom::X]) || !std::isfinite(p[Geom::Y])) {
        // The exception passes through lib2geom's parser to ParsedPath::parse, which turns it into
        // an ordinary syntax error.
        throw std::range_error("a coordinate is not finite");
    }
}

// One axis of a cubic's bounds: the extremes of b(t) = (1-t)^3 p0 + 3 (1-t)^2 t p1 +
// 3 (1-t) t^2 p2 + t^3 p3 inside (0, 1), where b'(t) / 3 = a t^2 + b t + c vanishes.
void axisExtremes(double p0, double p1, double p2, double p3, double& lo, double& hi) {
    // The callers' lo and hi must already span the end points; only extremes inside the curve are
    // added. For 0, 1, 1, 0 the differences are 1, 0, -1, so a is 0, b is -2 and c is 1. The
    // single root 0.5 gives the value 0.75.
    const double d0 = p1 - p0;
    const double d1 = p2 - p1;
    const double d2 = p3 - p2;
    const double a = d0 - 2 * d1 + d2;
    const double b = 2 * (d1 - d0);
    const double c = d0;
    double roots[2];
    int n = 0;
    if (a == 0) {
        if (b != 0) {
            roots[n++] = -c / b;
        }
    } else {
        const double disc = b * b - 4 * a * c;
        // Without real roots the coordinate runs one way only, and its end points are its
        // extremes.
        if (disc >= 0) {
            // The root without cancellation, and the other from the product of the roots.
            const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
            roots[n++] = q / a;
            // q is zero only when b and disc both are, which makes c zero too: the double root 0
            // is already stored, and c / q would be 0 / 0.
            if (q != 0) {
                roots[n++] = c / q;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        const double t = roots[i];
        if (t > 0 && t < 1) {
            const double s = 1 - t;
            const double v =
                s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
}

}  // namespace

// A cubic stays within the hull of its four points, so each axis starts from the end points and
// solves for extremes only when an inner point lies outside them.
Geom::Rect cubicBounds(const Cubic& c) {
    double lo[2], hi[2];
    for (int d = 0; d < 2; ++d) {
        const double p0 = c.p[0][d], p1 = c.p[1][d], p2 = c.p[2][d], p3 = c.p[3][d];
        lo[d] = std::min(p0, p3);
        hi[d] = std::max(p0, p3);
        // Inner points inside the end points' span leave the extremes at the ends.
        if (p1 < lo[d] || p1 > hi[d] || p2 < lo[d] || p2 > hi[d]) {
            axisExtremes(p0, p1, p2, p3, lo[d], hi[d]);
        }
    }
    return Geom::Rect(Geom::Point(lo[0], lo[1]), Geom::Point(hi[0], hi[1]));
}

// lib2geom's parser filling a ParsedPath: each segment converted as toCubicSubpaths converts
// it (in the path's own coordinates), arcs kept whole.
class PathRecorder : public Geom::PathSink {
public:
    // points_ holds three points per segment, the two handles and the end; a segment starts where
    // the one before it ended. Its size divided by 3 is therefore the index of the next segment, a
    // rule that every method here has to keep.
    PathRecorder(ParsedPath& out, std::size_t dataSize)
        : out_(out) {
        // A segment takes a dozen bytes of data at the least: reserved room that is never
        // written costs no memory.
        out_.points_.reserve(dataSize / 12 * 3);
    }

    void moveTo(const Geom::Point& p) override {
        // The subpath before this one may still be open; its count has to be taken before a new
        // entry becomes the last one.
        flush();
        finiteOrThrow(p);
        start_ = current_ = p;
        open_ = true;
        ParsedPath::Sub sub;
        sub.start = p;
        // Counted in segments, not in points: bounds and stream multiply by 3 to reach the points.
        sub.first = out_.points_.size() / 3;
        out_.subs_.push_back(sub);
    }
    void lineTo(const Geom::Point& p) override {
        begin(p);
        // A line of no length is left out, but the subpath opened by begin remains, possibly with
        // no segments.
        if (p != current_) {
            push(lineCubic(current_, p));
        }
        current_ = p;
    }
    void curveTo(const Geom::Point& c0, const Geom::Point& c1, const Geom::Point& p) override {
        begin(p);
        // Dropped only when all points coincide. A loop that comes back to its start has equal
        // ends but still draws something.
        if (!(c0 == current_ && c1 == current_ && p == current_)) {
            Cubic c;
            c.p[0] = current_;
            c.p[1] = c0;
            c.p[2] = c1;
            c.p[3] = p;
            push(c);
        }
        current_ = p;
    }
    void quadTo(const Geom::Point& q1, const Geom::Point& p) override {
        begin(p);
        if (!(q1 == current_ && p == current_)) {
            // Degree raising is exact.
            const Geom::Point q0 = current_;
            Cubic c;
            c.p[0] = q0;
            c.p[1] = q0 + (q1 - q0) * (2.0 / 3.0);
            c.p[2] = p + (q1 - p) * (2.0 / 3.0);
            c.p[3] = p;
            push(c);
        }
        current_ = p;
    }
    void arcTo(Geom::Coord rx, Geom::Coord ry, Geom::Coord angle, bool large, bool sweep,
               const Geom::Point& p) override {
        begin(p);
        if (p != current_) {
            // Built here as well as where it is used: what lib2geom refuses is refused while
            // parsing.
            const Geom::EllipticalArc arc(current_, rx, ry, angle, large, sweep, p);
            if (arc.isChord()) {
                push(lineCubic(current_, p));
            } else {
                ParsedPath::Arc a;
                // The index ties the arc's parameters to its place among the segments. Arcs are
                // appended in path order, which lets bounds and stream walk arcs_ with a single
                // cursor.
                a.segment = out_.points_.size() / 3;
                a.rx = rx;
                a.ry = ry;
                a.angle = angle;
                a.large = large;
                a.sweep = sweep;
                out_.arcs_.push_back(a);
                // Three copies of the end keep the three-points-per-segment layout. For an arc
                // only the last one is read, as its end; its shape comes from arcs_.
                out_.points_.push_back(p);
                out_.points_.push_back(p);
                out_.points_.push_back(p);
            }
        }
        current_ = p;
    }
    void closePath() override {
        if (!open_) {
            return;
        }
        // The closing line is stored as a segment of its own unless the path is back at its start
        // already, so readers need not add one for a closed subpath.
        if (current_ != start_) {
            push(lineCubic(current_, start_));
            // A command that follows without a moveto continues from here: begin opens its subpath
            // at this point.
            current_ = start_;
        }
        out_.subs_.back().closed = true;
        flush();
    }
    // Fixes the segment count of the open subpath. Repeated calls do nothing, so closePath, moveTo
    // and the end of parsing can each call it.
    void flush() override {
        if (!open_) {
            return;
        }
        ParsedPath::Sub& sub = out_.subs_.back();
        sub.count = out_.points_.size() / 3 - sub.first;
        open_ = false;
    }

private:
    // A segment after a closepath starts a subpath at the closed one's start.
    void begin(const Geom::Point& end) {
        if (!open_) {
            moveTo(current_);
        }
        finiteOrThrow(end);
    }
    // The first point is left out because it equals the end of the segment before it, or the
    // subpath's start.
    void push(const Cubic& c) {
        out_.points_.push_back(c.p[1]);
        out_.points_.push_back(c.p[2]);
        out_.points_.push_back(c.p[3]);
    }

    ParsedPath& out_;
    Geom::Point start_;
    Geom::Point current_;
    bool open_ = false;
};

// Replaces whatever the object held before. data must be a null-terminated string. After a failure
// the path is empty, not half filled.
bool ParsedPath::parse(const char* data, SyntaxError* error) {
    subs_.clear();
    points_.clear();
    arcs_.clear();
    const std::size_t size = std::strlen(data);
    try {
        PathRecorder recorder(*this, size);
        Geom::SVGPathParser parser(recorder);
        // The parser takes its length as an int, so longer data is cut here; the throw below then
        // refuses it even if the first part parses.
        parser.parse(data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
        recorder.flush();
        if (size > INT_MAX) {
            throw std::length_error("path data too long");
        }
    } catch (const std::exception&) {
        // The recorder writes straight into these lists, so what it stored before the error has to
        // go.
        subs_.clear();
        points_.clear();
        arcs_.clear();
        const std::string text(data, size);
        std::size_t at = locatePathError(text);
        if (at == std::string::npos) {
            at = text.size();
        }
        return fail(error, at, describe(text, at));
    }
    return true;
}

// Widens box by the path as mapped by m, and leaves it alone for a path with no subpaths. The
// control points are mapped first, since an affine map of a cubic is the cubic of its mapped
// points; the bounds are thus tight in the target frame.
void ParsedPath::bounds(const Geom::Affine& m, Geom::OptRect& box) const {
    if (subs_.empty()) {
        return;
    }
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    // Stays 0 while every coordinate is finite, NaN after any that is not.
    double poison = 0;
    auto take = [&](const Geom::Rect& r) {
        // A finite number times 0 is 0, while infinity or NaN times 0 is NaN, which then stays in
        // the sum. It is needed because std::min and std::max as called below keep the old value
        // when the new one is NaN.
        poison += (r.left() + r.top() + r.right() + r.bottom()) * 0;
        x0 = std::min(x0, r.left());
        y0 = std::min(y0, r.top());
        x1 = std::max(x1, r.right());
        y1 = std::max(y1, r.bottom());
    };
    // Runs on across subpaths and is not reset, because the arcs are stored in the order of their
    // segments over the whole path.
    std::size_t arc = 0;
    for (const Sub& sub : subs_) {
        const Geom::Point s = sub.start * m;
        // The start counts even when the subpath has no segments, so a lone moveto still widens
        // the box.
        take(Geom::Rect(s, s));
        Geom::Point from = sub.start;
        Geom::Point mappedFrom = s;
        for (std::size_t i = sub.first; i < sub.first + sub.count; ++i) {
            const Geom::Point* q = &points_[3 * i];
            if (arc < arcs_.size() && arcs_[arc].segment == i) {
                const Arc& a = arcs_[arc++];
                // The arc's radii and angle belong to the path's own frame, so it is rebuilt from
                // the unmapped start and then transformed. That is why both from and mappedFrom
                // are carried along.
                const Geom::EllipticalArc e(from, a.rx, a.ry, a.angle, a.large, a.sweep, q[2]);
                const std::unique_ptr<Geom::Curve> mapped(e.transformed(m));
                take(mapped->boundsExact());
                mappedFrom = q[2] * m;
            } else {
                Cubic c;
                c.p[0] = mappedFrom;
                c.p[1] = q[0] * m;
                c.p[2] = q[1] * m;
                c.p[3] = q[2] * m;
                take(cubicBounds(c));
                mappedFrom = c.p[3];
            }
            from = q[2];
        }
    }
    // A comparison of NaN with 0 using != is true, so this catches NaN although poison is
    // otherwise 0.
    if (poison != 0) {
        // A coordinate that is not finite once mapped (an infinite control point): the box
        // says so rather than leaving it out.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        box = Geom::Rect(Geom::Point(nan, nan), Geom::Point(nan, nan));
        return;
    }
    box.unionWith(Geom::Rect(Geom::Point(x0, y0), Geom::Point(x1, y1)));
}

// For each subpath the sink gets begin, then its segments in zero or more runs, then end.
// Everything handed over is already mapped by m.
void ParsedPath::stream(const Geom::Affine& m, double tol, SubpathSink& sink) const {
    // The arcs are cut in the path's own frame, where their error is stretched by m.
    const double stretch = maxStretch(m);
    std::vector<Cubic> run;
    auto emit = [&] {
        // A subpath without segments, or one whose last run has just gone out, sends no empty run.
        if (run.empty()) {
            return;
        }
        for (Cubic& c : run) {
            for (Geom::Point& p : c.p) {
                p *= m;
            }
        }
        // The run is cleared and filled again after the call, so a sink that needs these segments
        // later has to keep its own copy.
        sink.segments(run);
        run.clear();
    };
    std::size_t arc = 0;
    for (const Sub& sub : subs_) {
        sink.begin(sub.start * m);
        Geom::Point from = sub.start;
        for (std::size_t i = sub.first; i < sub.first + sub.count; ++i) {
            const Geom::Point* q = &points_[3 * i];
            if (arc < arcs_.size() && arcs_[arc].segment == i) {
                const Arc& a = arcs_[arc++];
                appendArc(Geom::EllipticalArc(from, a.rx, a.ry, a.angle, a.large, a.sweep, q[2]),
                          stretch, tol, run);
            } else {
                Cubic c;
                c.p[0] = from;
                c.p[1] = q[0];
                c.p[2] = q[1];
                c.p[3] = q[2];
                run.push_back(c);
            }
            from = q[2];
            // Checked after a whole segment, so a run can exceed the limit: 4095 segments followed
            // by an arc of 4096 pieces make 8191.
            if (run.size() >= kRun) {
                emit();
            }
        }
        // The rest goes out before end, so a run does not mix segments of two subpaths.
        emit();
        sink.end(sub.closed);
    }
}

bool streamPathData(const char* data, const Geom::Affine& m, double tol, SubpathSink* sink,
                    Geom::OptRect* bounds, SyntaxError* error) {
    ParsedPath path;
    // The data is parsed to the end before anything is handed on, so malformed data reaches
    // neither sink nor bounds.
    if (!path.parse(data, error)) {
        return false;
    }
    if (bounds != nullptr) {
        path.bounds(m, *bounds);
    }
    if (sink != nullptr) {
        path.stream(m, tol, *sink);
    }
    return true;
}

void streamSubpaths(const Geom::PathVector& paths, const Geom::Affine& m, double tol,
                    SubpathSink& sink) {
    // m is applied inside toCubicSubpaths and must not be applied again here. A subpath goes out
    // as a single run whatever its length, unlike in ParsedPath::stream.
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
        // size_open leaves out the closing segment, which is added below only if it has a length.
        // Taking it in both places would draw it twice.
        for (std::size_t i = 0; i < path.size_open(); ++i) {
            appendCurve(path[i], stretch, tol, sub.segments);
        }
        if (path.closed() && !path.closingSegment().isDegenerate()) {
            const Geom::LineSegment& closing = path.closingSegment();
            sub.segments.push_back(lineCubic(closing.initialPoint(), closing.finalPoint()));
        }
        out.push_back(sub);
    }
    // Mapping comes after the arcs are cut, because stretch has already allowed for what m does to
    // their error.
    transformSubpaths(out, m);
    return out;
}

// The end of one segment and the start of the next go through the same arithmetic, so points that
// were equal stay equal.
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

Geom::Rect subpathBounds(const Subpath& sub) {
    // Starting from the point where the subpath begins gives one without segments a box of a
    // single point.
    Geom::Rect box(sub.start, sub.start);
    for (const Cubic& c : sub.segments) {
        box.unionWith(cubicBounds(c));
    }
    return box;
}

Geom::OptRect subpathBounds(const std::vector<Subpath>& subpaths) {
    // An empty list returns an empty OptRect, which is different from a box of no size.
    Geom::OptRect box;
    for (const Subpath& sub : subpaths) {
        box.unionWith(subpathBounds(sub));
    }
    return box;
}

PathDataWriter::PathDataWriter(double tol)
    : decimals_(12) {
    // Two decimals finer than the tolerance keep the rounding a hundredth of it.
    if (tol > 0 && std::isfinite(tol)) {
        // A tolerance of 0.05 has -log10 of about 1.3, rounded up to 2, which gives 4 decimals.
        // One of 100 gives 0 decimals, and very fine ones stop at 12. A zero, negative or
        // non-finite tolerance keeps the 12 set above.
        decimals_ = std::clamp(static_cast<int>(std::ceil(-std::log10(tol))) + 2, 0, 12);
    }
}

void PathDataWriter::point(const Geom::Point& p) {
    appendNumber(out_, p[Geom::X], decimals_);
    out_ += ' ';
    appendNumber(out_, p[Geom::Y], decimals_);
}

void PathDataWriter::moveTo(const Geom::Point& p) {
    // The space separates subpaths; the first one starts the data without it.
    if (!out_.empty()) {
        out_ += ' ';
    }
    out_ += "M ";
    point(p);
}

// The first point is not written, so the position reached by the call before must be c.p[0].
// Cubics that do not join up would come out bent.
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
        // A subpath without segments is still written, as a lone "M x y". Otherwise the first
        // segment's own start is used, since cubicTo leaves that point out.
        w.moveTo(sub.segments.empty() ? sub.start : sub.segments.front().p[0]);
        for (const Cubic& c : sub.segments) {
            w.cubicTo(c);
        }
        if (sub.closed) {
            w.close();
        }
    }
    // The writer is local and finished, so its text can be moved out instead of copied.
    return std::move(w.text());
}

}  // namespace warp
