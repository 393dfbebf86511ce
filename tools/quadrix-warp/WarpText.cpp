// SPDX-License-Identifier: MIT
#include "WarpText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "WarpGeometry.h"
#include "WarpStyle.h"

#include <2geom/path-sink.h>
#include <2geom/transforms.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

namespace warp {
namespace {

constexpr double kDefaultFontSize = 16;  // CSS medium, the initial font-size
constexpr double kSizeStep = 1.2;        // larger / smaller
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
// Deeper tspan nesting than this is refused rather than walked: no editor writes it, and a
// hostile file could nest thousands of levels to exhaust the stack.
constexpr int kMaxNesting = 64;

const char* const kSvgNamespace = "http://www.w3.org/2000/svg";

// ---------------------------------------------------------------------------------------
// The font stack: fontconfig's configuration, the FreeType library, the faces opened and
// the fallback lists looked up, kept for the life of the process (a file may hold thousands
// of text elements in a handful of styles) and released at exit.

/// One opened font file, with its HarfBuzz font and the outlines drawn from it so far.
struct Face {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    double upem = 0;  // font units per em
    // Outlines in font units (y up), keyed by glyph id * 2 + synthetic emboldening.
    std::unordered_map<std::uint64_t, Geom::PathVector> glyphs;
};

/// One font of a fallback list: the face, and what fontconfig asks the renderer to
/// synthesize for it (an oblique slant, emboldening) when the family lacks the style.
struct Candidate {
    FcPattern* font = nullptr;  // owned by the list's FcFontSet
    FcCharSet* charset = nullptr;
    bool prepared = false;
    Face* face = nullptr;
    Geom::Affine synth;  // in font units, y up
    bool embolden = false;
};

/// The fonts for one font request, best first (fontconfig's sorted fallback list).
struct FontList {
    FcPattern* pattern = nullptr;
    FcFontSet* set = nullptr;
    std::vector<Candidate> fonts;
};

class FontStack {
public:
    FontStack() = default;
    FontStack(const FontStack&) = delete;
    FontStack& operator=(const FontStack&) = delete;

    ~FontStack() {
        for (auto& f : faces_) {
            hb_font_destroy(f.second->hb);
            FT_Done_Face(f.second->ft);
        }
        for (auto& l : lists_) {
            if (l.second->set != nullptr) {
                FcFontSetDestroy(l.second->set);
            }
            if (l.second->pattern != nullptr) {
                FcPatternDestroy(l.second->pattern);
            }
        }
        if (ft_ != nullptr) {
            FT_Done_FreeType(ft_);
        }
        if (config_ != nullptr) {
            FcConfigDestroy(config_);
        }
    }

