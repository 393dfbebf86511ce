// SPDX-License-Identifier: MIT
#include "WarpDocument.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "WarpError.h"
#include "deform/RBezierDeform.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "quadrix/RQuadrix.h"

namespace warp {
namespace {

const char* const kSvgNamespace = "http://www.w3.org/2000/svg";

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

// Elements that draw where they stand but are not bent: they keep their group's transform.
bool drawsUnbent(const std::string& local) {
    return oneOf(local, {"text", "use", "image", "foreignObject", "svg", "switch", "video",
                         "canvas", "iframe"});
}

const char* unbentReason(const std::string& local) {
    if (local == "text") {
        return "text is not bent (convert it to paths to bend it)";
    }
    if (local == "use") {
        return "a reused element is not bent (unlink the clone to bend it)";
    }
    if (local == "image") {
        return "a raster image is not bent";
    }
    return "its content is not bent";
}

std::vector<const char*> geometryAttributes(const std::string& kind) {
    if (kind == "rect") {
        return {"x", "y", "width", "height", "rx", "ry"};
    }
    if (kind == "circle") {
        return {"cx", "cy", "r"};
    }
    if (kind == "ellipse") {
        return {"cx", "cy", "rx", "ry"};
    }
    if (kind == "line") {
        return {"x1", "y1", "x2", "y2"};
    }
    if (kind == "polyline" || kind == "polygon") {
        return {"points"};
    }
    return {"d"};
}

// The namespace bound to prefix ("" for the default one) at node, or null when none is.
const char* lookupNamespace(pugi::xml_node node, const std::string& prefix) {
    const std::string attr = prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix;
    for (pugi::xml_node n = node; n; n = n.parent()) {
        if (n.type() == pugi::node_element) {
            const pugi::xml_attribute a = n.attribute(attr.c_str());
            if (a) {
                return a.value();
            }
        }
    }
    return nullptr;
}

// Whether node is an SVG element, its local name in local. An unprefixed element in a file
// that declares no namespace at all is taken as SVG, as hand-written files often omit it.
bool svgElement(pugi::xml_node node, std::string& local) {
    const std::string name = node.name();
    const std::size_t colon = name.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : name.substr(0, colon);
    local = colon == std::string::npos ? name : name.substr(colon + 1);
    const char* ns = lookupNamespace(node, prefix);
    if (ns == nullptr) {
        return prefix.empty();
    }
    return std::strcmp(ns, kSvgNamespace) == 0;
}

std::string squeeze(const char* s) {
    std::string out;
    for (; *s; ++s) {
        if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') {
            out += *s;
        }
    }
    return out;
}

bool refersToUrl(pugi::xml_node node) {
    for (const char* name : {"fill", "stroke", "clip-path", "mask", "filter", "style"}) {
        if (std::strstr(node.attribute(name).value(), "url(") != nullptr) {
            return true;
        }
    }
    return false;
}

bool nearlyRigid(const Geom::Affine& m) {
    // Orthonormal columns: no scaling, no shear.
    const double a = m[0], b = m[1], c = m[2], d = m[3];
    return std::fabs(a * a + b * b - 1) < 1e-9 && std::fabs(c * c + d * d - 1) < 1e-9 &&
           std::fabs(a * c + b * d) < 1e-9;
}

}  // namespace

SvgArtwork::SvgArtwork(const std::string& path)
    : path_(path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        throw WarpError(path + ": cannot read: " + std::strerror(errno));
    }
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text_.append(buf, n);
    }
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        throw WarpError(path + ": cannot read: input/output error");
    }
    lineStarts_.push_back(0);
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            lineStarts_.push_back(i + 1);
        }
    }

    // Everything is kept (comments, processing instructions, the doctype, white space) so
    // that what is not bent is written back as it was.
    const unsigned options = pugi::parse_full | pugi::parse_ws_pcdata;
    const pugi::xml_parse_result parsed =
        doc_.load_buffer(text_.data(), text_.size(), options, pugi::encoding_auto);
    if (!parsed) {
        const std::size_t offset = parsed.offset < 0 ? 0 : static_cast<std::size_t>(parsed.offset);
        const std::size_t line =
            std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - lineStarts_.begin();
        const std::size_t column = offset - lineStarts_[line - 1] + 1;
        throw WarpError(path + ":" + std::to_string(line) + ":" + std::to_string(column) +
                        ": not well-formed XML: " + parsed.description());
    }
    const pugi::xml_node root = doc_.document_element();
    std::string local;
    if (!root) {
        throw WarpError(path + ": not an SVG document: it has no root element");
    }
    if (!svgElement(root, local) || local != "svg") {
        throw WarpError(path + ": not an SVG document: the root element is <" +
                        std::string(root.name()) + ">, not <svg> in the SVG namespace");
    }
    std::vector<std::size_t> chain;
    walk(root, Geom::identity(), chain);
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

