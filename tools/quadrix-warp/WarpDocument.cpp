// SPDX-License-Identifier: MIT
#include "WarpDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "WarpError.h"
#include "WarpLoad.h"
#include "WarpParallel.h"
#include "WarpStyle.h"
#include "WarpText.h"
#include "deform/RBezierDeform.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "quadrix/RQuadrix.h"

namespace warp {

namespace {

const char* const kSvgNamespace = "http://www.w3.org/2000/svg";
const char* const kSodipodiNamespace = "http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd";
const char* const kInkscapeNamespace = "http://www.inkscape.org/namespaces/inkscape";

// Copies made for references: bounds on nesting and on the elements created, far above
// what real files use (an icon sheet of a thousand clones) and far below what a file built
// to explode would take.
constexpr int kMaxUseDepth = 32;
constexpr std::size_t kMaxCopiedElements = 200000;

bool oneOf(const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (s == n) {
            return true;
        }
    }
    return false;
}

bool isShape(const std::string& local) {
    return oneOf(local, {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"});
}

// Elements whose content is drawn only where something refers to it.
bool isTemplate(const std::string& local) {
    return oneOf(local, {"defs", "symbol", "pattern", "marker", "clipPath", "mask",
                         "linearGradient", "radialGradient", "filter", "style", "script",
                         "metadata", "title", "desc", "font", "font-face", "cursor", "view"});
}

// Every attribute that describes a shape's geometry, whatever its kind: a converted shape
// loses all of them (editors write a d beside a circle's cx, cy and r).
const char* const kGeometryAttributes[] = {"d",  "x",  "y",      "width",     "height", "rx",
                                           "ry", "cx", "cy",     "r",         "x1",     "y1",
                                           "x2", "y2", "points", "pathLength"};

std::string trimmed(const std::string& s) {
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) {
        ++a;
    }
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) {
        --b;
    }
    return s.substr(a, b - a);
}

// The id that a url(#id) reference names, "" for none or an external reference.
std::string urlId(const std::string& value) {
    const std::size_t open = value.find("url(");
    if (open == std::string::npos) {
        return std::string();
    }
    const std::size_t close = value.find(')', open);
    if (close == std::string::npos) {
        return std::string();
    }
    std::string inner = trimmed(value.substr(open + 4, close - open - 4));
    if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') &&
        inner.back() == inner.front()) {
        inner = trimmed(inner.substr(1, inner.size() - 2));
    }
    return inner.size() > 1 && inner[0] == '#' ? inner.substr(1) : std::string();
}

// Sets property name on node where it is declared: in the style attribute when that
// declares it, else as a presentation attribute.
void setProperty(pugi::xml_node node, const char* name, const std::string& value) {
    pugi::xml_attribute style = node.attribute("style");
    if (style) {
        const auto declarations = styleDeclarations(style.value());
        bool found = false;
        std::string rebuilt;
        for (const auto& d : declarations) {
            if (!rebuilt.empty()) {
                rebuilt += ';';
            }
            rebuilt += d.first + ':' + (d.first == name ? value : d.second);
            found = found || d.first == name;
        }
        if (found) {
            style.set_value(rebuilt.c_str());
            return;
        }
    }
    pugi::xml_attribute a = node.attribute(name);
    (a ? a : node.append_attribute(name)).set_value(value.c_str());
}

// The local part of a qualified name, and its prefix ("" for none).
std::pair<std::string, std::string> splitName(const char* qualified) {
    const char* colon = std::strchr(qualified, ':');
    if (colon == nullptr) {
        return {std::string(), qualified};
    }
    return {std::string(qualified, colon), std::string(colon + 1)};
}

std::string withPrefixOf(pugi::xml_node node, const char* local) {
    const std::string prefix = splitName(node.name()).first;
    return prefix.empty() ? std::string(local) : prefix + ":" + local;
}

bool finitePoint(const Geom::Point& p) {
    return std::isfinite(p[Geom::X]) && std::isfinite(p[Geom::Y]);
}

bool finiteAffine(const Geom::Affine& m) {
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(m[i])) {
            return false;
        }
    }
    return true;
}

// Invertible with a finite inverse: the outline written in these coordinates maps back.
bool regular(const Geom::Affine& m) {
    if (!finiteAffine(m)) {
        return false;
    }
    const double det = m.det();
    const double scale =
        std::max({std::fabs(m[0]), std::fabs(m[1]), std::fabs(m[2]), std::fabs(m[3])});
    return std::isfinite(det) && scale > 0 && std::fabs(det) > 1e-14 * scale * scale &&
           finiteAffine(m.inverse());
}

bool sameAffine(const Geom::Affine& a, const Geom::Affine& b) {
    double scale = 0;
    for (int i = 0; i < 6; ++i) {
        scale = std::max({scale, std::fabs(a[i]), std::fabs(b[i])});
    }
    for (int i = 0; i < 6; ++i) {
        if (std::fabs(a[i] - b[i]) > 1e-12 * scale) {
            return false;
        }
    }
    return true;
}

// A run of segments bent by one of the pool's threads: its input, and what the thread
// made of it (written before the pool hears that it is done).
struct BentRun {
    std::vector<Cubic> in;
    // The bent segments as path data (" C ..." each), their first point in the written
    // coordinates, and their control points' box in the root's user space.
    std::string text;
    Geom::Point firstPoint;
    bool any = false;
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    std::vector<Cubic> bent;
    bool missed = false;
    bool failed = false;
    bool done = false;
    std::exception_ptr error;
};

// Bends cubic subpaths as they stream in, and writes them in the coordinates that back
// takes them to. Each run of segments is deformed on its own (the deformation treats each
// segment on its own, so the result does not depend on where runs are cut), by the pool's
// threads, each through its own copy of the envelope; finish() joins the runs' path data
// in order. At most a few runs per thread wait at a time, so a huge path is never held
// whole twice. Also finds whether every subpath is straight (its fill covers no area), and
// keeps the source and bent subpaths when asked.
class BendSink : public SubpathSink {
public:
    BendSink(RQuadrix& q, const std::vector<RQuadrix*>& envelopes, TaskPool& pool, double tol,
             const Geom::Affine& back, double writeTol, bool keep)
        : q_(q)
        , envelopes_(envelopes)
        , pool_(pool)
        , tol_(tol)
        , back_(back)
        , writeTol_(writeTol)
        , keep_(keep) {}
    ~BendSink() override {
        // Runs still queued refer to this sink.
        pool_.waitUntil([this] { return processed_ == runs_.size(); });
    }

    void begin(const Geom::Point& start) override {
        start_ = start;
        far_ = start;
        subs_.push_back(Sub{start, runs_.size(), false});
        if (keep_) {
            source_.push_back(Subpath{start, {}, false});
        }
    }
    void segments(const std::vector<Cubic>& run) override {
        for (const Cubic& c : run) {
            for (const Geom::Point& p : c.p) {
                straight(p);
            }
        }
        if (keep_) {
            source_.back().segments.insert(source_.back().segments.end(), run.begin(), run.end());
        }
        // Runs wait for a thread only a few at a time.
        const std::size_t window = 4 * static_cast<std::size_t>(pool_.threads());
        pool_.waitUntil([this, window] { return runs_.size() - processed_ < window; });
        runs_.push_back(std::make_unique<BentRun>());
        BentRun* r = runs_.back().get();
        r->in = run;
        pool_.submit([this, r](unsigned worker) {
            try {
                bendRun(*r, *envelopes_[worker]);
            } catch (...) {
                r->error = std::current_exception();
            }
            pool_.markDone([this, r] {
                r->done = true;
                ++processed_;
            });
        });
    }
    void end(bool closed) override {
        subs_.back().closed = closed;
        if (keep_) {
            source_.back().closed = closed;
        }
    }