    /// The fallback list for a request; nullptr when fontconfig or FreeType cannot start.
    /// A list may be empty (no outline font installed).
    FontList* lookup(const std::vector<std::string>& families, double weight, int slant,
                     double width) {
        if (!start()) {
            return nullptr;
        }
        std::string key;
        for (const std::string& f : families) {
            key += f;
            key += '\n';
        }
        key += std::to_string(weight) + ' ' + std::to_string(slant) + ' ' + std::to_string(width);
        auto found = lists_.find(key);
        if (found != lists_.end()) {
            return found->second.get();
        }
        auto list = std::make_unique<FontList>();
        FcPattern* pat = FcPatternCreate();
        for (const std::string& f : families) {
            FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
        }
        FcPatternAddDouble(pat, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
        FcPatternAddInteger(pat, FC_SLANT, slant);
        FcPatternAddDouble(pat, FC_WIDTH, width);
        FcConfigSubstitute(config_, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultMatch;
        list->pattern = pat;
        list->set = FcFontSort(config_, pat, FcTrue, nullptr, &result);
        if (list->set != nullptr) {
            for (int i = 0; i < list->set->nfont; ++i) {
                FcPattern* font = list->set->fonts[i];
                FcBool outline = FcFalse;
                FcChar8* file = nullptr;
                Candidate c;
                c.font = font;
                // Bitmap-only fonts (colour emoji strikes among them) have no outlines.
                if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
                    FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
                    FcPatternGetCharSet(font, FC_CHARSET, 0, &c.charset) != FcResultMatch) {
                    continue;
                }
                list->fonts.push_back(c);
            }
        }
        FontList* out = list.get();
        lists_.emplace(std::move(key), std::move(list));
        return out;
    }

    /// The face of a candidate, opened on first use with what fontconfig synthesizes for it;
    /// nullptr when the file cannot be opened as a scalable font.
    Face* face(FontList& list, Candidate& c) {
        if (c.prepared) {
            return c.face;
        }
        c.prepared = true;
        FcPattern* ready = FcFontRenderPrepare(config_, list.pattern, c.font);
        if (ready == nullptr) {
            return nullptr;
        }
        FcChar8* file = nullptr;
        int index = 0;
        FcMatrix* m = nullptr;
        FcBool embolden = FcFalse;
        FcPatternGetString(ready, FC_FILE, 0, &file);
        FcPatternGetInteger(ready, FC_INDEX, 0, &index);
        if (FcPatternGetMatrix(ready, FC_MATRIX, 0, &m) == FcResultMatch && m != nullptr) {
            c.synth = Geom::Affine(m->xx, m->yx, m->xy, m->yy, 0, 0);
        }
        if (FcPatternGetBool(ready, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) {
            c.embolden = embolden != FcFalse;
        }
        if (file != nullptr) {
            c.face = open(reinterpret_cast<const char*>(file), index);
        }
        FcPatternDestroy(ready);
        return c.face;
    }

private:
    bool start() {
        if (!started_) {
            started_ = true;
            // A configuration of our own: the process's default one may be shared with
            // other users of fontconfig, and ours is destroyed at exit.
            config_ = FcInitLoadConfigAndFonts();
            if (config_ != nullptr && FT_Init_FreeType(&ft_) != 0) {
                ft_ = nullptr;
            }
        }
        return config_ != nullptr && ft_ != nullptr;
    }

    Face* open(const char* file, int index) {
        const std::string key = std::string(file) + '\n' + std::to_string(index);
        auto found = faces_.find(key);
        if (found != faces_.end()) {
            return found->second.get();
        }
        FT_Face ft = nullptr;
        if (FT_New_Face(ft_, file, index, &ft) != 0) {
            faces_.emplace(key, nullptr);
            return nullptr;
        }
        // One pixel per font unit: unhinted outlines and HarfBuzz's positions then come in
        // exact 26.6 font units, and variable fonts keep their instance (which unscaled
        // loading would drop).
        if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0 ||
            FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(ft->units_per_EM) * 64, 72, 72) != 0) {
            FT_Done_Face(ft);
            faces_.emplace(key, nullptr);
            return nullptr;
        }
        auto face = std::make_unique<Face>();
        face->ft = ft;
        face->upem = ft->units_per_EM;
        face->hb = hb_ft_font_create_referenced(ft);
        hb_ft_font_set_load_flags(face->hb, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        Face* out = face.get();
        faces_.emplace(key, std::move(face));
        return out;
    }

    bool started_ = false;
    FcConfig* config_ = nullptr;
    FT_Library ft_ = nullptr;
    std::map<std::string, std::unique_ptr<FontList>> lists_;
    std::map<std::string, std::unique_ptr<Face>> faces_;
};

std::mutex gStackMutex;

FontStack& fontStack() {
    static FontStack stack;
    return stack;
}

// ---------------------------------------------------------------------------------------
// Glyph outlines.

struct OutlineSink {
    Geom::PathBuilder builder;
    static Geom::Point at(const FT_Vector* v) { return Geom::Point(v->x / 64.0, v->y / 64.0); }
    static int moveTo(const FT_Vector* to, void* user) {
        auto* s = static_cast<OutlineSink*>(user);
        s->builder.closePath();
        s->builder.moveTo(at(to));
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user) {
        static_cast<OutlineSink*>(user)->builder.lineTo(at(to));
        return 0;
    }
    static int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<OutlineSink*>(user)->builder.quadTo(at(c), at(to));
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<OutlineSink*>(user)->builder.curveTo(at(c1), at(c2), at(to));
        return 0;
    }
};

/// The outline of glyph gid in font units, y up; false with reason when it has none that
/// stands for what a renderer paints.
bool glyphOutline(Face& face, unsigned gid, bool embolden, const Geom::PathVector*& out,
                  std::string& reason) {
    const std::uint64_t key = std::uint64_t{gid} * 2 + (embolden ? 1 : 0);
    auto found = face.glyphs.find(key);
    if (found != face.glyphs.end()) {
        out = &found->second;
        return true;
    }
    FT_Face ft = face.ft;
    if (FT_HAS_COLOR(ft)) {
        FT_UInt layerGlyph = 0;
        FT_UInt colorIndex = 0;
        FT_LayerIterator it{};
        if (FT_Get_Color_Glyph_Layer(ft, gid, &layerGlyph, &colorIndex, &it) != 0) {
            reason = "colour glyphs";
            return false;
        }
    }
    if (FT_Load_Glyph(ft, gid, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        reason = "a glyph without an outline";
        return false;
    }
    FT_Outline* outline = &ft->glyph->outline;
    if (embolden) {
        // As renderers embolden a face fontconfig marks for it: by a 24th of the em.
        const FT_Pos strength = static_cast<FT_Pos>(face.upem * 64 / 24);
        FT_Outline_EmboldenXY(outline, strength, strength);
    }
    OutlineSink sink;
    FT_Outline_Funcs funcs;
    funcs.move_to = &OutlineSink::moveTo;
    funcs.line_to = &OutlineSink::lineTo;
    funcs.conic_to = &OutlineSink::conicTo;
    funcs.cubic_to = &OutlineSink::cubicTo;
    funcs.shift = 0;
    funcs.delta = 0;
    if (FT_Outline_Decompose(outline, &funcs, &sink) != 0) {
        reason = "a glyph outline FreeType cannot read";
        return false;
    }
    sink.builder.closePath();
    Geom::PathVector paths;
    for (const Geom::Path& p : sink.builder.peek()) {
        if (!p.empty()) {
            paths.push_back(p);
        }
    }
    out = &face.glyphs.emplace(key, std::move(paths)).first->second;
    return true;
}

// ---------------------------------------------------------------------------------------
// Reading the text's attributes and properties.

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool endsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

/// A CSS length relative to a font size (em) or to base (a percentage); absolute units
/// through parseLength. Units that need a viewport or the font's x-height are refused.
bool parseFontRelative(const std::string& v, double em, double percentBase, double& out,
                       std::string& reason, const char* what) {
    double n = 0;
    if (endsWith(v, "rem")) {
        reason = std::string(what) + " in rem";
        return false;
    }
    if (endsWith(v, "em") && parseNumber(v.substr(0, v.size() - 2), n)) {
        out = n * em;
        return std::isfinite(out);
    }
    if (endsWith(v, "%") && parseNumber(v.substr(0, v.size() - 1), n)) {
        if (percentBase != percentBase) {
            reason = std::string(what) + " in percent (needs the viewport)";
            return false;
        }
        out = n / 100 * percentBase;
        return std::isfinite(out);
    }
    if (parseLength(v, out) && std::isfinite(out)) {
        return true;
    }
    reason = std::string(what) + " '" + v + "'";
    return false;
}

/// The font size given by a declared value, parent being the parent's font size.
bool resolveFontSize(const std::string& v, double parent, double& out, std::string& reason) {
    static const std::pair<const char*, double> kAbsolute[] = {
        {"xx-small", 9}, {"x-small", 10}, {"small", 13},   {"medium", 16},
        {"large", 18},   {"x-large", 24}, {"xx-large", 32}};
    for (const auto& k : kAbsolute) {
        if (v == k.first) {
            out = k.second;
            return true;
        }
    }
    if (v == "larger") {
        out = parent * kSizeStep;
    } else if (v == "smaller") {
        out = parent / kSizeStep;
    } else if (!parseFontRelative(v, parent, parent, out, reason, "font-size")) {
        return false;
    }
    if (!(out >= 0) || !std::isfinite(out)) {
        reason = "font-size '" + v + "'";
        return false;
    }
    return true;
}

/// A font weight given by a declared value, parent being the parent's weight (CSS's
/// table for bolder and lighter).
bool resolveFontWeight(const std::string& v, double parent, double& out, std::string& reason) {
    double n = 0;
    if (v == "normal") {
        out = 400;
    } else if (v == "bold") {
        out = 700;
    } else if (v == "bolder") {
        out = parent < 350 ? 400 : parent < 550 ? 700 : parent < 900 ? 900 : parent;
    } else if (v == "lighter") {
        out = parent < 100 ? parent : parent < 550 ? 100 : parent < 750 ? 400 : 700;
    } else if (parseNumber(v, n) && n >= 1 && n <= 1000) {
        out = n;
    } else {
        reason = "font-weight '" + v + "'";
        return false;
    }
    return true;
}

bool relativeFontSize(const std::string& v) {
    return v == "larger" || v == "smaller" || endsWith(v, "em") || endsWith(v, "%");
}

bool relativeFontWeight(const std::string& v) {
    return v == "bolder" || v == "lighter";
}

/**
 * The computed value at node of an inherited property whose relative values depend on the
 * parent's computed value (font-size in em, bolder): the declarations from node up to the
 * first absolute one, applied from the top down onto initial.
 */
template <class Resolve, class Relative>
bool computedUp(pugi::xml_node node, const char* name, double initial, Resolve resolve,
                Relative relative, double& out, std::string& reason) {
    std::vector<std::string> chain;
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
        std::string v = declaredProperty(n, name);
        if (v.empty() || v == "inherit") {
            continue;
        }
        const bool absolute = !relative(v);
        chain.push_back(std::move(v));
        if (absolute) {
            break;
        }
    }
    out = initial;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        double next = 0;
        if (!resolve(*it, out, next, reason)) {
            return false;
        }
        out = next;
    }
    return true;
}

/// The family names of a CSS font-family list, unquoted; generic names stay as fontconfig
/// knows them (serif, sans-serif, monospace, cursive, fantasy).
std::vector<std::string> familyList(const std::string& value) {
    std::vector<std::string> out;
    std::string name;
    char quote = 0;
    bool quoted = false;
    auto finish = [&]() {
        std::size_t b = 0;
        std::size_t e = name.size();
        while (b < e && isSpace(name[b])) {
            ++b;
        }
        while (e > b && isSpace(name[e - 1])) {
            --e;
        }
        std::string n = name.substr(b, e - b);
        if (!quoted) {
            // Unquoted names are identifiers separated by white space: one space each.
            std::string collapsed;
            for (char c : n) {
                if (!isSpace(c)) {
                    collapsed += c;
                } else if (collapsed.empty() || collapsed.back() != ' ') {
                    collapsed += ' ';
                }
            }
            n = collapsed;
            if (n == "system-ui" || n == "ui-sans-serif") {
                n = "sans-serif";
            } else if (n == "ui-serif") {
                n = "serif";
            } else if (n == "ui-monospace") {
                n = "monospace";
            }
        }
        if (!n.empty()) {
            out.push_back(n);
        }
        name.clear();
        quoted = false;
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else if (c == '\\' && i + 1 < value.size()) {
                name += value[++i];
            } else {
                name += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            quoted = true;
        } else if (c == ',') {
            finish();
        } else {
            name += c;
        }
    }
    finish();
    return out;
}

/// A list of lengths (x, y, dx, dy), white space or commas between them.
bool lengthList(const char* text, double em, std::vector<double>& out, std::string& reason,
                const char* what) {
    std::string token;
    for (const char* p = text;; ++p) {
        if (*p == '\0' || *p == ',' || isSpace(*p)) {
            if (!token.empty()) {
                double v = 0;
                if (!parseFontRelative(token, em, NAN, v, reason, what)) {
                    return false;
                }
                out.push_back(v);
                token.clear();
            }
            if (*p == '\0') {
                break;
            }
        } else {
            token += *p;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Layout.

enum class Anchor { start, middle, end };

/// What one element of the text (the <text> itself, a <tspan>, an <a>) contributes: its
/// resolved style and its position lists.
struct Span {
    pugi::xml_node node;
    int parent = -1;
    std::vector<double> x, y, dx, dy, rotate;
    std::size_t count = 0;  // addressable characters of this element placed so far
    FontList* fonts = nullptr;
    double size = kDefaultFontSize;
    double weight = 400;
    double letterSpacing = 0;
    double wordSpacing = 0;
    double baselineShift = 0;  // accumulated, in user units, y down
    Anchor anchor = Anchor::start;
    bool preserve = false;  // white space kept as it is
    bool kerning = true;
};

struct Char {
    char32_t cp = 0;
    int span = 0;
    bool keep = true;
    bool collapsible = true;
};

/// A character ready for shaping: its position adjustments resolved.
struct Placed {
    char32_t cp = 0;
    int span = 0;
    int font = 0;  // index into its span's fallback list
    bool newChunk = false;
    bool hasX = false, hasY = false;
    double x = 0, y = 0, dx = 0, dy = 0, rotate = 0;
};

/// A glyph placed in the text's user space.
struct GlyphPlacement {
    int span = 0;
    Face* face = nullptr;
    unsigned gid = 0;
    bool embolden = false;
    Geom::Affine m;
};

class Layout {
public:
    Layout(pugi::xml_node text, std::vector<TextRun>& out, std::string& reason)
        : text_(text)
        , out_(out)
        , reason_(reason) {}

    bool run() {
        if (!refusedStyle(text_, true) || !addSpan(text_, -1) || !collect(text_, 0, 0)) {
            return false;
        }
        collapseWhiteSpace();
        return place() && shapeAll();
    }

private:
    /// The local name of child if it is an SVG element, else "".
    std::string svgName(pugi::xml_node child) {
        const char* name = child.name();
        const char* colon = std::strchr(name, ':');
        const std::string prefix = colon != nullptr ? std::string(name, colon) : std::string();
        const std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
        // The binding in force: declared inside the text (a short walk), else as at the
        // text element, looked up once per prefix.
        for (pugi::xml_node n = child; n && n != text_; n = n.parent()) {
            const pugi::xml_attribute a = n.attribute(attr.c_str());
            if (a) {
                return std::strcmp(a.value(), kSvgNamespace) == 0 ? (colon ? colon + 1 : name) : "";
            }
        }
        auto known = prefixIsSvg_.find(prefix);
        if (known == prefixIsSvg_.end()) {
            const char* textName = text_.name();
            const char* textColon = std::strchr(textName, ':');
            const std::string textPrefix =
                textColon != nullptr ? std::string(textName, textColon) : std::string();
            bool svg = prefix == textPrefix;  // the text element is an SVG element
            if (!svg) {
                for (pugi::xml_node n = text_; n; n = n.parent()) {
                    const pugi::xml_attribute a = n.attribute(attr.c_str());
                    if (a) {
                        svg = std::strcmp(a.value(), kSvgNamespace) == 0;
                        break;
                    }
                }
            }
            known = prefixIsSvg_.emplace(prefix, svg).first;
        }
        return known->second ? std::string(colon ? colon + 1 : name) : std::string();
    }

    bool refuse(std::string why) {
        reason_ = std::move(why);
        return false;
    }

    /// Style the layout cannot honour: true when node's own declarations (and, for the text
    /// element, the inherited ones) are all supported.
    bool refusedStyle(pugi::xml_node node, bool isText) {
        auto inherited = [&](const char* name) {
            return isText ? inheritedProperty(node, name) : declaredProperty(node, name);
        };
        const std::string mode = inherited("writing-mode");
        if (!mode.empty() && mode != "lr" && mode != "lr-tb" && mode != "horizontal-tb") {
            return refuse(mode.compare(0, 2, "rl") == 0 ? "right-to-left writing-mode"
                                                        : "vertical text");
        }
        if (inherited("direction") == "rtl") {
            return refuse("right-to-left direction");
        }
        const std::string variant = inherited("font-variant");
        if (!variant.empty() && variant != "normal") {
            return refuse("font-variant " + variant);
        }
        const std::string features = inherited("font-feature-settings");
        if (!features.empty() && features != "normal") {
            return refuse("font-feature-settings");
        }
        if (!inherited("font").empty()) {
            return refuse("the font shorthand");
        }
        const std::string adjust = inherited("font-size-adjust");
        if (!adjust.empty() && adjust != "none") {
            return refuse("font-size-adjust");
        }
        const std::string spacing = inherited("letter-spacing") + inherited("word-spacing");
        if (spacing.find('%') != std::string::npos) {
            return refuse("spacing in percent");
        }
        for (const char* name : {"dominant-baseline", "alignment-baseline"}) {
            const std::string v = isText ? inheritedProperty(node, name) : inherited(name);
            if (!v.empty() && v != "auto" && v != "baseline" && v != "alphabetic") {
                return refuse(std::string(name) + " " + v);
            }
        }
        const std::string decoration = declaredProperty(node, "text-decoration");
        if (!decoration.empty() && decoration != "none") {
            return refuse("text-decoration");
        }
        for (const char* name : {"shape-inside", "inline-size"}) {
            const std::string v = declaredProperty(node, name);
            if (!v.empty() && v != "none" && v != "auto" && v != "0") {
                return refuse(std::string("wrapped text (") + name + ")");
            }
        }
        if (node.attribute("textLength")) {
            return refuse("textLength");
        }
        return true;
    }

    bool addSpan(pugi::xml_node node, int parent) {
        Span s;
        s.node = node;
        s.parent = parent;
        const Span* up = parent >= 0 ? &spans_[parent] : nullptr;
        std::string v;
        // Font size and weight: relative values need the parent's, computed up the
        // document once for the text element and then element by element inside it.
        if (up == nullptr) {
            if (!computedUp(node, "font-size", kDefaultFontSize, resolveFontSize, relativeFontSize,
                            s.size, reason_) ||
                !computedUp(node, "font-weight", 400, resolveFontWeight, relativeFontWeight,
                            s.weight, reason_)) {
                return false;
            }
        } else {
            s.size = up->size;
            s.weight = up->weight;
            v = declaredProperty(node, "font-size");
            if (!v.empty() && v != "inherit" && !resolveFontSize(v, up->size, s.size, reason_)) {
                return false;
            }
            v = declaredProperty(node, "font-weight");
            if (!v.empty() && v != "inherit" &&
                !resolveFontWeight(v, up->weight, s.weight, reason_)) {
                return false;
            }
        }
        int slant = FC_SLANT_ROMAN;
        v = inheritedProperty(node, "font-style");
        if (v == "italic") {
            slant = FC_SLANT_ITALIC;
        } else if (v == "oblique" || v.compare(0, 8, "oblique ") == 0) {
            slant = FC_SLANT_OBLIQUE;
        } else if (!v.empty() && v != "normal") {
            return refuse("font-style '" + v + "'");
        }
        double width = 100;
        v = inheritedProperty(node, "font-stretch");
        static const std::pair<const char*, double> kStretch[] = {
            {"ultra-condensed", 50},  {"extra-condensed", 62.5}, {"condensed", 75},
            {"semi-condensed", 87.5}, {"normal", 100},           {"semi-expanded", 112.5},
            {"expanded", 125},        {"extra-expanded", 150},   {"ultra-expanded", 200}};
        bool known = v.empty();
        for (const auto& k : kStretch) {
            if (v == k.first) {
                width = k.second;
                known = true;
            }
        }
        double percent = 0;
        if (!known && endsWith(v, "%") && parseNumber(v.substr(0, v.size() - 1), percent) &&
            percent > 0) {
            width = percent;
            known = true;
        }
        if (!known) {
            return refuse("font-stretch '" + v + "'");
        }
        // The initial family is the renderer's choice; renderers on this platform use a
        // serif face.
        v = inheritedProperty(node, "font-family");
        std::vector<std::string> families = familyList(v.empty() ? "serif" : v);
        if (families.empty()) {
            families.push_back("serif");
        }
        s.fonts = fontStack().lookup(families, s.weight, slant, width);
        if (s.fonts == nullptr) {
            return refuse("no font configuration");
        }
        if (s.fonts->fonts.empty()) {
            return refuse("no font found for '" + v + "'");
        }
        for (auto field : {std::make_pair("letter-spacing", &s.letterSpacing),
                           std::make_pair("word-spacing", &s.wordSpacing)}) {
            v = inheritedProperty(node, field.first);
            if (!v.empty() && v != "normal" &&
                !parseFontRelative(v, s.size, NAN, *field.second, reason_, field.first)) {
                return false;
            }
        }
        v = inheritedProperty(node, "text-anchor");
        if (v == "middle") {
            s.anchor = Anchor::middle;
        } else if (v == "end") {
            s.anchor = Anchor::end;
        } else if (!v.empty() && v != "start") {
            return refuse("text-anchor '" + v + "'");
        }
        for (const char* name : {"font-kerning", "kerning"}) {
            v = inheritedProperty(node, name);
            if (v == "none" || v == "0") {
                s.kerning = false;
            } else if (!v.empty() && v != "auto" && v != "normal") {
                return refuse(std::string(name) + " '" + v + "'");
            }
        }
        // The shift moves this element's glyphs off its parent's baseline.
        s.baselineShift = up != nullptr ? up->baselineShift : 0;
        v = declaredProperty(node, "baseline-shift");
        if (!v.empty() && v != "baseline" && v != "0") {
            double shift = 0;
            if (v == "sub" || v == "super" ||
                !parseFontRelative(v, s.size, s.size, shift, reason_, "baseline-shift")) {
                return refuse("baseline-shift " + v);
            }
            s.baselineShift -= shift;
        }
        // White space: the nearest white-space property or xml:space attribute.
        s.preserve = up != nullptr ? up->preserve : false;
        for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
            const std::string ws = declaredProperty(n, "white-space");
            if (!ws.empty() && ws != "inherit") {
                s.preserve = ws == "pre" || ws == "pre-wrap" || ws == "break-spaces";
                break;
            }
            const pugi::xml_attribute space = n.attribute("xml:space");
            if (space) {
                s.preserve = std::strcmp(space.value(), "preserve") == 0;
                break;
            }
            if (up != nullptr) {
                break;  // inside the text: the parent span already holds the inherited mode
            }
        }
        struct List {
            const char* name;
            std::vector<double>* into;
        };
        const List lists[] = {{"x", &s.x}, {"y", &s.y}, {"dx", &s.dx}, {"dy", &s.dy}};
        for (const List& l : lists) {
            const pugi::xml_attribute a = node.attribute(l.name);
            if (a && !lengthList(a.value(), s.size, *l.into, reason_, l.name)) {
                return false;
            }
        }
        const pugi::xml_attribute rotate = node.attribute("rotate");
        SyntaxError error;
        if (rotate && !parseNumberList(rotate.value(), s.rotate, &error)) {
            return refuse("rotate '" + std::string(rotate.value()) + "'");
        }
        spans_.push_back(std::move(s));
        return true;
    }

    /// The characters of node's content in document order, each with the span it belongs to.
    bool collect(pugi::xml_node node, int span, int depth) {
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                // pugixml decodes UTF-8 into wchar_t, one code point each on this platform.
                static_assert(sizeof(wchar_t) == 4, "code points need 32-bit wchar_t");
                for (wchar_t c : pugi::as_wide(child.value())) {
                    Char ch;
                    ch.cp = static_cast<char32_t>(c);
                    ch.span = span;
                    ch.collapsible = !spans_[span].preserve;
                    chars_.push_back(ch);
                }
                continue;
            }
            if (child.type() != pugi::node_element) {
                continue;
            }
            const std::string name = svgName(child);
            if (name == "textPath" || name == "tref" || name == "altGlyph") {
                return refuse(name);
            }
            if (name != "tspan" && name != "a") {
                continue;  // title, desc, foreign elements: not rendered
            }
            if (declaredProperty(child, "display") == "none") {
                continue;
            }
            if (depth + 1 > kMaxNesting) {
                return refuse("tspans nested too deeply");
            }
            if (!refusedStyle(child, false) || !addSpan(child, span)) {
                return false;
            }
            if (!collect(child, static_cast<int>(spans_.size()) - 1, depth + 1)) {
                return false;
            }
        }
        return true;
    }

    /// xml:space="default" (white-space normal): newlines removed, tabs made spaces, runs of
    /// spaces made one across element boundaries, and none at the start or end of the text.
    /// Preserved white space keeps every character, newlines and tabs becoming spaces.
    void collapseWhiteSpace() {
        bool lastKeptSpace = true;  // at the start, as after a space
        for (Char& c : chars_) {
            if (c.cp == '\n' || c.cp == '\r') {
                if (c.collapsible) {
                    c.keep = false;
                    continue;
                }
                c.cp = ' ';
            } else if (c.cp == '\t') {
                c.cp = ' ';
            }
            if (c.cp == ' ' && c.collapsible && lastKeptSpace) {
                c.keep = false;
                continue;
            }
            lastKeptSpace = c.cp == ' ';
        }
        for (auto it = chars_.rbegin(); it != chars_.rend(); ++it) {
            if (!it->keep) {
                continue;
            }
            if (it->cp != ' ' || !it->collapsible) {
                break;
            }
            it->keep = false;
        }
    }

    /// Each kept character's position adjustments (the nearest element whose list reaches
    /// it), its font from its span's fallback list, and where chunks start.
    bool place() {
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        for (const Char& c : chars_) {
            if (!c.keep) {
                continue;
            }
            if (hb_script_get_horizontal_direction(hb_unicode_script(unicode, c.cp)) ==
                HB_DIRECTION_RTL) {
                return refuse("right-to-left script");
            }
            Placed p;
            p.cp = c.cp;
            p.span = c.span;
            bool haveDx = false, haveDy = false, haveRotate = false;
            for (int s = c.span; s >= 0; s = spans_[s].parent) {
                Span& sp = spans_[s];
                const std::size_t i = sp.count++;
                if (!p.hasX && i < sp.x.size()) {
                    p.hasX = true;
                    p.x = sp.x[i];
                }
                if (!p.hasY && i < sp.y.size()) {
                    p.hasY = true;
                    p.y = sp.y[i];
                }
                if (!haveDx && i < sp.dx.size()) {
                    haveDx = true;
                    p.dx = sp.dx[i];
                }
                if (!haveDy && i < sp.dy.size()) {
                    haveDy = true;
                    p.dy = sp.dy[i];
                }
                // The last rotation of a list goes on for the rest of the element.
                if (!haveRotate && !sp.rotate.empty()) {
                    haveRotate = true;
                    p.rotate = sp.rotate[std::min(i, sp.rotate.size() - 1)];
                }
            }
            p.newChunk = placed_.empty() || p.hasX || p.hasY;
            p.font = chooseFont(p);
            if (p.font < 0) {
                // Outlined, it would be the missing-glyph box; as text, a renderer with more
                // fonts can still draw it.
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(p.cp));
                return refuse(std::string("no installed font has ") + code);
            }
            placed_.push_back(p);
        }
        return true;
    }