bool SvgArtwork::walk(pugi::xml_node parent, const Geom::Affine& toRoot,
                      std::vector<std::size_t>& chain) {
    bool holdsUnbent = false;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        std::string local;
        if (!svgElement(child, local)) {
            continue;  // another vocabulary (an editor's metadata): draws nothing
        }
        if (local == "g" || local == "a") {
            Group g;
            g.node = child;
            g.own = Geom::identity();
            const pugi::xml_attribute t = child.attribute("transform");
            if (t) {
                SyntaxError error;
                if (!parseTransform(t.value(), g.own, &error)) {
                    failAt(child, "malformed transform at offset " + std::to_string(error.offset) +
                                      ": " + error.what);
                }
                g.hasTransform = true;
            }
            const std::size_t index = groups_.size();
            groups_.push_back(g);
            chain.push_back(index);
            const bool inner = walk(child, g.own * toRoot, chain);
            chain.pop_back();
            groups_[index].holdsUnbent = inner;
            holdsUnbent = holdsUnbent || inner;
        } else if (isShape(local)) {
            holdsUnbent = addShape(child, local, toRoot, chain) || holdsUnbent;
        } else if (drawsUnbent(local)) {
            warnings_.push_back(where(child) + ": left as it is: " + unbentReason(local));
            holdsUnbent = true;
        }
    }
    return holdsUnbent;
}

