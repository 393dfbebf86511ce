// SPDX-License-Identifier: MIT
#include "WarpDocument.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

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

const char* const kClipped =
    ": its clip path or mask is not bent and may hide parts of the bent artwork";

// Whether node clips or masks what it draws (clip-path or mask, as an attribute or in its
// style attribute).
bool clipsOrMasks(pugi::xml_node node) {
    for (const char* name : {"clip-path", "mask"}) {
        if (std::strstr(node.attribute(name).value(), "url(") != nullptr) {
            return true;
        }
    }
    const std::string style = squeeze(node.attribute("style").value());
    for (const char* property : {"clip-path:url(", "mask:url("}) {
        const std::size_t at = style.find(property);
        if (at != std::string::npos && (at == 0 || style[at - 1] == ';')) {
            return true;
        }
    }
    return false;
}

// Whether every subpath lies on one straight line, so that its fill covers no area.
bool coversNoArea(const std::vector<Subpath>& subpaths) {
    for (const Subpath& sub : subpaths) {
        std::vector<Geom::Point> points{sub.start};
        for (const Cubic& c : sub.segments) {
            points.insert(points.end(), c.p, c.p + 4);
        }
        Geom::Point far = sub.start;
        for (const Geom::Point& p : points) {
            if (Geom::distance(p, sub.start) > Geom::distance(far, sub.start)) {
                far = p;
            }
        }
        const Geom::Point d = far - sub.start;
        const double length = Geom::L2(d);
        for (const Geom::Point& p : points) {
            if (std::fabs(Geom::cross(d, p - sub.start)) > 1e-9 * length * length) {
                return false;
            }
        }
    }
    return true;
}

bool nearlyRigid(const Geom::Affine& m) {
    // Orthonormal columns: no scaling, no shear.
    const double a = m[0], b = m[1], c = m[2], d = m[3];
    return std::fabs(a * a + b * b - 1) < 1e-9 && std::fabs(c * c + d * d - 1) < 1e-9 &&
           std::fabs(a * c + b * d) < 1e-9;
}

// An entity's value as the text it stands for: the predefined entities and character
// references in it are replaced (a reference to another declared entity stays as written).
std::string decodeReferences(const std::string& value) {
    static const std::pair<const char*, const char*> named[] = {
        {"amp;", "&"}, {"lt;", "<"}, {"gt;", ">"}, {"quot;", "\""}, {"apos;", "'"}};
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            out += value[i];
            continue;
        }
        bool done = false;
        for (const auto& n : named) {
            if (value.compare(i + 1, std::strlen(n.first), n.first) == 0) {
                out += n.second;
                i += std::strlen(n.first);
                done = true;
                break;
            }
        }
        const std::size_t semi = value.find(';', i);
        if (!done && i + 2 < value.size() && value[i + 1] == '#' && semi != std::string::npos) {
            const bool hex = value[i + 2] == 'x';
            const std::string digits = value.substr(i + (hex ? 3 : 2), semi - i - (hex ? 3 : 2));
            char* end = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            if (!digits.empty() && *end == '\0' && code > 0 && code <= 0x10FFFF) {
                // UTF-8, as the document is written.
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else if (code < 0x10000) {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xF0 | (code >> 18));
                    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                i = semi;
                done = true;
            }
        }
        if (!done) {
            out += '&';
        }
    }
    return out;
}

// The general entities that a doctype's internal subset declares with a literal value
// (<!ENTITY name "value">); parameter and external entities are left out.
std::vector<std::pair<std::string, std::string>> declaredEntities(const std::string& doctype) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string key = "<!ENTITY";
    for (std::size_t at = doctype.find(key); at != std::string::npos;
         at = doctype.find(key, at + 1)) {
        std::size_t p = at + key.size();
        auto skipSpace = [&] {
            while (p < doctype.size() && std::isspace(static_cast<unsigned char>(doctype[p]))) {
                ++p;
            }
        };
        skipSpace();
        if (p < doctype.size() && doctype[p] == '%') {
            continue;
        }
        const std::size_t nameAt = p;
        while (p < doctype.size() && !std::isspace(static_cast<unsigned char>(doctype[p])) &&
               doctype[p] != '"' && doctype[p] != '\'' && doctype[p] != '>') {
            ++p;
        }
        const std::string name = doctype.substr(nameAt, p - nameAt);
        skipSpace();
        if (name.empty() || p >= doctype.size() || (doctype[p] != '"' && doctype[p] != '\'')) {
            continue;
        }
        const std::size_t close = doctype.find(doctype[p], p + 1);
        if (close == std::string::npos) {
            break;
        }
        out.emplace_back(name, decodeReferences(doctype.substr(p + 1, close - p - 1)));
        at = close;
    }
    return out;
}