    /**
     * Waits for every run and joins the path data into d. False when a bent point (or a
     * lone moveto's image) is not finite: the shape is then left as it is. missed() counts
     * the runs that reached the subdivision limit, up to the first that failed.
     */
    bool finish(std::string& d) {
        pool_.waitUntil([this] { return processed_ == runs_.size(); });
        for (const auto& r : runs_) {
            if (r->error) {
                std::rethrow_exception(r->error);
            }
        }
        std::vector<std::string> moves(subs_.size());
        std::size_t size = 0;
        for (std::size_t k = 0; k < subs_.size(); ++k) {
            const Sub& sub = subs_[k];
            const std::size_t end = k + 1 < subs_.size() ? subs_[k + 1].firstRun : runs_.size();
            const BentRun* first = nullptr;
            for (std::size_t i = sub.firstRun; i < end; ++i) {
                const BentRun& r = *runs_[i];
                missed_ += r.missed ? 1 : 0;
                if (r.failed) {
                    return false;
                }
                if (r.any) {
                    bounds_.unionWith(Geom::Rect(Geom::Point(r.x0, r.y0), Geom::Point(r.x1, r.y1)));
                    first = first != nullptr ? first : &r;
                }
                size += r.text.size();
            }
            PathDataWriter w(writeTol_);
            Geom::Point image;
            if (first != nullptr) {
                w.moveTo(first->firstPoint);
                image = first->bent.empty() ? Geom::Point() : first->bent.front().p[0];
            } else {
                // A lone moveto (or only zero-length segments): its point, for the line caps.
                RBoxPoint p(sub.start[Geom::X], sub.start[Geom::Y]);
                q_.xform(p);
                image = Geom::Point(p.xval(), p.yval());
                const Geom::Point written = image * back_;
                if (!finitePoint(image) || !finitePoint(written)) {
                    return false;
                }
                w.moveTo(written);
                bounds_.unionWith(Geom::Rect(image, image));
            }
            if (keep_) {
                bent_.push_back(Subpath{image, {}, sub.closed});
            }
            moves[k] = std::move(w.text());
            size += moves[k].size() + (k > 0 ? 1 : 0) + (sub.closed ? 2 : 0);
        }
        d.clear();
        d.reserve(size);
        for (std::size_t k = 0; k < subs_.size(); ++k) {
            const Sub& sub = subs_[k];
            const std::size_t end = k + 1 < subs_.size() ? subs_[k + 1].firstRun : runs_.size();
            if (k > 0) {
                d += ' ';
            }
            d += moves[k];
            for (std::size_t i = sub.firstRun; i < end; ++i) {
                BentRun& r = *runs_[i];
                d += r.text;
                std::string().swap(r.text);
                if (keep_) {
                    std::vector<Cubic>& segs = bent_[k].segments;
                    segs.insert(segs.end(), r.bent.begin(), r.bent.end());
                    std::vector<Cubic>().swap(r.bent);
                }
            }
            if (sub.closed) {
                d += " Z";
            }
        }
        return true;
    }

    int missed() const { return missed_; }
    bool flat() const { return flat_; }
    const Geom::OptRect& bounds() const { return bounds_; }
    std::vector<Subpath>& source() { return source_; }
    std::vector<Subpath>& bent() { return bent_; }

private:
    struct Sub {
        Geom::Point start;
        std::size_t firstRun;
        bool closed;
    };

    // On a pool thread: the run deformed through q, its path data and box.
    void bendRun(BentRun& r, RQuadrix& q) const {
        RBezierCurve in;
        for (const Cubic& c : r.in) {
            in.getSegments().add(RBezier(RCoord<double>(c.p[0][Geom::X], c.p[0][Geom::Y]),
                                         RCoord<double>(c.p[1][Geom::X], c.p[1][Geom::Y]),
                                         RCoord<double>(c.p[2][Geom::X], c.p[2][Geom::Y]),
                                         RCoord<double>(c.p[3][Geom::X], c.p[3][Geom::Y])));
        }
        std::vector<Cubic>().swap(r.in);
        RBezierCurve out;
        r.missed = deformBezierCurve(q, in, tol_, out) == 1;
        in.getSegments().empty();
        RList<RBezier>& segs = out.getSegments();
        if (!segs.first()) {
            return;
        }
        PathDataWriter writer(writeTol_);
        writer.text().reserve(static_cast<std::size_t>(segs.length()) * 60);
        do {
            const RBezier& seg = segs.curElement();
            Cubic c;
            Cubic w;
            for (int k = 0; k < 4; ++k) {
                c.p[k] = Geom::Point(seg[k].xval(), seg[k].yval());
                w.p[k] = c.p[k] * back_;
                if (!finitePoint(c.p[k]) || !finitePoint(w.p[k])) {
                    r.failed = true;
                    return;
                }
            }
            // The curve's own extremes, not its control points': the page grows to what
            // is drawn.
            const Geom::Rect box = cubicBounds(c);
            r.x0 = std::min(r.x0, box.left());
            r.y0 = std::min(r.y0, box.top());
            r.x1 = std::max(r.x1, box.right());
            r.y1 = std::max(r.y1, box.bottom());
            if (!r.any) {
                r.firstPoint = w.p[0];
                r.any = true;
            }
            writer.cubicTo(w);
            if (keep_) {
                r.bent.push_back(c);
            }
        } while (segs.next());
        r.text = std::move(writer.text());
    }

    // Whether the subpath's points so far lie on one line through its start: each point is
    // measured against the farthest one met before it.
    void straight(const Geom::Point& p) {
        if (!flat_) {
            return;
        }
        const Geom::Point d = far_ - start_;
        const Geom::Point e = p - start_;
        const double ld = Geom::L2(d);
        const double le = Geom::L2(e);
        if (std::fabs(Geom::cross(d, e)) > 1e-9 * ld * std::max(ld, le)) {
            flat_ = false;
        }
        if (le > ld) {
            far_ = p;
        }
    }

    RQuadrix& q_;
    const std::vector<RQuadrix*>& envelopes_;
    TaskPool& pool_;
    double tol_;
    Geom::Affine back_;
    double writeTol_;
    bool keep_;
    Geom::Point start_;
    Geom::Point far_;
    bool flat_ = true;
    int missed_ = 0;
    Geom::OptRect bounds_;
    std::vector<Sub> subs_;
    std::vector<std::unique_ptr<BentRun>> runs_;
    std::size_t processed_ = 0;  // under the pool's lock
    std::vector<Subpath> source_;
    std::vector<Subpath> bent_;
};

// Whether copy maps as q does, bit for bit: its handles, and points over the box and
// beyond it (where the mapping extrapolates).
bool mapsAlike(RQuadrix& q, RQuadrix& copy, const Box& box) {
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (int i = 0; i < 8; ++i) {
        const RBoxPoint* a = q.getCornerHandle(i);
        const RBoxPoint* b = copy.getCornerHandle(i);
        if (!same(a->xval(), b->xval()) || !same(a->yval(), b->yval())) {
            return false;
        }
    }
    constexpr int kSteps = 8;
    for (int i = 0; i <= kSteps; ++i) {
        for (int j = 0; j <= kSteps; ++j) {
            const double x = box.x + box.w * (2.0 * i / kSteps - 0.5);
            const double y = box.y + box.h * (2.0 * j / kSteps - 0.5);
            RBoxPoint a(x, y);
            RBoxPoint b(x, y);
            q.xform(a);
            copy.xform(b);
            if (!same(a.xval(), b.xval()) || !same(a.yval(), b.yval())) {
                return false;
            }
        }
    }
    return true;
}

// The affine map that takes a viewBox onto a viewport of width w and height h under a
// preserveAspectRatio value (SVG's default: xMidYMid meet).
Geom::Affine viewBoxTransform(const std::vector<double>& box, double w, double h,
                              const std::string& aspect) {
    const double sx = w / box[2];
    const double sy = h / box[3];
    std::string align = "xMidYMid";
    bool slice = false;
    if (!aspect.empty()) {
        std::size_t pos = 0;
        auto word = [&] {
            while (pos < aspect.size() && std::isspace(static_cast<unsigned char>(aspect[pos]))) {
                ++pos;
            }
            const std::size_t from = pos;
            while (pos < aspect.size() && !std::isspace(static_cast<unsigned char>(aspect[pos]))) {
                ++pos;
            }
            return aspect.substr(from, pos - from);
        };
        std::string first = word();
        if (first == "defer") {
            first = word();
        }
        align = first.empty() ? align : first;
        slice = word() == "slice";
    }
    if (align == "none") {
        return Geom::Affine(sx, 0, 0, sy, -box[0] * sx, -box[1] * sy);
    }
    const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
    double tx = -box[0] * s;
    double ty = -box[1] * s;
    const double freeX = w - box[2] * s;
    const double freeY = h - box[3] * s;
    if (align.find("xMid") != std::string::npos) {
        tx += freeX / 2;
    } else if (align.find("xMax") != std::string::npos) {
        tx += freeX;
    }
    if (align.find("YMid") != std::string::npos) {
        ty += freeY / 2;
    } else if (align.find("YMax") != std::string::npos) {
        ty += freeY;
    }
    return Geom::Affine(s, 0, 0, s, tx, ty);
}

std::string matrixText(const Geom::Affine& m) {
    std::string out = "matrix(";
    for (int i = 0; i < 6; ++i) {
        out += formatNumber(m[i], 12);
        out += i < 5 ? " " : ")";
    }
    return out;
}

// Prepends m (applied after the element's own transform) to node's transform attribute.
void prependTransform(pugi::xml_node node, const Geom::Affine& m) {
    pugi::xml_attribute t = node.attribute("transform");
    const std::string own = t ? std::string(t.value()) : std::string();
    (t ? t : node.append_attribute("transform")).set_value((matrixText(m) + " " + own).c_str());
}

// Whether a style sheet names element type name as a selector: the name stands alone, not
// as part of a longer name, a class (.name) or an id (#name).
bool selectsType(const std::string& sheet, const std::string& name) {
    auto partOfName = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
               c == '#';
    };
    for (std::size_t at = sheet.find(name); at != std::string::npos;
         at = sheet.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !partOfName(sheet[at - 1])) &&
            (end == sheet.size() || !(std::isalnum(static_cast<unsigned char>(sheet[end])) ||
                                      sheet[end] == '-' || sheet[end] == '_'))) {
            return true;
        }
    }
    return false;
}

