// SPDX-License-Identifier: MIT
#include "WarpText.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "WarpGeometry.h"
#include "WarpToolSupport.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <hb.h>

namespace {

// Outlines are exact scalings of integer font units, so positions agree to rounding.
constexpr double kTol = 1e-9;

/// A document holding one <text> (the first in body), with its outlines.
struct Outlined {
    pugi::xml_document doc;
    std::vector<warp::TextRun> runs;
    std::string reason;
    bool ok = false;

    explicit Outlined(const std::string& body) {
        const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>";
        EXPECT_TRUE(doc.load_string(svg.c_str(), pugi::parse_default | pugi::parse_ws_pcdata))
            << body;
        pugi::xml_node text = doc.select_node("//text").node();
        EXPECT_TRUE(text) << body;
        ok = warp::outlineText(text, runs, reason);
    }

    Geom::PathVector all() const {
        Geom::PathVector pv;
        for (const warp::TextRun& r : runs) {
            pv.insert(pv.end(), r.outline.begin(), r.outline.end());
        }
        return pv;
    }
    Geom::Rect bounds() const {
        const Geom::OptRect b = all().boundsExact();
        EXPECT_TRUE(b);
        return b ? *b : Geom::Rect();
    }
    std::string pathData() const {
        return warp::formatPathData(warp::toCubicSubpaths(all(), Geom::identity(), 1e-4), 1e-6);
    }
};

Geom::Rect runBounds(const warp::TextRun& run) {
    const Geom::OptRect b = run.outline.boundsExact();
    EXPECT_TRUE(b);
    return b ? *b : Geom::Rect();
}

/// A font as fontconfig names it, read by HarfBuzz on its own (its OpenType functions in font
/// units, not the FreeType path the tool takes): the metrics the outlines must reproduce.
class Reference {
public:
    explicit Reference(const char* name) {
        // A configuration of its own, destroyed with it: fontconfig's default one would stay
        // allocated to the end and show as a leak under the sanitizers.
        FcConfig* config = FcInitLoadConfigAndFonts();
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name));
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultMatch;
        FcPattern* match = FcFontMatch(config, pat, &result);
        FcChar8* file = nullptr;
        int index = 0;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            file_ = reinterpret_cast<const char*>(file);
            hb_blob_t* blob = hb_blob_create_from_file(file_.c_str());
            hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
            font_ = hb_font_create(face);
            upem_ = hb_face_get_upem(face);
            hb_face_destroy(face);
            hb_blob_destroy(blob);
        }
        if (match != nullptr) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
        FcConfigDestroy(config);
    }
    ~Reference() { hb_font_destroy(font_); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    const std::string& file() const { return file_; }
    double upem() const { return upem_; }

    /// The shaped advance of utf8 in font units (kerning applied), and its glyphs.
    double advance(const char* utf8, std::vector<hb_codepoint_t>* glyphs = nullptr,
                   const char* features = nullptr) const {
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf8(buf, utf8, -1, 0, -1);
        hb_buffer_guess_segment_properties(buf);
        hb_feature_t f;
        const bool haveFeature = features != nullptr && hb_feature_from_string(features, -1, &f);
        hb_shape(font_, buf, haveFeature ? &f : nullptr, haveFeature ? 1 : 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
        double sum = 0;
        for (unsigned i = 0; i < n; ++i) {
            sum += pos[i].x_advance;
            if (glyphs != nullptr) {
                glyphs->push_back(info[i].codepoint);
            }
        }
        hb_buffer_destroy(buf);
        return sum;
    }

    /// A character's glyph box in font units, y up (from the font's own glyph bounds).
    Geom::Rect box(char32_t c) const {
        hb_codepoint_t g = 0;
        hb_font_get_nominal_glyph(font_, c, &g);
        hb_glyph_extents_t e;
        hb_font_get_glyph_extents(font_, g, &e);
        return Geom::Rect(e.x_bearing, e.y_bearing + e.height, e.x_bearing + e.width, e.y_bearing);
    }
    double nominalAdvance(char32_t c) const {
        hb_codepoint_t g = 0;
        hb_font_get_nominal_glyph(font_, c, &g);
        return hb_font_get_glyph_h_advance(font_, g);
    }

private:
    std::string file_;
    hb_font_t* font_ = nullptr;
    double upem_ = 0;
};

const Reference& dejaVuSans() {
    static Reference ref("DejaVu Sans:style=Book");
    return ref;
}

const char* const kFont = "font-family=\"DejaVu Sans\" font-size=\"16\"";

}  // namespace