std::string expandEntities(const std::string& text,
                           const std::vector<std::pair<std::string, std::string>>& entities) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t amp = text.find('&'); amp != std::string::npos;
         amp = text.find('&', amp + 1)) {
        for (const auto& e : entities) {
            if (text.compare(amp + 1, e.first.size(), e.first) == 0 &&
                amp + 1 + e.first.size() < text.size() && text[amp + 1 + e.first.size()] == ';') {
                out.append(text, from, amp - from);
                out += e.second;
                from = amp + e.first.size() + 2;
                break;
            }
        }
    }
    out.append(text, from, std::string::npos);
    return out;
}

// The parser keeps references to entities that the document declares itself (editors such
// as Illustrator write xmlns="&ns_svg;") as they stand; they are replaced in attribute
// values and text, so that the namespaces are seen and the written file needs no doctype.
void expandDeclaredEntities(pugi::xml_node node,
                            const std::vector<std::pair<std::string, std::string>>& entities) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
                if (std::strchr(a.value(), '&') != nullptr) {
                    a.set_value(expandEntities(a.value(), entities).c_str());
                }
            }
            expandDeclaredEntities(child, entities);
        } else if (child.type() == pugi::node_pcdata && std::strchr(child.value(), '&')) {
            child.set_value(expandEntities(child.value(), entities).c_str());
        }
    }
}