// Whether a <switch>'s child passes its conditions: no required extension (none is
// supported; an empty list fails too) and, where languages are listed, English among them.
// Required features always hold, as in SVG 2.
bool conditionsHold(pugi::xml_node node) {
    if (node.attribute("requiredExtensions")) {
        return false;
    }
    const pugi::xml_attribute lang = node.attribute("systemLanguage");
    if (!lang) {
        return true;
    }
    std::string list = lang.value();
    std::replace(list.begin(), list.end(), ',', ' ');
    std::size_t pos = 0;
    while (pos < list.size()) {
        while (pos < list.size() && list[pos] == ' ') {
            ++pos;
        }
        std::size_t end = pos;
        while (end < list.size() && list[end] != ' ') {
            ++end;
        }
        const std::string tag = list.substr(pos, end - pos);
        if (tag == "en" || tag.compare(0, 3, "en-") == 0) {
            return true;
        }
        pos = end;
    }
    return false;
}

}  // namespace

SvgArtwork::SvgArtwork(const std::string& path, const ArtworkOptions& options)
    : path_(path)
    , options_(options) {
    {
        // The text only for line numbers: the document holds its own copy.
        std::string text;
        loadSvgDocument(path, text, doc_);
        lineStarts_.push_back(0);
        for (const char* at = static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
             at != nullptr;
             at = static_cast<const char*>(std::memchr(
                 at + 1, '\n', text.size() - static_cast<std::size_t>(at + 1 - text.data())))) {
            lineStarts_.push_back(static_cast<std::size_t>(at + 1 - text.data()));
        }
    }
    const pugi::xml_node root = doc_.document_element();
    if (!root) {
        throw WarpError(path + ": not an SVG document: it has no root element");
    }
    index(root, nullptr);
    const Info& rootInfo = info(root);
    if (!rootInfo.svg || rootInfo.local != "svg") {
        throw WarpError(path + ": not an SVG document: the root element is <" +
                        std::string(root.name()) + ">, not <svg> in the SVG namespace");
    }
    expandUses();
    parsePaths();

    pugi::xml_node only;
    if (options.fit != "drawing" && options.fit != "page") {
        const auto found = ids_.find(options.fit);
        if (found == ids_.end()) {
            throw WarpError(path + ": --fit: no element has the id \"" + options.fit + "\"");
        }
        only = found->second;
    }
    walk(root, Geom::identity(), false, !only);
    if (only && shapes_.empty()) {
        throw WarpError(path + ": --fit: the element with the id \"" + options.fit +
                        "\" draws no shape that can be bent");
    }
    bendReferences();
    fit(options);
}

void SvgArtwork::index(pugi::xml_node top, const Scope* outer) {
    // Iterative: a document may nest elements tens of thousands deep.
    std::vector<std::pair<pugi::xml_node, const Scope*>> stack{{top, outer}};
    while (!stack.empty()) {
        const pugi::xml_node node = stack.back().first;
        const Scope* scope = stack.back().second;
        stack.pop_back();
        if (node.type() != pugi::node_element) {
            continue;
        }
        Scope own;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            if (std::strcmp(name, "xmlns") == 0) {
                own.bindings.emplace_back(std::string(), a.value());
            } else if (std::strncmp(name, "xmlns:", 6) == 0) {
                own.bindings.emplace_back(name + 6, a.value());
            }
        }
        if (!own.bindings.empty()) {
            own.outer = scope;
            scopes_.push_back(std::move(own));
            scope = &scopes_.back();
        }
        Info in;
        in.scope = scope;
        const auto name = splitName(node.name());
        in.local = name.second;
        const char* ns = nullptr;
        for (const Scope* s = scope; s != nullptr && ns == nullptr; s = s->outer) {
            for (const auto& b : s->bindings) {
                if (b.first == name.first) {
                    ns = b.second.c_str();
                }
            }
        }
        // An unprefixed element in a file that declares no namespace at all is taken as
        // SVG, as hand-written files often omit it.
        in.svg = ns == nullptr ? name.first.empty() : std::strcmp(ns, kSvgNamespace) == 0;
        info_[node.internal_object()] = in;
        if (const pugi::xml_attribute id = node.attribute("id")) {
            ids_.emplace(id.value(), node);
        }
        for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling()) {
            stack.emplace_back(c, scope);
        }
    }
}

const SvgArtwork::Info& SvgArtwork::info(pugi::xml_node node) const {
    static const Info none;
    const auto found = info_.find(node.internal_object());
    return found == info_.end() ? none : found->second;
}

const char* SvgArtwork::namespaceOf(pugi::xml_node node, const std::string& prefix) const {
    for (const Scope* s = info(node).scope; s != nullptr; s = s->outer) {
        for (const auto& b : s->bindings) {
            if (b.first == prefix) {
                return b.second.c_str();
            }
        }
    }
    return nullptr;
}

void SvgArtwork::expandUses() {
    // Uses are expanded where they are drawn: outside templates, or inside a clip path or
    // mask. One inside a template is expanded when a copy of it is.
    struct Item {
        pugi::xml_node use;
        std::vector<std::string> chain;
    };
    std::vector<Item> work;
    auto collect = [&](pugi::xml_node top, const std::vector<std::string>& chain) {
        std::vector<std::pair<pugi::xml_node, bool>> stack{{top, true}};
        while (!stack.empty()) {
            const pugi::xml_node n = stack.back().first;
            const bool drawn = stack.back().second;
            stack.pop_back();
            const Info& in = info(n);
            if (!in.svg) {
                continue;
            }
            if (in.local == "use" && drawn) {
                work.push_back(Item{n, chain});
                continue;
            }
            const bool inner =
                in.local == "clipPath" || in.local == "mask" || (drawn && !isTemplate(in.local));
            for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) {
                if (c.type() == pugi::node_element) {
                    stack.emplace_back(c, inner);
                }
            }
        }
    };
    collect(doc_.document_element(), {});
    std::size_t copied = 0;
    std::size_t elements = info_.size();
    const std::size_t budget = kMaxCopiedElements + 10 * elements;
    // Last in, first out: a copy's own uses are expanded before the next sibling's.
    std::reverse(work.begin(), work.end());
    while (!work.empty()) {
        Item item = std::move(work.back());
        work.pop_back();
        const pugi::xml_node use = item.use;
        std::string href;
        for (pugi::xml_attribute a = use.first_attribute(); a; a = a.next_attribute()) {
            if (splitName(a.name()).second == "href") {
                href = trimmed(a.value());
            }
        }
        if (href.size() < 2 || href[0] != '#') {
            warn("use-external",
                 where(use) + ": left as it is: it refers to no element of " + "this document");
            continue;
        }
        const std::string id = href.substr(1);
        const auto found = ids_.find(id);
        if (found == ids_.end()) {
            warn("use-missing",
                 where(use) + ": left as it is: no element has the id \"" + id + "\"");
            continue;
        }
        const pugi::xml_node target = found->second;
        for (pugi::xml_node n = use; n; n = n.parent()) {
            if (n == target) {
                failAt(use, "refers to \"" + id + "\", which holds it: the reference recurses");
            }
        }
        if (std::find(item.chain.begin(), item.chain.end(), id) != item.chain.end()) {
            failAt(use, "refers to \"" + id + "\" within a copy of itself: the reference recurses");
        }
        if (static_cast<int>(item.chain.size()) >= kMaxUseDepth) {
            failAt(use, "references nest more than " + std::to_string(kMaxUseDepth) + " deep");
        }
        double x = 0;
        double y = 0;
        double width = -1;
        double height = -1;
        const pugi::xml_attribute ax = use.attribute("x");
        const pugi::xml_attribute ay = use.attribute("y");
        if ((ax && !parseLength(ax.value(), x)) || (ay && !parseLength(ay.value(), y))) {
            warn("unplaceable",
                 where(use) + ": left as it is: its x or y is not an absolute " + "length");
            continue;
        }
        if (const pugi::xml_attribute a = use.attribute("width")) {
            parseLength(a.value(), width);
        }
        if (const pugi::xml_attribute a = use.attribute("height")) {
            parseLength(a.value(), height);
        }

        pugi::xml_node parent = use.parent();
        pugi::xml_node g = parent.insert_child_before(withPrefixOf(use, "g").c_str(), use);
        for (pugi::xml_attribute a = use.first_attribute(); a; a = a.next_attribute()) {
            const std::string local = splitName(a.name()).second;
            if (!oneOf(local, {"x", "y", "width", "height", "href", "transform"})) {
                g.append_attribute(a.name()).set_value(a.value());
            }
        }
        std::string transform = use.attribute("transform").value();
        if (x != 0 || y != 0) {
            transform += " translate(" + formatNumber(x, 12) + " " + formatNumber(y, 12) + ")";
        }
        if (!trimmed(transform).empty()) {
            g.append_attribute("transform").set_value(trimmed(transform).c_str());
        }
        const Info& targetInfo = info(target);
        if (targetInfo.svg && targetInfo.local == "symbol") {
            pugi::xml_node inner = g.append_child(withPrefixOf(use, "g").c_str());
            for (pugi::xml_attribute a = target.first_attribute(); a; a = a.next_attribute()) {
                if (!oneOf(a.name(), {"id", "viewBox", "preserveAspectRatio", "x", "y", "width",
                                      "height", "refX", "refY"})) {
                    inner.append_attribute(a.name()).set_value(a.value());
                }
            }
            std::vector<double> box;
            const pugi::xml_attribute viewBox = target.attribute("viewBox");
            if (width < 0) {
                parseLength(target.attribute("width").value(), width);
            }
            if (height < 0) {
                parseLength(target.attribute("height").value(), height);
            }
            if (viewBox && parseNumberList(viewBox.value(), box, nullptr) && box.size() == 4 &&
                box[2] > 0 && box[3] > 0) {
                const Geom::Affine m =
                    viewBoxTransform(box, width > 0 ? width : box[2], height > 0 ? height : box[3],
                                     target.attribute("preserveAspectRatio").value());
                inner.append_attribute("transform").set_value(matrixText(m).c_str());
            }
            for (pugi::xml_node c = target.first_child(); c; c = c.next_sibling()) {
                inner.append_copy(c);
            }
        } else {
            g.append_copy(target);
        }
        // The copy's ids would be duplicates: references keep naming the original.
        std::vector<pugi::xml_node> stack{g};
        std::size_t made = 0;
        while (!stack.empty()) {
            pugi::xml_node n = stack.back();
            stack.pop_back();
            ++made;
            if (n != g) {
                n.remove_attribute("id");
            }
            for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
                if (c.type() == pugi::node_element) {
                    stack.push_back(c);
                }
            }
        }
        copied += made;
        if (copied > budget) {
            failAt(use, "references expand past " + std::to_string(budget) +
                            " copied elements: refused");
        }
        index(g, info(parent).scope);
        if (const pugi::xml_attribute useId = use.attribute("id")) {
            ids_[useId.value()] = g;
        }
        info_.erase(use.internal_object());
        parent.remove_child(use);
        std::vector<std::string> chain = item.chain;
        chain.push_back(id);
        const std::size_t before = work.size();
        collect(g, chain);
        std::reverse(work.begin() + static_cast<std::ptrdiff_t>(before), work.end());
    }
}