    /// The first font of the span's list that has the character; marks, joiners and
    /// selectors stay with the font of the character before them.
    int chooseFont(const Placed& p) const {
        const FontList& list = *spans_[p.span].fonts;
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        const hb_unicode_general_category_t cat = hb_unicode_general_category(unicode, p.cp);
        const bool attaches = cat == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                              cat == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
                              cat == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
                              cat == HB_UNICODE_GENERAL_CATEGORY_FORMAT ||
                              (p.cp >= 0xFE00 && p.cp <= 0xFE0F) ||
                              (p.cp >= 0xE0100 && p.cp <= 0xE01EF);
        if (attaches && !placed_.empty() && placed_.back().span == p.span) {
            return placed_.back().font;
        }
        for (std::size_t i = 0; i < list.fonts.size(); ++i) {
            if (FcCharSetHasChar(list.fonts[i].charset, p.cp)) {
                return static_cast<int>(i);
            }
        }
        // White space and controls need no glyph; anything else is missing.
        const bool blank = cat == HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR ||
                           cat == HB_UNICODE_GENERAL_CATEGORY_CONTROL || p.cp == 0x20;
        return blank ? 0 : -1;
    }

    /// Shapes every run (characters of one chunk, span and font), places the glyphs, anchors
    /// each chunk and appends the outlines to the runs of their spans.
    bool shapeAll() {
        std::vector<std::uint32_t> codepoints;
        codepoints.reserve(placed_.size());
        for (const Placed& p : placed_) {
            codepoints.push_back(p.cp);
        }
        std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> buffer(hb_buffer_create(),
                                                                    &hb_buffer_destroy);
        Geom::Point pen(0, 0);
        std::vector<GlyphPlacement> chunk;
        double chunkStart = 0;
        Anchor anchor = Anchor::start;
        for (std::size_t start = 0; start < placed_.size();) {
            const Placed& first = placed_[start];
            if (first.newChunk) {
                if (!flushChunk(chunk, chunkStart, pen.x(), anchor)) {
                    return false;
                }
                pen = Geom::Point(first.hasX ? first.x : pen.x(), first.hasY ? first.y : pen.y());
                chunkStart = pen.x();
                anchor = spans_[first.span].anchor;
            }
            std::size_t end = start + 1;
            while (end < placed_.size() && !placed_[end].newChunk &&
                   placed_[end].span == first.span && placed_[end].font == first.font) {
                ++end;
            }
            if (!shapeRun(buffer.get(), codepoints, start, end, pen, chunk)) {
                return false;
            }
            start = end;
        }
        return flushChunk(chunk, chunkStart, pen.x(), anchor);
    }