// The reference must be the package's DejaVu Sans; every figure below comes from it.
TEST(WarpText, ReferenceFontIsInstalled) {
    ASSERT_NE(dejaVuSans().file().find("DejaVuSans.ttf"), std::string::npos)
        << "install fonts-dejavu-core; fontconfig gave '" << dejaVuSans().file() << "'";
}

// "AVATAR HILT" is drawn with straight edges only (so its exact bounds are its glyphs' boxes)
// and has kerned pairs (AV, VA, AT, TA): a layout that drops kerning, scales font units
// wrongly or anchors by a different advance moves the edges by far more than rounding.
TEST(WarpText, AdvanceAndGlyphBoundsFollowTheShapedFont) {
    const Reference& ref = dejaVuSans();
    const char* s = "AVATAR HILT";
    const double adv = ref.advance(s);
    double nominal = 0;
    for (const char* p = s; *p != '\0'; ++p) {
        nominal += ref.nominalAdvance(static_cast<unsigned char>(*p));
    }
    ASSERT_LT(adv, nominal - 50) << "the reference string must exercise kerning";
    const double scale = 16 / ref.upem();
    struct Case {
        const char* anchor;
        double shift;  // in advances
    };
    const Case cases[] = {{"start", 0}, {"middle", -0.5}, {"end", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        Outlined t(std::string("<text x=\"10\" y=\"50\" ") + kFont + " text-anchor=\"" + c.anchor +
                   "\">" + s + "</text>");
        ASSERT_TRUE(t.ok) << t.reason;
        ASSERT_EQ(t.runs.size(), 1u);
        const Geom::Rect b = t.bounds();
        const double origin = 10 + c.shift * adv * scale;
        EXPECT_NEAR(b.left(), origin + ref.box('A').left() * scale, kTol);
        const double lastOrigin = adv - ref.nominalAdvance('T');
        EXPECT_NEAR(b.right(), origin + (lastOrigin + ref.box('T').right()) * scale, kTol);
        EXPECT_NEAR(b.top(), 50 - ref.box('H').bottom() * scale, kTol);  // cap height, y up
        EXPECT_NEAR(b.bottom(), 50, kTol);
    }
}

// Each absolute x or y starts a chunk anchored on its own; a chunk's dx and the spaces it
// holds count in its advance.
TEST(WarpText, AnchorsEachChunkByItsOwnAdvance) {
    const Reference& ref = dejaVuSans();
    const double scale = 16 / ref.upem();
    Outlined t(std::string("<text x=\"100\" y=\"20\" ") + kFont +
               " text-anchor=\"end\">HI<tspan x=\"100\" y=\"40\" dx=\"4\">LT</tspan></text>");
    ASSERT_TRUE(t.ok) << t.reason;
    ASSERT_EQ(t.runs.size(), 2u);
    const Geom::Rect first = runBounds(t.runs[0]);
    const Geom::Rect second = runBounds(t.runs[1]);
    EXPECT_NEAR(first.right(), 100 - (ref.nominalAdvance('I') - ref.box('I').right()) * scale,
                kTol);
    EXPECT_NEAR(first.bottom(), 20, kTol);
    // The chunk "LT" with its dx of 4 ends at 100, so its first glyph stands at 100 - advance.
    const double lt = ref.advance("LT") * scale;
    EXPECT_NEAR(second.left(), 100 - lt + ref.box('L').left() * scale, kTol);
    EXPECT_NEAR(second.bottom(), 40, kTol);
}

// Positions per SVG 1.1: the nearest element whose x, y, dx or dy list reaches a character
// sets it, lists count characters of descendants, dy and dx add up along the text, and text
// after a tspan continues from where the tspan left the pen.
TEST(WarpText, PlacesCharactersByTheirPositionLists) {
    const Reference& ref = dejaVuSans();
    const double s = 16 / ref.upem();
    struct Glyph {
        char32_t c;
        double x, y;  // expected origin
    };
    struct Case {
        const char* name;
        const char* body;
        std::vector<Glyph> glyphs;  // one run each, in order
    };
    const double hAdv = (ref.advance("HI") - ref.nominalAdvance('I')) * s;
    const double iAdv = ref.nominalAdvance('I') * s;
    const Case cases[] = {
        {"tspan with its own x, y and dx",
         "H<tspan x=\"50\" y=\"60\" dx=\"5\">I</tspan>L",
         {{'H', 10, 20}, {'I', 55, 60}, {'L', 55 + iAdv, 60}}},
        {"lists on the text reach into a tspan",
         "<tspan>H</tspan><tspan fill=\"red\">I</tspan>L",
         {{'H', 10, 20}, {'I', 30, 25}, {'L', 50, 25}}},
        {"dy accumulates; a tspan's list outranks its parent's",
         "H<tspan dy=\"7\" x=\"70\">I</tspan>L",
         {{'H', 10, 20}, {'I', 70, 27}, {'L', 50, 27}}},
        {"dx on later characters",
         "<tspan dx=\"0 3\">HI</tspan>",
         {{'H', 10, 20}, {'I', 10 + hAdv + 3, 20}}},
    };
    const char* attrs[] = {"x=\"10\" y=\"20\"", "x=\"10 30 50\" y=\"20 25\"",
                           "x=\"10 30 50\" y=\"20\"", "x=\"10\" y=\"20\""};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outlined t(std::string("<text ") + attrs[k++] + " " + kFont + ">" + c.body + "</text>");
        ASSERT_TRUE(t.ok) << t.reason;
        // H, I, L and T are one contour each: one path per glyph.
        std::vector<Geom::Rect> boxes;
        for (const warp::TextRun& r : t.runs) {
            for (const Geom::Path& p : r.outline) {
                boxes.push_back(*p.boundsExact());
            }
        }
        ASSERT_EQ(boxes.size(), c.glyphs.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            const Geom::Rect r = ref.box(c.glyphs[i].c);
            EXPECT_NEAR(boxes[i].left(), c.glyphs[i].x + r.left() * s, kTol);
            EXPECT_NEAR(boxes[i].bottom(), c.glyphs[i].y, kTol);
        }
    }
}