void SvgArtwork::parsePaths() {
    std::vector<std::pair<std::size_t, const char*>> work;
    std::size_t total = 0;
    for (const auto& entry : info_) {
        if (!entry.second.svg || entry.second.local != "path") {
            continue;
        }
        const pugi::xml_node node(
            static_cast<pugi::xml_node_struct*>(const_cast<void*>(entry.first)));
        const char* data = node.attribute("d").value();
        if (!parsed_.emplace(data, nullptr).second) {
            continue;
        }
        const std::size_t size = std::strlen(data);
        work.emplace_back(size, data);
        total += size;
    }
    // Longest first, so that no long path is started last.
    std::sort(work.begin(), work.end(), std::greater<>());
    std::vector<std::unique_ptr<ParsedPath>> paths(work.size());
    constexpr std::size_t kSplitFrom = 1 << 20;
    parallelFor(work.size(), total >= kSplitFrom ? workerCount() : 1, [&](std::size_t i) {
        try {
            auto p = std::make_unique<ParsedPath>();
            // Malformed data is reported where the shape is met, if it is drawn at all.
            if (p->parse(work[i].second, nullptr)) {
                paths[i] = std::move(p);
            }
        } catch (const std::exception&) {
            // Read again where the shape is met.
        }
    });
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (paths[i]) {
            parsed_[work[i].second] = std::move(paths[i]);
        } else {
            parsed_.erase(work[i].second);
        }
    }
}

void SvgArtwork::walk(pugi::xml_node top, const Geom::Affine& parentToRoot, bool clipContent,
                      bool selected) {
    // Iterative, each element visited once: a document may nest tens of thousands deep. An
    // element's entry comes back as closing once everything inside it has been walked.
    struct Entry {
        pugi::xml_node node;
        Geom::Affine toRoot;  // the parent's, or the element's own when closing
        bool hidden;
        bool visible;
        bool selected;
        bool closing;
        std::size_t first;
    };
    std::vector<Entry> stack{Entry{top, parentToRoot, false, true, selected, false, 0}};
    // The first element (the root, a clip path or a mask) holds what is walked; its own
    // transform, if any, is part of parentToRoot.
    bool first = true;
    while (!stack.empty()) {
        const Entry e = stack.back();
        stack.pop_back();
        if (e.closing) {
            noteReferences(e.node, e.toRoot, e.first);
            continue;
        }
        const pugi::xml_node node = e.node;
        const Info& in = info(node);
        const bool holder = first;
        first = false;
        if (!in.svg) {
            continue;  // another vocabulary (an editor's metadata): draws nothing
        }
        const std::string local = in.local;
        if (!holder && isTemplate(local)) {
            continue;
        }
        Geom::Affine own = Geom::identity();
        if (!holder) {
            if (const pugi::xml_attribute t = node.attribute("transform")) {
                SyntaxError error;
                if (!parseTransform(t.value(), own, &error)) {
                    failAt(node, "malformed transform at offset " + std::to_string(error.offset) +
                                     ": " + error.what);
                }
            }
        }
        const bool hidden = e.hidden || declaredProperty(node, "display") == "none";
        const std::string visibility = declaredProperty(node, "visibility");
        const bool visible =
            visibility.empty() || visibility == "inherit" ? e.visible : visibility == "visible";
        bool chosen = e.selected;
        if (!chosen) {
            const pugi::xml_attribute id = node.attribute("id");
            chosen = id && options_.fit == id.value();
        }
        const Geom::Affine toRoot = own * e.toRoot;

        if (local == "text" && options_.outlineText && chosen && !hidden) {
            if (outlineTextNode(node)) {
                // Now a group of paths: walked as one.
                stack.push_back(e);
            }
            continue;
        }
        if (isShape(local)) {
            if (chosen && !hidden && visible) {
                const std::size_t at = shapes_.size();
                addShape(node, local, toRoot, e.toRoot, !clipContent);
                noteReferences(node, toRoot, at);
            }
            continue;
        }
        if (holder || local == "g" || local == "a" || local == "switch") {
            if (hidden) {
                continue;
            }
            if (!inkscapeEffect(node).empty()) {
                effectGroups_.push_back(node);
                effectRanges_.emplace_back(shapes_.size(), shapes_.size());
            }
            stack.push_back(Entry{node, toRoot, hidden, visible, chosen, true, shapes_.size()});
            std::vector<pugi::xml_node> children;
            for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element) {
                    continue;
                }
                if (local == "switch" && !holder) {
                    // Only the first child whose conditions hold is drawn.
                    if (info(c).svg && conditionsHold(c)) {
                        children.push_back(c);
                        break;
                    }
                    continue;
                }
                children.push_back(c);
            }
            for (auto c = children.rbegin(); c != children.rend(); ++c) {
                stack.push_back(Entry{*c, toRoot, hidden, visible, chosen, false, 0});
            }
            continue;
        }
        if (!chosen || hidden || !visible) {
            continue;
        }
        if (local == "text") {
            warn("text",
                 where(node) + ": left as it is: text is not bent (--text outline bends it)");
        } else if (local == "image") {
            warn("image", where(node) + ": left as it is: a raster image is not bent");
        } else if (oneOf(local,
                         {"foreignObject", "svg", "video", "canvas", "iframe", "flowRoot"})) {
            warn("unbent", where(node) + ": left as it is: its content is not bent");
        }
    }
}

std::string SvgArtwork::inkscapeEffect(pugi::xml_node node) const {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const auto name = splitName(a.name());
        if (name.second == "path-effect" && !name.first.empty()) {
            const char* ns = namespaceOf(node, name.first);
            if (ns != nullptr && std::strcmp(ns, kInkscapeNamespace) == 0) {
                return a.value();
            }
        }
    }
    return std::string();
}

bool SvgArtwork::outlineTextNode(pugi::xml_node node) {
    std::vector<TextRun> runs;
    std::string reason;
    if (!outlineText(node, runs, reason)) {
        warn("text-unoutlined",
             where(node) + ": left as it is: its text cannot be outlined (" + reason + ")");
        return false;
    }
    // The text becomes a group holding one path per run, styled as the run was: the text's
    // own attributes (transform, style, id) stay on the group.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> paths;
    for (const TextRun& run : runs) {
        if (run.outline.empty()) {
            continue;
        }
        const std::vector<Subpath> subs = toCubicSubpaths(run.outline, Geom::identity(), 1e-4);
        std::vector<std::pair<std::string, std::string>> attributes;
        if (run.styled != node) {
            for (pugi::xml_attribute a = run.styled.first_attribute(); a; a = a.next_attribute()) {
                if (!oneOf(a.name(), {"id", "x", "y", "dx", "dy", "rotate", "textLength",
                                      "lengthAdjust", "sodipodi:role", "xml:space"})) {
                    attributes.emplace_back(a.name(), a.value());
                }
            }
        }
        paths.emplace_back(formatPathData(subs, 1e-5), std::move(attributes));
    }
    for (const char* name : {"x", "y", "dx", "dy", "rotate", "textLength", "lengthAdjust"}) {
        node.remove_attribute(name);
    }
    while (node.first_child()) {
        node.remove_child(node.first_child());
    }
    node.set_name(withPrefixOf(node, "g").c_str());
    // Glyph outlines are drawn with the nonzero rule whatever the text inherits.
    setProperty(node, "fill-rule", "nonzero");
    for (const auto& p : paths) {
        pugi::xml_node path = node.append_child(withPrefixOf(node, "path").c_str());
        for (const auto& a : p.second) {
            path.append_attribute(a.first.c_str()).set_value(a.second.c_str());
        }
        path.append_attribute("d").set_value(p.first.c_str());
    }
    const Scope* scope = info(node).scope;
    info_.erase(node.internal_object());
    index(node, scope);
    return true;
}