    bool shapeRun(hb_buffer_t* buffer, const std::vector<std::uint32_t>& codepoints,
                  std::size_t start, std::size_t end, Geom::Point& pen,
                  std::vector<GlyphPlacement>& chunk) {
        const Span& span = spans_[placed_[start].span];
        FontList& list = *span.fonts;
        Candidate& font = list.fonts[placed_[start].font];
        Face* face = fontStack().face(list, font);
        if (face == nullptr) {
            return refuse("a font file FreeType cannot open");
        }
        hb_buffer_clear_contents(buffer);
        // The whole text as context, so that shaping at a run's ends sees its neighbours.
        hb_buffer_add_utf32(buffer, codepoints.data(), static_cast<int>(codepoints.size()),
                            static_cast<unsigned>(start), static_cast<int>(end - start));
        hb_buffer_guess_segment_properties(buffer);
        std::vector<hb_feature_t> features;
        auto feature = [&](const char* text) {
            hb_feature_t f;
            if (hb_feature_from_string(text, -1, &f)) {
                features.push_back(f);
            }
        };
        if (!span.kerning) {
            feature("kern=0");
        }
        if (span.letterSpacing != 0) {
            // Spaced-out letters are not joined into optional ligatures.
            feature("liga=0");
            feature("clig=0");
        }
        hb_shape(face->hb, buffer, features.data(), static_cast<unsigned>(features.size()));
        if (hb_buffer_get_direction(buffer) != HB_DIRECTION_LTR) {
            return refuse("right-to-left script");
        }
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        const double scale = span.size / (64 * face->upem);  // HarfBuzz units to user units
        const double size = span.size / face->upem;          // font units to user units
        double rotate = 0;
        for (unsigned i = 0; i < n; ++i) {
            const std::size_t cluster = info[i].cluster;
            const bool opens = i == 0 || info[i - 1].cluster != cluster;
            const bool closes = i + 1 == n || info[i + 1].cluster != cluster;
            unsigned next = i + 1;
            while (next < n && info[next].cluster == cluster) {
                ++next;
            }
            const std::size_t clusterEnd = next < n ? info[next].cluster : end;
            if (opens) {
                // A cluster (a ligature, a base with its marks) moves by the adjustments of
                // all its characters; its glyphs turn by the first one's rotation.
                for (std::size_t k = cluster; k < clusterEnd; ++k) {
                    pen += Geom::Point(placed_[k].dx, placed_[k].dy);
                }
                rotate = placed_[cluster].rotate;
            }
            const Geom::Point origin =
                pen +
                Geom::Point(pos[i].x_offset * scale, -pos[i].y_offset * scale + span.baselineShift);
            GlyphPlacement g;
            g.span = placed_[start].span;
            g.face = face;
            g.gid = info[i].codepoint;
            g.embolden = font.embolden;
            g.m = font.synth * Geom::Scale(size, -size) * Geom::Rotate(rotate * kRadiansPerDegree) *
                  Geom::Translate(origin);
            chunk.push_back(g);
            pen += Geom::Point(pos[i].x_advance * scale, -pos[i].y_advance * scale);
            if (closes) {
                pen += Geom::Point(span.letterSpacing, 0);
                for (std::size_t k = cluster; k < clusterEnd; ++k) {
                    const char32_t cp = placed_[k].cp;
                    if (cp == 0x20 || cp == 0xA0 || cp == 0x1361 || cp == 0x10100 ||
                        cp == 0x10101 || cp == 0x1039F || cp == 0x1091F) {
                        pen += Geom::Point(span.wordSpacing, 0);
                    }
                }
            }
        }
        return true;
    }