// The text of every style sheet (<style> elements) in the document.
void collectStyleSheets(pugi::xml_node node, std::string& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        std::string local;
        if (!svgElement(child, local)) {
            continue;
        }
        if (local == "style") {
            for (pugi::xml_node t = child.first_child(); t; t = t.next_sibling()) {
                if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) {
                    out += t.value();
                    out += '\n';
                }
            }
        } else {
            collectStyleSheets(child, out);
        }
    }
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
    for (pugi::xml_node n = doc_.first_child(); n; n = n.next_sibling()) {
        // The document is written in UTF-8 whatever it was read in (Latin-1, UTF-16).
        pugi::xml_attribute encoding = n.attribute("encoding");
        if (n.type() == pugi::node_declaration && encoding) {
            encoding.set_value("UTF-8");
        }
        if (n.type() == pugi::node_doctype) {
            const auto entities = declaredEntities(n.value());
            if (!entities.empty()) {
                expandDeclaredEntities(doc_, entities);
            }
        }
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
    // One radius; absent, "auto" or negative counts as not given (0).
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
    if (kind == "path") {
        SyntaxError error;
        if (!parsePathData(node.attribute("d").value(), outline, &error)) {
            failAt(node, "malformed path data at offset " + std::to_string(error.offset) + ": " +
                             error.what);
        }
    } else if (kind == "rect") {
        const double x = length("x", 0), y = length("y", 0);
        const double w = length("width", 0), h = length("height", 0);
        double rx = 0, ry = 0;
        radii(rx, ry);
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
        double rx = 0, ry = 0;
        radii(rx, ry);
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
    std::vector<std::string> renamed;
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
        if (clipsOrMasks(s.node)) {
            warnings_.push_back(where(s.node) + kClipped);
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
        if (s.kind == "line" || coversNoArea(s.rootSource)) {
            // A line is never filled, and the fill of a straight path or polyline covers
            // nothing; bent, either would gain a fill its author never saw. It stays unfilled,
            // also against a fill in its style attribute, which outranks the fill attribute.
            pugi::xml_attribute fill = s.node.attribute("fill");
            (fill ? fill : s.node.append_attribute("fill")).set_value("none");
            pugi::xml_attribute style = s.node.attribute("style");
            if (style && std::strstr(style.value(), "fill") != nullptr) {
                std::string value = style.value();
                while (!value.empty() && (value.back() == ';' ||
                                          std::isspace(static_cast<unsigned char>(value.back())))) {
                    value.pop_back();
                }
                style.set_value((value + ";fill:none").c_str());
            }
        }
        if (s.kind != "path") {
            renamed.push_back(s.kind);
        }
        const std::string name = s.node.name();
        const std::size_t colon = name.find(':');
        s.node.set_name(colon == std::string::npos ? "path"
                                                   : (name.substr(0, colon + 1) + "path").c_str());
    }
    // A clip path or mask stays where it was while what it clips moves.
    std::vector<bool> holdsBent(groups_.size(), false);
    for (const std::vector<std::size_t>& chain : chains_) {
        for (std::size_t g : chain) {
            holdsBent[g] = true;
        }
    }
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (holdsBent[g] && clipsOrMasks(groups_[g].node)) {
            warnings_.push_back(where(groups_[g].node) + kClipped);
        }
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
    std::string sheets;
    collectStyleSheets(doc_, sheets);
    if (!sheets.empty()) {
        std::sort(renamed.begin(), renamed.end());
        renamed.erase(std::unique(renamed.begin(), renamed.end()), renamed.end());
        for (const std::string& kind : renamed) {
            if (selectsType(sheets, kind) || selectsType(sheets, "path")) {
                warnings_.push_back(path_ + ": bent <" + kind +
                                    "> elements became <path>: the style sheet's rules for " +
                                    kind + " or path may now style them differently");
            }
        }
    }
    Geom::OptRect bent;
    for (const Shape& s : shapes_) {
        bent.unionWith(subpathBounds(s.rootBent));
    }
    if (bent) {
        fitView(*bent);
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

void SvgArtwork::fitView(const Geom::Rect& bent) {
    pugi::xml_node root = doc_.document_element();
    pugi::xml_attribute viewBox = root.attribute("viewBox");
    pugi::xml_attribute width = root.attribute("width");
    pugi::xml_attribute height = root.attribute("height");
    double vx = 0, vy = 0, vw = 0, vh = 0;
    if (viewBox) {
        std::vector<double> v;
        if (!parseNumberList(viewBox.value(), v, nullptr) || v.size() != 4 || !(v[2] > 0) ||
            !(v[3] > 0)) {
            return;
        }
        vx = v[0];
        vy = v[1];
        vw = v[2];
        vh = v[3];
    } else if (!width || !height || !parseLength(width.value(), vw) ||
               !parseLength(height.value(), vh) || !(vw > 0) || !(vh > 0)) {
        return;
    }
    const Geom::Rect view(vx, vy, vx + vw, vy + vh);
    const Geom::OptRect art = bounds();
    auto margin = [](double gap) { return std::isfinite(gap) && gap > 0 ? gap : 0.0; };
    const double left = std::min(view.left(), bent.left() - margin(art->left() - view.left()));
    const double top = std::min(view.top(), bent.top() - margin(art->top() - view.top()));
    const double right = std::max(view.right(), bent.right() + margin(view.right() - art->right()));
    const double bottom =
        std::max(view.bottom(), bent.bottom() + margin(view.bottom() - art->bottom()));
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
    const std::string box = formatNumber(x0, decimals) + " " + formatNumber(y0, decimals) + " " +
                            formatNumber((n1 - n0) * unit, decimals) + " " +
                            formatNumber((m1 - m0) * unit, decimals);
    std::string w, h;
    if (width && height && scaleLength(width.value(), (x1 - x0) / vw, w) &&
        scaleLength(height.value(), (y1 - y0) / vh, h)) {
        width.set_value(w.c_str());
        height.set_value(h.c_str());
    }
    if (!viewBox) {
        viewBox = height ? root.insert_attribute_after("viewBox", height)
                         : root.append_attribute("viewBox");
    }
    viewBox.set_value(box.c_str());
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