void SvgArtwork::addShape(pugi::xml_node node, const std::string& kind, const Geom::Affine& toRoot,
                          const Geom::Affine& parentToRoot, bool counts) {
    Shape s;
    s.node = node;
    s.kind = kind;
    s.line = lineOf(node);
    s.toRoot = toRoot;
    s.frame = toRoot;
    s.counts = counts;
    if (!regular(toRoot)) {
        if (!regular(parentToRoot)) {
            warn("flat", where(node) + ": left as it is: its transforms squash it flat");
            return;
        }
        // A singular own transform: the outline is written in the parent's coordinates.
        s.bakeOwn = true;
        s.frame = parentToRoot;
    }
    Geom::OptRect box;
    try {
        streamOutline(s, toRoot, 0, nullptr, &box);
    } catch (const std::string& bad) {
        warn("unplaceable", where(node) + ": left as it is: " + bad + " is not an absolute length");
        return;
    }
    if (!box) {
        return;  // draws nothing (no data, or a zero size): nothing to bend
    }
    if (!finitePoint(box->min()) || !finitePoint(box->max()) || !std::isfinite(box->width()) ||
        !std::isfinite(box->height())) {
        warn("nonfinite", where(node) + ": left as it is: its coordinates overflow once placed");
        return;
    }
    // Far past any drawing: the envelope's squared distances would overflow on such a box.
    constexpr double kFar = 1e100;
    if (std::max({std::fabs(box->left()), std::fabs(box->right()), std::fabs(box->top()),
                  std::fabs(box->bottom())}) > kFar) {
        warn("nonfinite", where(node) + ": left as it is: its coordinates are too large to bend");
        return;
    }
    s.rootBounds = box;
    const std::string fill = declaredProperty(node, "fill");
    s.filled = kind != "line" && kind != "polyline" && fill != "none";
    shapes_.push_back(s);
}

void SvgArtwork::streamOutline(const Shape& s, const Geom::Affine& m, double tol, SubpathSink* sink,
                               Geom::OptRect* bounds) const {
    if (s.kind == "path") {
        // Path data is read once, and only its cubics kept: a path may have millions of
        // segments.
        const char* data = s.node.attribute("d").value();
        const auto found = parsed_.find(data);
        if (found != parsed_.end() && found->second) {
            if (bounds != nullptr) {
                found->second->bounds(m, *bounds);
            }
            if (sink != nullptr) {
                found->second->stream(m, tol, *sink);
            }
            return;
        }
        SyntaxError error;
        if (!streamPathData(data, m, tol, sink, bounds, &error)) {
            failAt(s.node, "malformed path data at offset " + std::to_string(error.offset) + ": " +
                               error.what);
        }
        return;
    }
    const Geom::PathVector outline = outlineOf(s);
    if (bounds != nullptr && !outline.empty()) {
        bounds->unionWith((outline * m).boundsExact());
    }
    if (sink != nullptr) {
        streamSubpaths(outline, m, tol, *sink);
    }
}

Geom::PathVector SvgArtwork::outlineOf(const Shape& s) const {
    const pugi::xml_node node = s.node;
    const std::string& kind = s.kind;
    // Lengths that cannot be placed are thrown as the attribute's text.
    auto length = [&](const char* name, double fallback) {
        const pugi::xml_attribute a = node.attribute(name);
        double v = fallback;
        if (a && !parseLength(a.value(), v)) {
            throw std::string(name) + "=\"" + a.value() + "\"";
        }
        return v;
    };
    // One radius; absent, "auto" or negative counts as not given (0).
    auto radius = [&](const char* name, bool& given) {
        const pugi::xml_attribute a = node.attribute(name);
        given = false;
        if (!a || trimmed(a.value()) == "auto") {
            return 0.0;
        }
        const double v = length(name, 0);
        given = v >= 0;
        return given ? v : 0.0;
    };
    // rx and ry, rx read first: one not given takes the other's value, both not given are 0.
    auto radii = [&](double& rx, double& ry) {
        bool hasRx = false, hasRy = false;
        rx = radius("rx", hasRx);
        ry = radius("ry", hasRy);
        if (hasRx && !hasRy) {
            ry = rx;
        } else if (hasRy && !hasRx) {
            rx = ry;
        }
    };
    Geom::PathVector outline;
    if (kind == "rect") {
        const double x = length("x", 0), y = length("y", 0);
        const double w = length("width", 0), h = length("height", 0);
        double rx = 0, ry = 0;
        radii(rx, ry);
        if (w > 0 && h > 0) {
            outline = rectPath(x, y, w, h, std::min(rx, w / 2), std::min(ry, h / 2));
        }
    } else if (kind == "circle") {
        const double cx = length("cx", 0), cy = length("cy", 0), r = length("r", 0);
        if (r > 0) {
            outline = ellipsePath(cx, cy, r, r);
        }
    } else if (kind == "ellipse") {
        const double cx = length("cx", 0), cy = length("cy", 0);
        double rx = 0, ry = 0;
        radii(rx, ry);
        if (rx > 0 && ry > 0) {
            outline = ellipsePath(cx, cy, rx, ry);
        }
    } else if (kind == "line") {
        const double x1 = length("x1", 0), y1 = length("y1", 0);
        const double x2 = length("x2", 0), y2 = length("y2", 0);
        outline = polylinePath({x1, y1, x2, y2}, false);
    } else {
        std::vector<double> xy;
        SyntaxError error;
        if (!parseNumberList(node.attribute("points").value(), xy, &error)) {
            failAt(node, "malformed points at offset " + std::to_string(error.offset) + ": " +
                             error.what);
        }
        if (xy.size() % 2 != 0) {
            failAt(node,
                   "malformed points: an odd count of numbers (" + std::to_string(xy.size()) + ")");
        }
        outline = polylinePath(xy, kind == "polygon");
    }
    return outline;
}

void SvgArtwork::noteReferences(pugi::xml_node node, const Geom::Affine& toRoot,
                                std::size_t first) {
    for (const char* property : {"clip-path", "mask"}) {
        const std::string id = urlId(declaredProperty(node, property));
        if (!id.empty()) {
            references_.push_back(Reference{node, property, id, toRoot, first, shapes_.size()});
        }
    }
    for (std::size_t i = 0; i < effectGroups_.size(); ++i) {
        if (effectGroups_[i] == node) {
            effectRanges_[i].second = shapes_.size();
        }
    }
}

void SvgArtwork::bendReferences() {
    // Each clip path or mask is bent with what it clips, in that element's user space. The
    // first frame met keeps the original; another frame gets a copy of its own.
    struct Instance {
        std::string id;
        Geom::Affine toRoot;
        Geom::OptRect box;  // for content in bounding-box units
        pugi::xml_node node;
    };
    std::vector<Instance> instances;
    std::map<std::string, int> copies;
    std::size_t walked = 0;
    for (std::size_t r = 0; r < references_.size(); ++r) {
        const Reference ref = references_[r];
        const auto found = ids_.find(ref.id);
        if (found == ids_.end()) {
            continue;
        }
        pugi::xml_node target = found->second;
        const Info& in = info(target);
        const bool clip = ref.property == std::string("clip-path");
        if (!in.svg || in.local != (clip ? "clipPath" : "mask")) {
            continue;
        }
        const char* unitsName = clip ? "clipPathUnits" : "maskContentUnits";
        const bool boxUnits = trimmed(target.attribute(unitsName).value()) == "objectBoundingBox";
        const bool regionBox =
            !clip && trimmed(target.attribute("maskUnits").value()) != "userSpaceOnUse";
        Geom::OptRect box;
        if (boxUnits || regionBox) {
            // The element's bounding box in its user space, from its unbent outlines.
            const Geom::Affine back = ref.toRoot.inverse();
            for (std::size_t i = ref.first; i < ref.end; ++i) {
                Geom::OptRect b;
                streamOutline(shapes_[i], shapes_[i].toRoot * back, 0, nullptr, &b);
                box.unionWith(b);
            }
            if (!box || !(box->width() > 0) || !(box->height() > 0)) {
                continue;  // clips away everything: nothing of it is drawn
            }
        }
        pugi::xml_node use;
        for (const Instance& i : instances) {
            if (i.id == ref.id && sameAffine(i.toRoot, ref.toRoot) &&
                (!(boxUnits || regionBox) || (i.box && *i.box == *box))) {
                use = i.node;
            }
        }
        const bool shared = !use.empty();
        if (!shared) {
            bool taken = false;
            for (const Instance& i : instances) {
                taken = taken || i.id == ref.id;
            }
            if (!taken) {
                use = target;
            } else {
                // A copy with an id of its own, beside the original.
                std::string id;
                do {
                    id = ref.id + "-bent" + std::to_string(++copies[ref.id]);
                } while (ids_.count(id) != 0);
                use = target.parent().insert_copy_after(target, target);
                std::vector<pugi::xml_node> stack{use};
                while (!stack.empty()) {
                    pugi::xml_node n = stack.back();
                    stack.pop_back();
                    n.remove_attribute("id");
                    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
                        if (c.type() == pugi::node_element) {
                            stack.push_back(c);
                        }
                    }
                }
                use.prepend_attribute("id").set_value(id.c_str());
                index(use, info(target.parent()).scope);
                ids_[id] = use;
            }
            instances.push_back(Instance{ref.id, ref.toRoot, box, use});
        }
        if (use != target) {
            const std::string id = use.attribute("id").value();
            setProperty(ref.element, ref.property.c_str(), "url(#" + id + ")");
        }
        if (shared) {
            continue;
        }
        // A clip path's own transform applies to its content; a mask has none.
        Geom::Affine own = Geom::identity();
        if (clip) {
            SyntaxError error;
            if (!parseTransform(use.attribute("transform").value(), own, &error)) {
                failAt(use, "malformed transform at offset " + std::to_string(error.offset) + ": " +
                                error.what);
            }
        }
        Geom::Affine base = own * ref.toRoot;
        if (boxUnits) {
            // Bounding-box units become user space: the box (after the clip path's own
            // transform) is baked into each child.
            const Geom::Affine inner =
                own * Geom::Affine(box->width(), 0, 0, box->height(), box->left(), box->top());
            if (clip) {
                use.remove_attribute("transform");
            }
            base = ref.toRoot;
            for (pugi::xml_node c = use.first_child(); c; c = c.next_sibling()) {
                if (c.type() == pugi::node_element) {
                    prependTransform(c, inner);
                }
            }
            use.attribute(unitsName).set_value("userSpaceOnUse");
        }
        const std::size_t first = shapes_.size();
        if (++walked > kMaxCopiedElements) {
            failAt(use, "clip paths and masks refer to each other past every bound: refused");
        }
        walk(use, base, true, true);
        if (!clip) {
            masks_.push_back(Mask{use, ref.toRoot, box, first, shapes_.size()});
        }
    }
}