// One run per stretch painted by one element, in document order, each with the element
// whose style paints it; stretches of white space alone give no run.
TEST(WarpText, GivesOneRunPerStyledStretch) {
    const Reference& ref = dejaVuSans();
    Outlined t(std::string("<text id=\"t\" y=\"40\" ") + kFont +
               ">HI<tspan id=\"big\" style=\"font-size:32px\">L<tspan id=\"inner\" "
               "fill=\"red\">T</tspan>H</tspan> <tspan id=\"blank\">  </tspan>I</text>");
    ASSERT_TRUE(t.ok) << t.reason;
    const char* ids[] = {"t", "big", "inner", "big", "t"};
    ASSERT_EQ(t.runs.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(t.runs[i].styled.attribute("id").value(), ids[i]) << i;
    }
    const double cap = ref.box('H').height() / ref.upem();
    EXPECT_NEAR(runBounds(t.runs[0]).height(), 16 * cap, kTol);
    EXPECT_NEAR(runBounds(t.runs[1]).height(), 32 * cap, kTol);
    EXPECT_NEAR(runBounds(t.runs[2]).height(), 32 * cap, kTol);
}

// Relative font sizes resolve against the parent's computed size, up through the document.
TEST(WarpText, ResolvesFontSizeAgainstTheParent) {
    const double cap = dejaVuSans().box('H').height() / dejaVuSans().upem();
    struct Case {
        const char* group;
        const char* text;
        const char* span;
        double size;
    };
    const Case cases[] = {
        {"", "", "", 16},
        {"font-size=\"20\"", "font-size=\"150%\"", "font-size=\"0.5em\"", 15},
        {"style=\"font-size:10px\"", "", "font-size=\"larger\"", 12},
        {"font-size=\"12pt\"", "", "", 16},
        {"font-size=\"30\"", "font-size=\"inherit\"", "style=\"font-size:x-large\"", 24},
        {"font-size=\"0.25in\"", "font-size=\"2em\"", "", 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.text + " " + c.span);
        Outlined t(std::string("<g ") + c.group + "><text font-family=\"DejaVu Sans\" " + c.text +
                   "><tspan " + c.span + ">H</tspan></text></g>");
        ASSERT_TRUE(t.ok) << t.reason;
        EXPECT_NEAR(t.bounds().height(), c.size * cap, 1e-9);
    }
}