bool SvgArtwork::addShape(pugi::xml_node node, const std::string& kind,
                          const Geom::Affine& parentToRoot, const std::vector<std::size_t>& chain) {
    Geom::Affine own = Geom::identity();
    if (const pugi::xml_attribute t = node.attribute("transform")) {
        SyntaxError error;
        if (!parseTransform(t.value(), own, &error)) {
            failAt(node, "malformed transform at offset " + std::to_string(error.offset) + ": " +
                             error.what);
        }
    }
    bool unplaceable = false;
    std::string badAttribute;
    auto length = [&](const char* name, double fallback) {
        const pugi::xml_attribute a = node.attribute(name);
        double v = fallback;
        if (a && !parseLength(a.value(), v)) {
            unplaceable = true;
            badAttribute = std::string(name) + "=\"" + a.value() + "\"";
        }
        return v;
    };
    // rx and ry: absent, "auto" or negative take the other one's value, else 0.
    auto radius = [&](const char* name, bool& given) {
        const pugi::xml_attribute a = node.attribute(name);
        given = false;
        if (!a || squeeze(a.value()) == "auto") {
            return 0.0;
        }
        double v = 0;
        if (!parseLength(a.value(), v)) {
            unplaceable = true;
            badAttribute = std::string(name) + "=\"" + a.value() + "\"";
            return 0.0;
        }
        given = v >= 0;
        return given ? v : 0.0;
    };

    Geom::PathVector outline;
    if (kind == "path") {
        SyntaxError error;
        if (!parsePathData(node.attribute("d").value(), outline, &error)) {
            failAt(node, "malformed path data at offset " + std::to_string(error.offset) + ": " +
                             error.what);
        }
    } else if (kind == "rect") {
        const double x = length("x", 0), y = length("y", 0);
        const double w = length("width", 0), h = length("height", 0);
        bool hasRx = false, hasRy = false;
        double rx = radius("rx", hasRx), ry = radius("ry", hasRy);
        if (hasRx && !hasRy) {
            ry = rx;
        } else if (hasRy && !hasRx) {
            rx = ry;
        }
        rx = std::min(rx, w / 2);
        ry = std::min(ry, h / 2);
        if (!unplaceable && w > 0 && h > 0) {
            outline = rectPath(x, y, w, h, rx, ry);
        }
    } else if (kind == "circle") {
        const double cx = length("cx", 0), cy = length("cy", 0), r = length("r", 0);
        if (!unplaceable && r > 0) {
            outline = ellipsePath(cx, cy, r, r);
        }
    } else if (kind == "ellipse") {
        const double cx = length("cx", 0), cy = length("cy", 0);
        bool hasRx = false, hasRy = false;
        double rx = radius("rx", hasRx), ry = radius("ry", hasRy);
        if (hasRx && !hasRy) {
            ry = rx;
        } else if (hasRy && !hasRx) {
            rx = ry;
        }
        if (!unplaceable && rx > 0 && ry > 0) {
            outline = ellipsePath(cx, cy, rx, ry);
        }
    } else if (kind == "line") {
        const double x1 = length("x1", 0), y1 = length("y1", 0);
        const double x2 = length("x2", 0), y2 = length("y2", 0);
        if (!unplaceable) {
            outline = polylinePath({x1, y1, x2, y2}, false);
        }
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
    if (unplaceable) {
        warnings_.push_back(where(node) + ": left as it is: " + badAttribute +
                            " is not an absolute length");
        return true;
    }
    if (outline.empty()) {
        return false;  // draws nothing (no data, or a zero size): nothing to bend
    }
    const Geom::Affine toRoot = own * parentToRoot;
    const double det = toRoot.det();
    if (!std::isfinite(det) || det == 0 || !std::isfinite(toRoot[4]) || !std::isfinite(toRoot[5])) {
        warnings_.push_back(where(node) + ": left as it is: its transforms squash it flat");
        return true;
    }

    Shape s;
    s.node = node;
    s.kind = kind;
    s.line = lineOf(node);
    s.outline = outline;
    s.toRoot = toRoot;
    const std::string style = squeeze(node.attribute("style").value());
    s.filled = kind != "line" && kind != "polyline" &&
               squeeze(node.attribute("fill").value()) != "none" &&
               style.find("fill:none") == std::string::npos;
    s.evenOdd = squeeze(node.attribute("fill-rule").value()) == "evenodd" ||
                style.find("fill-rule:evenodd") != std::string::npos;
    shapes_.push_back(s);
    chains_.push_back(chain);
    return false;
}

Geom::OptRect SvgArtwork::bounds() const {
    Geom::OptRect box;
    for (const Shape& s : shapes_) {
        box.unionWith((s.outline * s.toRoot).boundsExact());
    }
    return box;
}

Box SvgArtwork::envelopeBox() const {
    const Geom::OptRect bounds = this->bounds();
    Box box;
    if (!bounds) {
        box.w = box.h = 1;
        return box;
    }
    box.x = bounds->left();
    box.y = bounds->top();
    box.w = bounds->width();
    box.h = bounds->height();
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

void SvgArtwork::bend(RQuadrix& q, double tol) {
    int missed = 0;
    int rescaled = 0;
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        Shape& s = shapes_[i];
        // The groups that keep their transforms form the top of the chain: holding something
        // unbent passes up to every enclosing group.
        s.kept = Geom::identity();
        for (std::size_t g : chains_[i]) {
            if (groups_[g].holdsUnbent) {
                s.kept = groups_[g].own * s.kept;
            }
        }
        s.rootSource = toCubicSubpaths(s.outline, s.toRoot, tol / 4);
        s.rootBent.clear();
        for (const Subpath& sub : s.rootSource) {
            Subpath bent;
            bent.closed = sub.closed;
            if (sub.segments.empty()) {
                RBoxPoint p(sub.start[Geom::X], sub.start[Geom::Y]);
                q.xform(p);
                bent.start = Geom::Point(p.xval(), p.yval());
                s.rootBent.push_back(bent);
                continue;
            }
            RBezierCurve in;
            for (const Cubic& c : sub.segments) {
                in.getSegments().add(RBezier(RCoord<double>(c.p[0][Geom::X], c.p[0][Geom::Y]),
                                             RCoord<double>(c.p[1][Geom::X], c.p[1][Geom::Y]),
                                             RCoord<double>(c.p[2][Geom::X], c.p[2][Geom::Y]),
                                             RCoord<double>(c.p[3][Geom::X], c.p[3][Geom::Y])));
            }
            RBezierCurve out;
            if (deformBezierCurve(q, in, tol * 0.75, out) == 1) {
                ++missed;
            }
            RList<RBezier>& segs = out.getSegments();
            if (segs.first()) {
                do {
                    const RBezier& b = segs.curElement();
                    Cubic c;
                    for (int k = 0; k < 4; ++k) {
                        c.p[k] = Geom::Point(b[k].xval(), b[k].yval());
                    }
                    bent.segments.push_back(c);
                } while (segs.next());
            }
            bent.start = bent.segments.empty() ? sub.start : bent.segments.front().p[0];
            s.rootBent.push_back(bent);
        }

        std::vector<Subpath> written = s.rootBent;
        const Geom::Affine back = s.kept.inverse();
        transformSubpaths(written, back);
        const std::string d = formatPathData(written, tol / std::max(1.0, maxStretch(s.kept)));

        const Geom::Affine baked = s.toRoot * back;
        if (!nearlyRigid(baked)) {
            ++rescaled;
        }
        if (!baked.isIdentity(1e-12) && refersToUrl(s.node)) {
            warnings_.push_back(where(s.node) +
                                ": refers to a paint server, clip, mask or filter that keeps "
                                "the coordinates of its removed transform");
        }

        // Rewrite: d where the first geometry attribute stood, the others and the baked
        // transform removed, the element renamed (its prefix kept).
        const std::vector<const char*> geometry = geometryAttributes(s.kind);
        pugi::xml_attribute dAttr = s.node.attribute("d");
        if (s.kind != "path") {
            pugi::xml_attribute first;
            for (pugi::xml_attribute a = s.node.first_attribute(); a; a = a.next_attribute()) {
                if (std::find_if(geometry.begin(), geometry.end(), [&](const char* n) {
                        return std::strcmp(n, a.name()) == 0;
                    }) != geometry.end()) {
                    first = a;
                    break;
                }
            }
            dAttr =
                first ? s.node.insert_attribute_before("d", first) : s.node.append_attribute("d");
            for (const char* name : geometry) {
                s.node.remove_attribute(name);
            }
        }
        dAttr.set_value(d.c_str());
        s.node.remove_attribute("transform");
        const std::string name = s.node.name();
        const std::size_t colon = name.find(':');
        s.node.set_name(colon == std::string::npos ? "path"
                                                   : (name.substr(0, colon + 1) + "path").c_str());
    }
    for (Group& g : groups_) {
        if (g.hasTransform && !g.holdsUnbent) {
            if (refersToUrl(g.node) && !g.own.isIdentity(1e-12)) {
                warnings_.push_back(where(g.node) +
                                    ": refers to a paint server, clip, mask or filter that keeps "
                                    "the coordinates of its removed transform");
            }
            g.node.remove_attribute("transform");
        }
    }
    if (rescaled > 0) {
        warnings_.push_back(path_ + ": transforms that scale or shear were baked into " +
                            std::to_string(rescaled) +
                            " bent shape(s); their stroke widths are not rescaled");
    }
    if (missed > 0) {
        warnings_.push_back(path_ + ": " + std::to_string(missed) +
                            " subpath(s) reached the subdivision limit and may miss the "
                            "tolerance");
    }
}

void SvgArtwork::save(const AtomicFile& file) const {
    std::ofstream out(file.tempPath(), std::ios::binary);
    // Raw: the document's own white space is all there is. The parser keeps none between
    // the top-level nodes (declaration, comments, doctype, root), so each gets a line.
    for (pugi::xml_node n = doc_.first_child(); n; n = n.next_sibling()) {
        n.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
        out << '\n';
    }
    out.close();
    if (!out) {
        throw WarpError(file.target() + ": cannot write the output");
    }
}

}  // namespace warp