void SvgArtwork::fit(const ArtworkOptions& options) {
    Geom::Rect page;
    const bool hasPage = pageView(page);
    if (options.fit == "page") {
        if (!hasPage) {
            throw WarpError(path_ + ": --fit page: the root has no viewBox and no absolute " +
                            "width and height");
        }
        fitBounds_ = page;
        return;
    }
    Geom::OptRect onPage;
    Geom::OptRect all;
    for (const Shape& s : shapes_) {
        if (!s.counts) {
            continue;
        }
        all.unionWith(s.rootBounds);
        if (!hasPage || s.rootBounds->intersects(page)) {
            onPage.unionWith(s.rootBounds);
        }
    }
    fitBounds_ = onPage ? onPage : all;
    if (onPage) {
        // Art wholly off the page is bent with the rest, but neither fits the envelope nor
        // widens the view.
        for (Shape& s : shapes_) {
            s.counts = s.counts && s.rootBounds->intersects(page);
        }
    }
    if (fitBounds_ &&
        (!std::isfinite(fitBounds_->width()) || !std::isfinite(fitBounds_->height()))) {
        throw WarpError(path_ + ": the artwork reaches too far to be bent (its extent " +
                        "overflows)");
    }
}

bool SvgArtwork::pageView(Geom::Rect& view) const {
    const pugi::xml_node root = doc_.document_element();
    std::vector<double> v;
    const pugi::xml_attribute viewBox = root.attribute("viewBox");
    if (viewBox) {
        if (parseNumberList(viewBox.value(), v, nullptr) && v.size() == 4 && v[2] > 0 && v[3] > 0 &&
            std::isfinite(v[0] + v[2]) && std::isfinite(v[1] + v[3])) {
            view = Geom::Rect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
            return true;
        }
        return false;
    }
    double w = 0;
    double h = 0;
    if (parseLength(root.attribute("width").value(), w) &&
        parseLength(root.attribute("height").value(), h) && w > 0 && h > 0 && std::isfinite(w) &&
        std::isfinite(h)) {
        view = Geom::Rect(0, 0, w, h);
        return true;
    }
    return false;
}

Box SvgArtwork::envelopeBox() const {
    Box box;
    if (!fitBounds_) {
        box.w = box.h = 1;
        return box;
    }
    box.x = fitBounds_->left();
    box.y = fitBounds_->top();
    box.w = fitBounds_->width();
    box.h = fitBounds_->height();
    const double floor = std::max(1e-3 * std::max(box.w, box.h), 1e-6);
    if (box.w < floor) {
        box.x -= (floor - box.w) / 2;
        box.w = floor;
    }
    if (box.h < floor) {
        box.y -= (floor - box.h) / 2;
        box.h = floor;
    }
    const double pad = 1e-7 * std::max(box.w, box.h);
    box.x -= pad;
    box.y -= pad;
    box.w += 2 * pad;
    box.h += 2 * pad;
    return box;
}

void SvgArtwork::dropEditorAttributes(pugi::xml_node node, bool shape) {
    // Editors rebuild a shape from its parameters (an arc's centre and angles, a star's
    // corners, a path effect's original path) when they open the file: kept, they would
    // undo the bend.
    std::vector<std::string> drop;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const auto name = splitName(a.name());
        if (name.first.empty() || name.first == "xmlns") {
            continue;
        }
        const char* ns = namespaceOf(node, name.first);
        if (ns == nullptr) {
            continue;
        }
        const bool sodipodi = std::strcmp(ns, kSodipodiNamespace) == 0;
        const bool inkscape = std::strcmp(ns, kInkscapeNamespace) == 0;
        if ((shape && sodipodi && !oneOf(name.second, {"insensitive", "role", "label"})) ||
            (inkscape &&
             (oneOf(name.second, {"path-effect", "original-d", "original", "radius", "href",
                                  "flatsided", "rounded", "randomized"}) ||
              name.second.compare(0, 10, "connector-") == 0 ||
              name.second.compare(0, 11, "connection-") == 0) &&
             (shape || oneOf(name.second, {"path-effect", "original-d"})))) {
            drop.push_back(a.name());
        }
    }
    for (const std::string& name : drop) {
        node.remove_attribute(name.c_str());
    }
}

void SvgArtwork::bend(RQuadrix& q, double tol) {
    // Each shape's parsed path data, dropped once the last shape using it is bent.
    std::unordered_map<const char*, int> uses;
    std::size_t segments = 0;
    for (const Shape& s : shapes_) {
        if (s.kind == "path") {
            const char* data = s.node.attribute("d").value();
            const auto found = parsed_.find(data);
            if (found != parsed_.end() && ++uses[data] == 1) {
                segments += found->second->segmentCount();
            }
        }
    }
    for (auto p = parsed_.begin(); p != parsed_.end();) {
        p = uses.count(p->first) != 0 ? std::next(p) : parsed_.erase(p);
    }
    auto release = [&](const char* data) {
        if (data != nullptr && uses.count(data) != 0 && --uses[data] == 0) {
            parsed_.erase(data);
        }
    };
    // The runs are bent on several threads when there are enough of them, each thread
    // through its own copy of q (used only if it maps exactly as q does).
    constexpr std::size_t kSplitFrom = 16384;
    const unsigned threads = segments >= kSplitFrom ? workerCount() : 1;
    std::vector<std::unique_ptr<RQuadrix>> copies;
    std::vector<RQuadrix*> envelopes{&q};
    if (threads > 1) {
        const Box box = envelopeBox();
        bool alike = true;
        for (unsigned i = 0; i < threads && alike; ++i) {
            copies.push_back(std::make_unique<RQuadrix>(q));
            alike = mapsAlike(q, *copies.back(), box);
        }
        if (alike) {
            envelopes.clear();
            for (const auto& c : copies) {
                envelopes.push_back(c.get());
            }
        }
    }
    TaskPool pool(static_cast<unsigned>(envelopes.size()));

    int missed = 0;
    std::vector<char> bentShape(shapes_.size(), 0);
    std::vector<std::string> renamed;
    Geom::OptRect bentView;
    std::string d;
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        Shape& s = shapes_[i];
        const char* data = s.kind == "path" ? s.node.attribute("d").value() : nullptr;
        BendSink sink(q, envelopes, pool, tol * 0.75, s.frame.inverse(),
                      tol / std::max(1.0, maxStretch(s.frame)), options_.keepOutlines);
        streamOutline(s, s.toRoot, tol / 4, &sink, nullptr);
        const bool finite = sink.finish(d);
        missed += sink.missed();
        if (!finite) {
            warn("nonfinite",
                 where(s.node) + ": left as it is: its bent outline does not stay finite");
            release(data);
            continue;
        }
        bentShape[i] = 1;
        s.bentBounds = sink.bounds();
        if (s.counts) {
            bentView.unionWith(s.bentBounds);
        }
        if (!s.bakeOwn) {
            attachPaints(s, q);  // reads the shape's geometry: before the rewrite
        }

        // Rewrite: d where the first geometry attribute stood, every one of them removed,
        // the element renamed (its prefix kept).
        std::vector<pugi::xml_attribute> geometry;
        for (pugi::xml_attribute a = s.node.first_attribute(); a; a = a.next_attribute()) {
            for (const char* name : kGeometryAttributes) {
                if (std::strcmp(name, a.name()) == 0) {
                    geometry.push_back(a);
                    break;
                }
            }
        }
        pugi::xml_attribute dAttr = geometry.empty()
                                        ? s.node.append_attribute("d")
                                        : s.node.insert_attribute_before("d", geometry.front());
        dAttr.set_value(d.c_str(), d.size());
        std::string().swap(d);
        release(data);
        for (const pugi::xml_attribute& a : geometry) {
            s.node.remove_attribute(a);
        }
        if (s.bakeOwn) {
            s.node.remove_attribute("transform");
        }
        dropEditorAttributes(s.node, true);
        if (s.kind == "line" || sink.flat()) {
            // A line is never filled, and the fill of a straight path or polyline covers
            // nothing; bent, either would gain a fill its author never saw.
            setProperty(s.node, "fill", "none");
        }
        if (s.kind != "path") {
            renamed.push_back(s.kind);
        }
        s.node.set_name(withPrefixOf(s.node, "path").c_str());
        if (options_.keepOutlines) {
            s.rootSource = std::move(sink.source());
            s.rootBent = std::move(sink.bent());
        }
    }
    for (std::size_t g = 0; g < effectGroups_.size(); ++g) {
        const auto range = effectRanges_[g];
        if (std::find(bentShape.begin() + static_cast<std::ptrdiff_t>(range.first),
                      bentShape.begin() + static_cast<std::ptrdiff_t>(range.second),
                      1) != bentShape.begin() + static_cast<std::ptrdiff_t>(range.second)) {
            dropEditorAttributes(effectGroups_[g], false);
        }
    }
    for (const Mask& m : masks_) {
        widenMask(m, q);
    }
    std::string sheets;
    for (const auto& entry : info_) {
        if (entry.second.svg && entry.second.local == "style") {
            const pugi::xml_node style(
                static_cast<pugi::xml_node_struct*>(const_cast<void*>(entry.first)));
            for (pugi::xml_node t = style.first_child(); t; t = t.next_sibling()) {
                if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) {
                    sheets += t.value();
                    sheets += '\n';
                }
            }
        }
    }
    std::sort(renamed.begin(), renamed.end());
    renamed.erase(std::unique(renamed.begin(), renamed.end()), renamed.end());
    for (const std::string& kind : renamed) {
        if (!sheets.empty() && (selectsType(sheets, kind) || selectsType(sheets, "path"))) {
            warn("style-sheet", path_ + ": bent <" + kind +
                                    "> elements became <path>: the style sheet's rules for " +
                                    kind + " or path may now style them differently");
        }
    }
    if (bentView) {
        fitView(*bentView);
    }
    if (missed > 0) {
        warn("limit", path_ + ": " + std::to_string(missed) +
                          " subpath(s) reached the subdivision limit and may miss the "
                          "tolerance");
    }
}