    /// Shifts a chunk for its text-anchor (by its advance from where it starts to where the
    /// pen ended) and appends its glyphs' outlines.
    bool flushChunk(std::vector<GlyphPlacement>& chunk, double start, double end, Anchor anchor) {
        const double advance = end - start;
        const double shift = anchor == Anchor::middle ? -advance / 2
                             : anchor == Anchor::end  ? -advance
                                                      : 0;
        const Geom::Translate move(shift, 0);
        for (const GlyphPlacement& g : chunk) {
            const Geom::PathVector* outline = nullptr;
            if (!glyphOutline(*g.face, g.gid, g.embolden, outline, reason_)) {
                return false;
            }
            if (outline->empty()) {
                continue;
            }
            const pugi::xml_node node = spans_[g.span].node;
            if (out_.empty() || out_.back().styled != node) {
                out_.push_back(TextRun{node, Geom::PathVector()});
            }
            const Geom::Affine m = g.m * move;
            for (const Geom::Path& p : *outline) {
                out_.back().outline.push_back(p * m);
            }
        }
        chunk.clear();
        return true;
    }

    pugi::xml_node text_;
    std::vector<TextRun>& out_;
    std::string& reason_;
    std::vector<Span> spans_;
    std::vector<Char> chars_;
    std::vector<Placed> placed_;
    std::map<std::string, bool> prefixIsSvg_;
};

}  // namespace

bool outlineText(pugi::xml_node text, std::vector<TextRun>& out, std::string& reason) {
    std::lock_guard<std::mutex> lock(gStackMutex);
    std::vector<TextRun> runs;
    std::string why;
    Layout layout(text, runs, why);
    if (!layout.run()) {
        reason = why.empty() ? "text that cannot be laid out" : why;
        return false;
    }
    out.insert(out.end(), std::make_move_iterator(runs.begin()),
               std::make_move_iterator(runs.end()));
    return true;
}

}  // namespace warp