// letter-spacing goes after every character, word-spacing after every space, both after
// shaping (the glyphs themselves keep their advances).
TEST(WarpText, AddsLetterAndWordSpacingAfterShaping) {
    const Reference& ref = dejaVuSans();
    const double s = 16 / ref.upem();
    const double plain = ref.advance("H H") - ref.nominalAdvance('H') + ref.box('H').right();
    struct Case {
        const char* style;
        double extra;  // before the last H
    };
    const Case cases[] = {{"", 0},
                          {"letter-spacing:2px", 4},
                          {"word-spacing:3", 3},
                          {"letter-spacing:0.125em;word-spacing:-1px", 3},
                          {"letter-spacing:normal", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Outlined t(std::string("<text ") + kFont + " style=\"" + c.style + "\">H H</text>");
        ASSERT_TRUE(t.ok) << t.reason;
        EXPECT_NEAR(t.bounds().right(), plain * s + c.extra, kTol);
    }
}

// The face follows family lists (fallback, generic names), weight, style and stretch: each
// case is measured against the face fontconfig names for that style.
TEST(WarpText, PicksTheFaceForTheStyle) {
    struct Case {
        const char* style;
        const char* face;
    };
    const Case cases[] = {
        {"font-family:'DejaVu Sans'", "DejaVu Sans:style=Book"},
        {"font-family:NoSuchFamily, 'DejaVu Sans';font-weight:bold", "DejaVu Sans:style=Bold"},
        {"font-family:DejaVu Sans;font-weight:900", "DejaVu Sans:style=Bold"},
        {"font-family:DejaVu Serif;font-style:italic", "DejaVu Serif:style=Italic"},
        {"font-family:DejaVu Sans;font-stretch:condensed", "DejaVu Sans:style=Condensed"},
        {"font-family:monospace", "monospace"},
        {"font-family:sans-serif", "sans-serif"},
        {"", "serif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const Reference ref(c.face);
        ASSERT_FALSE(ref.file().empty());
        Outlined t(std::string("<text font-size=\"16\" style=\"") + c.style + "\">HIT</text>");
        ASSERT_TRUE(t.ok) << t.reason;
        const double right = ref.advance("HIT") - ref.nominalAdvance('T') + ref.box('T').right();
        // A font's stored glyph box may be a font unit off the exact bounds of curved serifs;
        // another face is hundreds of units off.
        EXPECT_NEAR(t.bounds().right(), right * 16 / ref.upem(), 1.5 * 16 / ref.upem())
            << ref.file();
    }
}

// White space, per xml:space: by default newlines go, tabs become spaces, runs of spaces
// become one (across element boundaries) and none lead or trail; preserved, every character
// stays and newlines and tabs become spaces. Collapsed characters take no position.
TEST(WarpText, HandlesWhiteSpaceByXmlSpace) {
    struct Case {
        const char* name;
        const char* body;
        const char* same;  // laid out exactly as this
    };
    const Case cases[] = {
        {"default collapses", "<text x=\"5\">\n   HI \t  L\n\t</text>",
         "<text x=\"5\">HI L</text>"},
        {"across tspans", "<text x=\"5\"> HI <tspan> L</tspan> </text>",
         "<text x=\"5\">HI L</text>"},
        {"preserve keeps every space", "<text x=\"5\" xml:space=\"preserve\"> HI\n\tL</text>",
         "<text x=\"5\" xml:space=\"preserve\"> HI  L</text>"},
        {"preserve from an ancestor", "<g xml:space=\"preserve\"><text x=\"5\">H  I</text></g>",
         "<text x=\"5\" style=\"white-space:pre\">H  I</text>"},
        {"a tspan back to default",
         "<text x=\"5\" xml:space=\"preserve\">H  <tspan xml:space=\"default\">  I</tspan></text>",
         "<text x=\"5\" xml:space=\"preserve\">H  I</text>"},
        {"collapsed spaces take no position", "<text x=\"5 20 40\">  H  I</text>",
         "<text x=\"5 20 40\">H I</text>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string style = std::string("<g ") + kFont + ">";
        Outlined a(style + c.body + "</g>");
        Outlined b(style + c.same + "</g>");
        ASSERT_TRUE(a.ok) << a.reason;
        ASSERT_TRUE(b.ok) << b.reason;
        EXPECT_FALSE(a.runs.empty());
        EXPECT_EQ(a.pathData(), b.pathData());
    }
    Outlined collapsed(std::string("<text ") + kFont + ">H  I</text>");
    Outlined preserved(std::string("<text ") + kFont + " xml:space=\"preserve\">H  I</text>");
    EXPECT_GT(preserved.bounds().right(), collapsed.bounds().right() + 1);
}

// rotate turns each glyph about its own origin; the last value goes on for the rest.
TEST(WarpText, RotatesGlyphsAboutTheirOrigins) {
    const Reference& ref = dejaVuSans();
    const double s = 16 / ref.upem();
    Outlined t(std::string("<text x=\"10\" y=\"20\" ") + kFont + " rotate=\"0 90\">HII</text>");
    ASSERT_TRUE(t.ok) << t.reason;
    const Geom::Rect b = t.bounds();
    const Geom::Rect i = ref.box('I');
    // A quarter turn clockwise (y down) takes the glyph's top to the right of its origin.
    const double lastOrigin = 10 + (ref.nominalAdvance('H') + ref.nominalAdvance('I')) * s;
    EXPECT_NEAR(b.right(), lastOrigin + i.bottom() * s, kTol);
    EXPECT_NEAR(b.bottom(), 20 + i.right() * s, kTol);
}

// What cannot be outlined as a renderer would draw it is refused with a reason, and nothing
// is added to the runs.
TEST(WarpText, RefusesWhatItCannotOutlineFaithfully) {
    struct Case {
        const char* body;
        const char* reason;  // a phrase the reason contains
    };
    const Case cases[] = {
        {"<text><textPath href=\"#p\">H</textPath></text>", "textPath"},
        {"<text><tref href=\"#p\"/></text>", "tref"},
        {"<text writing-mode=\"tb\">H</text>", "vertical"},
        {"<g style=\"writing-mode:vertical-rl\"><text>H</text></g>", "vertical"},
        {"<text direction=\"rtl\">H</text>", "right-to-left"},
        {"<text>\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d</text>", "right-to-left"},
        {"<text textLength=\"100\">H</text>", "textLength"},
        {"<text><tspan textLength=\"100\">H</tspan></text>", "textLength"},
        {"<text font-size=\"5vw\">H</text>", "font-size"},
        {"<text font-size=\"2ex\">H</text>", "font-size"},
        {"<text x=\"10%\">H</text>", "percent"},
        {"<text><tspan dy=\"1vh\">H</tspan></text>", "dy"},
        {"<text style=\"font-variant:small-caps\">H</text>", "font-variant"},
        {"<text style=\"font:bold 12px serif\">H</text>", "font shorthand"},
        {"<text><tspan baseline-shift=\"super\">H</tspan></text>", "baseline-shift"},
        {"<text dominant-baseline=\"central\">H</text>", "dominant-baseline"},
        {"<text text-decoration=\"underline\">H</text>", "text-decoration"},
        {"<text style=\"letter-spacing:10%\">H</text>", "percent"},
        {"<text style=\"shape-inside:url(#r)\">H</text>", "wrapped"},
        {"<text font-weight=\"heavy\">H</text>", "font-weight"},
        // A private-use character no font has: outlined it would be a missing-glyph box.
        {"<text>H\xf3\xbf\xbf\xbd</text>", "no installed font has U+FFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Outlined t(c.body);
        EXPECT_FALSE(t.ok);
        EXPECT_TRUE(t.runs.empty());
        EXPECT_NE(t.reason.find(c.reason), std::string::npos) << t.reason;
    }
    // A hostile nesting of tspans is refused, not walked to the bottom of the stack.
    std::string deep = "<text>";
    for (int i = 0; i < 20000; ++i) {
        deep += "<tspan>";
    }
    deep += "H";
    for (int i = 0; i < 20000; ++i) {
        deep += "</tspan>";
    }
    Outlined t(deep + "</text>");
    EXPECT_FALSE(t.ok);
    EXPECT_NE(t.reason.find("nested"), std::string::npos) << t.reason;
}

// Empty text and text that is only white space outline to nothing, successfully; elements
// a renderer does not draw inside text (title, display:none) add nothing.
TEST(WarpText, OutlinesEmptyAndHiddenContentToNothing) {
    const char* bodies[] = {"<text/>", "<text>  \n\t </text>",
                            "<text><title>H</title><tspan display=\"none\">I</tspan></text>"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        Outlined t(body);
        EXPECT_TRUE(t.ok) << t.reason;
        EXPECT_TRUE(t.runs.empty());
    }
}

namespace {

/// The ink of a rendering in a band of rows: its amount and centroid (ink is how far a pixel
/// is from white; the artwork is black on white).
struct Ink {
    double amount = 0;
    Geom::Point centroid;
};

Ink inkIn(cairo_surface_t* png, int y0, int y1) {
    Ink ink;
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    const int width = cairo_image_surface_get_width(png);
    Geom::Point sum(0, 0);
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < width; ++x) {
            const double v = (255 - data[y * stride + 4 * x + 1]) / 255.0;
            ink.amount += v;
            sum += v * Geom::Point(x, y);
        }
    }
    if (ink.amount > 0) {
        ink.centroid = sum / ink.amount;
    }
    return ink;
}

}  // namespace

// Against an independent renderer: librsvg (through Pango) draws each text element, and the
// outlines of the same elements filled black must put the same ink in the same place. Both
// shape with HarfBuzz from the same fonts, so anchors, tspan positions, sizes, faces and
// letter-spacing agree to a fraction of a pixel; a pixel would be a real fault.
TEST(WarpText, MatchesLibrsvgsRenderingOfTheText) {
    const char* const texts[] = {
        "<text x=\"20\" y=\"40\" font-family=\"DejaVu Sans\" font-size=\"16\">AVATAR Hello, "
        "world! 16px</text>",
        "<text x=\"200\" y=\"75\" font-family=\"sans-serif\" font-size=\"24\" "
        "text-anchor=\"middle\">Centred <tspan font-weight=\"bold\">bold</tspan> text</text>",
        "<text x=\"380\" y=\"110\" font-family=\"serif\" font-size=\"20\" text-anchor=\"end\" "
        "font-style=\"italic\">Serif italic, end</text>",
        "<text x=\"20\" y=\"150\" font-family=\"monospace\" font-size=\"16\">mono <tspan "
        "dy=\"-6\" font-size=\"10\">up</tspan> back<tspan x=\"250\" y=\"150\" "
        "dx=\"5\">jump</tspan></text>",
        "<text x=\"20\" y=\"195\" font-family=\"DejaVu Sans\" font-size=\"30\" "
        "letter-spacing=\"2\">Spaced out Vogue</text>",
    };
    const int bands[][2] = {{15, 50}, {50, 85}, {85, 120}, {125, 160}, {160, 215}};
    const std::string head =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"220\">"
        "<rect width=\"400\" height=\"220\" fill=\"white\"/>";
    std::string original = head;
    std::string outlined = head;
    for (const char* text : texts) {
        original += text;
        Outlined t(text);
        ASSERT_TRUE(t.ok) << t.reason;
        outlined += "<path d=\"" + t.pathData() + "\"/>";
    }
    original += "</svg>";
    outlined += "</svg>";
    const std::string dir = warp_test::freshScratch();
    warp_test::writeFile(dir + "/original.svg", original);
    warp_test::writeFile(dir + "/outlined.svg", outlined);
    for (const char* name : {"original", "outlined"}) {
        const std::string cmd =
            "rsvg-convert -o '" + dir + "/" + name + ".png' '" + dir + "/" + name + ".svg'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << " (rsvg-convert is in librsvg2-bin)";
    }
    cairo_surface_t* a = cairo_image_surface_create_from_png((dir + "/original.png").c_str());
    cairo_surface_t* b = cairo_image_surface_create_from_png((dir + "/outlined.png").c_str());
    ASSERT_EQ(cairo_surface_status(a), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(b), CAIRO_STATUS_SUCCESS);
    for (const auto& band : bands) {
        SCOPED_TRACE(std::to_string(band[0]) + ".." + std::to_string(band[1]));
        const Ink ia = inkIn(a, band[0], band[1]);
        const Ink ib = inkIn(b, band[0], band[1]);
        ASSERT_GT(ia.amount, 100);
        EXPECT_NEAR(ib.amount / ia.amount, 1, 0.03);
        EXPECT_NEAR(ib.centroid.x(), ia.centroid.x(), 0.25);
        EXPECT_NEAR(ib.centroid.y(), ia.centroid.y(), 0.25);
    }
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
}