void SvgArtwork::attachPaints(const Shape& s, RQuadrix& q) {
    // A gradient or pattern in user space stays put while the bend moves the shape under
    // it. A copy of it follows the shape: its transform gains the affine map nearest to the
    // bend over the shape's box (a least-squares fit on a grid, in the shape's own user
    // space), through the bend's own image of a radial gradient's focal point. Paints in
    // bounding-box units follow the bent box by themselves.
    for (const char* property : {"fill", "stroke"}) {
        const std::string id = urlId(inheritedProperty(s.node, property));
        if (id.empty()) {
            continue;
        }
        const auto found = ids_.find(id);
        if (found == ids_.end()) {
            continue;
        }
        const pugi::xml_node paint = found->second;
        const std::string local = info(paint).local;
        const bool pattern = local == "pattern";
        if (!info(paint).svg ||
            (!pattern && local != "linearGradient" && local != "radialGradient")) {
            continue;
        }
        const char* unitsName = pattern ? "patternUnits" : "gradientUnits";
        const char* transformName = pattern ? "patternTransform" : "gradientTransform";
        // Units and transform may come from the paints it refers to.
        std::string units;
        std::string transform;
        bool hasTransform = false;
        pugi::xml_node n = paint;
        for (int depth = 0; n && depth < 16; ++depth) {
            if (units.empty() && n.attribute(unitsName)) {
                units = trimmed(n.attribute(unitsName).value());
            }
            if (!hasTransform && n.attribute(transformName)) {
                transform = n.attribute(transformName).value();
                hasTransform = true;
            }
            std::string href;
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                if (splitName(a.name()).second == "href") {
                    href = trimmed(a.value());
                }
            }
            const auto next =
                href.size() > 1 && href[0] == '#' ? ids_.find(href.substr(1)) : ids_.end();
            n = next == ids_.end() ? pugi::xml_node() : next->second;
        }
        // A pattern's tile in bounding-box units is placed by the box; a gradient's default
        // units are the box.
        if (units != "userSpaceOnUse") {
            continue;
        }
        const Geom::Affine back = s.toRoot.inverse();
        Geom::OptRect box;
        streamOutline(s, Geom::identity(), 0, nullptr, &box);
        if (!box) {
            continue;
        }
        // The fit: sums over a 5 x 5 grid, coordinates taken about the box's centre.
        constexpr int kGrid = 5;
        const Geom::Point c = box->midpoint();
        double sxx = 0, sxy = 0, syy = 0, n2 = 0;
        Geom::Point mean(0, 0);
        std::vector<std::pair<Geom::Point, Geom::Point>> samples;
        for (int i = 0; i < kGrid; ++i) {
            for (int j = 0; j < kGrid; ++j) {
                const Geom::Point p(box->left() + box->width() * i / (kGrid - 1),
                                    box->top() + box->height() * j / (kGrid - 1));
                const Geom::Point root = p * s.toRoot;
                RBoxPoint r(root[Geom::X], root[Geom::Y]);
                q.xform(r);
                const Geom::Point image = Geom::Point(r.xval(), r.yval()) * back;
                if (!finitePoint(image)) {
                    continue;
                }
                samples.emplace_back(p - c, image);
                mean += image;
                n2 += 1;
            }
        }
        if (samples.size() < 3) {
            continue;
        }
        mean /= n2;
        for (const auto& sm : samples) {
            sxx += sm.first[Geom::X] * sm.first[Geom::X];
            sxy += sm.first[Geom::X] * sm.first[Geom::Y];
            syy += sm.first[Geom::Y] * sm.first[Geom::Y];
        }
        // The grid is symmetric about c, so the sums of the centred coordinates vanish and
        // the linear part solves a 2 x 2 system per output coordinate.
        const double det = sxx * syy - sxy * sxy;
        if (!(std::fabs(det) > 0)) {
            continue;
        }
        double bx[2] = {0, 0};
        double by[2] = {0, 0};
        for (const auto& sm : samples) {
            const Geom::Point d = sm.second - mean;
            bx[0] += sm.first[Geom::X] * d[Geom::X];
            bx[1] += sm.first[Geom::Y] * d[Geom::X];
            by[0] += sm.first[Geom::X] * d[Geom::Y];
            by[1] += sm.first[Geom::Y] * d[Geom::Y];
        }
        const double a = (bx[0] * syy - bx[1] * sxy) / det;   // d image.x / dx
        const double cc = (bx[1] * sxx - bx[0] * sxy) / det;  // d image.x / dy
        const double b = (by[0] * syy - by[1] * sxy) / det;   // d image.y / dx
        const double d = (by[1] * sxx - by[0] * sxy) / det;   // d image.y / dy
        // p maps to mean + L (p - c); a radial gradient's focal point, where its colours
        // change fastest, maps exactly where the bend takes it instead, when it lies on the
        // shape (its coordinates plain numbers, read through the paints it refers to).
        Geom::Point anchor = c;
        Geom::Point anchorImage = mean;
        if (local == "radialGradient") {
            auto chained = [&](const char* name, const char* fallback) {
                std::string v;
                pugi::xml_node g = paint;
                for (int depth = 0; g && v.empty() && depth < 16; ++depth) {
                    v = trimmed(g.attribute(name).value());
                    std::string href;
                    for (pugi::xml_attribute at = g.first_attribute(); at;
                         at = at.next_attribute()) {
                        if (splitName(at.name()).second == "href") {
                            href = trimmed(at.value());
                        }
                    }
                    const auto next =
                        href.size() > 1 && href[0] == '#' ? ids_.find(href.substr(1)) : ids_.end();
                    g = next == ids_.end() ? pugi::xml_node() : next->second;
                }
                return v.empty() ? std::string(fallback) : v;
            };
            const std::string cx = chained("cx", "50%");
            const std::string cy = chained("cy", "50%");
            double fx = 0;
            double fy = 0;
            Geom::Affine g = Geom::identity();
            if (parseNumber(chained("fx", cx.c_str()), fx) &&
                parseNumber(chained("fy", cy.c_str()), fy) &&
                parseTransform(transform, g, nullptr)) {
                const Geom::Point focal = Geom::Point(fx, fy) * g;
                Geom::Rect near = *box;
                near.expandBy(0.25 * std::max(box->width(), box->height()));
                const Geom::Point root = focal * s.toRoot;
                RBoxPoint r(root[Geom::X], root[Geom::Y]);
                q.xform(r);
                const Geom::Point image = Geom::Point(r.xval(), r.yval()) * back;
                if (near.contains(focal) && finitePoint(image)) {
                    anchor = focal;
                    anchorImage = image;
                }
            }
        }
        const Geom::Affine fit(a, b, cc, d,
                               anchorImage[Geom::X] - (a * anchor[Geom::X] + cc * anchor[Geom::Y]),
                               anchorImage[Geom::Y] - (b * anchor[Geom::X] + d * anchor[Geom::Y]));
        if (!regular(fit) || fit.isIdentity(1e-9)) {
            continue;
        }
        std::string copyId;
        do {
            copyId = id + "-bent" + std::to_string(++paintCopies_[id]);
        } while (ids_.count(copyId) != 0);
        pugi::xml_node copy = paint.parent().insert_copy_after(paint, paint);
        copy.attribute("id").set_value(copyId.c_str());
        ids_[copyId] = copy;
        pugi::xml_attribute t = copy.attribute(transformName);
        (t ? t : copy.append_attribute(transformName))
            .set_value(trimmed(matrixText(fit) + " " + transform).c_str());
        if (!copy.attribute(unitsName)) {
            copy.append_attribute(unitsName).set_value("userSpaceOnUse");
        }
        index(copy, info(paint.parent()).scope);
        setProperty(s.node, property, "url(#" + copyId + ")");
    }
}

void SvgArtwork::widenMask(const Mask& m, RQuadrix& q) {
    // The mask's region, bent as its content is: the bounding box of its bent edges, in the
    // element's user space.
    double x = -0.1;
    double y = -0.1;
    double w = 1.2;
    double h = 1.2;
    const bool boxUnits = trimmed(m.node.attribute("maskUnits").value()) != "userSpaceOnUse";
    auto read = [&](const char* name, double& v, double extent) {
        const pugi::xml_attribute a = m.node.attribute(name);
        if (!a) {
            return;
        }
        std::string text = trimmed(a.value());
        if (!text.empty() && text.back() == '%') {
            double p = 0;
            if (parseNumber(text.substr(0, text.size() - 1), p)) {
                v = p / 100 * (boxUnits ? 1.0 : extent);
            }
        } else {
            parseLength(text, v);
        }
    };
    Geom::Rect page;
    const bool hasPage = pageView(page);
    if (!boxUnits) {
        x = y = 0;
        w = hasPage ? page.width() : 0;
        h = hasPage ? page.height() : 0;
        x = -0.1 * w;
        y = -0.1 * h;
        w *= 1.2;
        h *= 1.2;
    }
    read("x", x, hasPage ? page.width() : 0);
    read("y", y, hasPage ? page.height() : 0);
    read("width", w, hasPage ? page.width() : 0);
    read("height", h, hasPage ? page.height() : 0);
    if (boxUnits) {
        if (!m.box) {
            return;
        }
        x = m.box->left() + x * m.box->width();
        y = m.box->top() + y * m.box->height();
        w *= m.box->width();
        h *= m.box->height();
    }
    if (!(w > 0) || !(h > 0)) {
        return;
    }
    const Geom::Affine back = m.toRoot.inverse();
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    auto take = [&](const Geom::Point& p) {
        if (finitePoint(p)) {
            x0 = std::min(x0, p[Geom::X]);
            y0 = std::min(y0, p[Geom::Y]);
            x1 = std::max(x1, p[Geom::X]);
            y1 = std::max(y1, p[Geom::Y]);
        }
    };
    constexpr int kSteps = 32;
    for (int side = 0; side < 4; ++side) {
        for (int k = 0; k <= kSteps; ++k) {
            const double f = static_cast<double>(k) / kSteps;
            const Geom::Point local = side == 0   ? Geom::Point(x + f * w, y)
                                      : side == 1 ? Geom::Point(x + w, y + f * h)
                                      : side == 2 ? Geom::Point(x + f * w, y + h)
                                                  : Geom::Point(x, y + f * h);
            const Geom::Point root = local * m.toRoot;
            RBoxPoint p(root[Geom::X], root[Geom::Y]);
            q.xform(p);
            take(Geom::Point(p.xval(), p.yval()) * back);
        }
    }
    for (std::size_t i = m.first; i < m.end; ++i) {
        if (shapes_[i].bentBounds) {
            for (int corner = 0; corner < 4; ++corner) {
                take(shapes_[i].bentBounds->corner(corner) * back);
            }
        }
    }
    if (!(x1 >= x0) || !(y1 >= y0)) {
        return;
    }
    const double pad = 1e-3 * std::max(x1 - x0, y1 - y0);
    pugi::xml_node mask = m.node;
    pugi::xml_attribute units = mask.attribute("maskUnits");
    (units ? units : mask.append_attribute("maskUnits")).set_value("userSpaceOnUse");
    const double values[] = {x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad};
    const char* names[] = {"x", "y", "width", "height"};
    for (int k = 0; k < 4; ++k) {
        pugi::xml_attribute a = mask.attribute(names[k]);
        (a ? a : mask.append_attribute(names[k])).set_value(formatNumber(values[k], 6).c_str());
    }
}

void SvgArtwork::fitView(const Geom::Rect& bent) {
    pugi::xml_node root = doc_.document_element();
    pugi::xml_attribute viewBox = root.attribute("viewBox");
    pugi::xml_attribute width = root.attribute("width");
    pugi::xml_attribute height = root.attribute("height");
    Geom::Rect view;
    if (!pageView(view) || !fitBounds_) {
        return;
    }
    const Geom::Rect art = *fitBounds_;
    auto margin = [](double gap) { return std::isfinite(gap) && gap > 0 ? gap : 0.0; };
    const double left = std::min(view.left(), bent.left() - margin(art.left() - view.left()));
    const double top = std::min(view.top(), bent.top() - margin(art.top() - view.top()));
    const double right = std::max(view.right(), bent.right() + margin(view.right() - art.right()));
    const double bottom =
        std::max(view.bottom(), bent.bottom() + margin(view.bottom() - art.bottom()));
    if (!(left < view.left() || top < view.top() || right > view.right() ||
          bottom > view.bottom()) ||
        !std::isfinite(right - left) || !std::isfinite(bottom - top)) {
        return;
    }
    // The new edges rounded outwards to a ten-thousandth of the view (ignoring overshoots
    // of a millionth, such as the envelope's padding), so that the written numbers stay
    // short and the width and height scale by exactly what the viewBox says.
    const int decimals = std::clamp(
        static_cast<int>(std::ceil(-std::log10(std::max(right - left, bottom - top) * 1e-4))), 0,
        12);
    const double unit = std::pow(10.0, -decimals);
    const double n0 = std::floor(left / unit + 0.01), m0 = std::floor(top / unit + 0.01);
    const double n1 = std::ceil(right / unit - 0.01), m1 = std::ceil(bottom / unit - 0.01);
    const double x0 = n0 * unit, y0 = m0 * unit, x1 = n1 * unit, y1 = m1 * unit;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        return;
    }
    const std::string box = formatNumber(x0, decimals) + " " + formatNumber(y0, decimals) + " " +
                            formatNumber((n1 - n0) * unit, decimals) + " " +
                            formatNumber((m1 - m0) * unit, decimals);
    // Each absolute size grows with the view in its own unit; a percentage stays. A view
    // too small for its growth to be a finite factor (a few denormals wide) stays as it is.
    const double fx = (x1 - x0) / view.width();
    const double fy = (y1 - y0) / view.height();
    if (!(fx >= 1) || !(fy >= 1) || !std::isfinite(fx) || !std::isfinite(fy) || !(n1 > n0) ||
        !(m1 > m0)) {
        return;
    }
    std::string scaled;
    if (width && scaleLength(width.value(), fx, scaled)) {
        width.set_value(scaled.c_str());
    }
    if (height && scaleLength(height.value(), fy, scaled)) {
        height.set_value(scaled.c_str());
    }
    if (!viewBox) {
        viewBox = height ? root.insert_attribute_after("viewBox", height)
                         : root.append_attribute("viewBox");
    }
    viewBox.set_value(box.c_str());
}

void SvgArtwork::warn(const std::string& kind, const std::string& message) {
    warnings_.push_back(Warning{kind, message});
}

int SvgArtwork::lineOf(pugi::xml_node node) const {
    const std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0) {
        return 0;
    }
    return static_cast<int>(
        std::upper_bound(lineStarts_.begin(), lineStarts_.end(), static_cast<std::size_t>(offset)) -
        lineStarts_.begin());
}

std::string SvgArtwork::where(pugi::xml_node node) const {
    std::string s = path_;
    const int line = lineOf(node);
    if (line > 0) {
        s += ":" + std::to_string(line);
    }
    s += ": <" + std::string(node.name());
    if (const pugi::xml_attribute id = node.attribute("id")) {
        s += " id=\"" + std::string(id.value()) + "\"";
    }
    return s + ">";
}

void SvgArtwork::failAt(pugi::xml_node node, const std::string& what) const {
    throw WarpError(where(node) + ": " + what);
}

void SvgArtwork::save(const AtomicFile& file) const {
    writeSvgDocument(doc_, file.tempPath(), wantsGzip(file.target()), file.target());
}

}  // namespace warp
