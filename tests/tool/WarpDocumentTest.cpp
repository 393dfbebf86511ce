// SPDX-License-Identifier: MIT
#include "WarpDocument.h"

#include <cmath>
#include <string>
#include <vector>

#include "WarpEnvelope.h"
#include "WarpError.h"
#include "WarpToolSupport.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"

#include <2geom/bezier-curve.h>
#include <gtest/gtest.h>

namespace {

using warp::Cubic;
using warp::Subpath;

double distanceToSubpath(const Geom::Point& p, const Subpath& sub) {
    double best = Geom::distance(p, sub.start);
    for (const Cubic& c : sub.segments) {
        const Geom::CubicBezier b(c.p[0], c.p[1], c.p[2], c.p[3]);
        best = std::min(best, Geom::distance(p, b.pointAt(b.nearestTime(p))));
    }
    return best;
}

// A document written to the test's scratch directory and loaded.
std::string writeDoc(const std::string& dir, const std::string& name, const std::string& body) {
    const std::string path = dir + "/" + name;
    warp_test::writeFile(path, body);
    return path;
}

std::string messageOf(const std::string& path) {
    try {
        warp::SvgArtwork art(path);
    } catch (const warp::WarpError& e) {
        return e.what();
    }
    return "";
}

const char* const kHead = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100\">\n";

}  // namespace

// Each bent outline must be the envelope's image of the source outline: sampled source points
// mapped forward lie on the bent curve within the tolerance. Wrong frames (a transform baked
// twice, an inverse forgotten) move whole shapes far off.
TEST(WarpDocument, BendsEveryShapeOntoTheImageOfItsOutline) {
    struct Case {
        const char* file;
        const char* preset;
        double amount;
    };
    const Case cases[] = {{"logo.svg", "arch", 0.5},    {"logo.svg", "rise", -0.4},
                          {"shapes.svg", "flag", 0.15}, {"shapes.svg", "bulge", 0.3},
                          {"shapes.svg", "arc", -0.6},  {"logo.svg", "wave", 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.preset);
        warp::SvgArtwork art(warp_test::artworkDir() + "/" + c.file);
        ASSERT_FALSE(art.shapes().empty());
        const warp::Box box = art.envelopeBox();
        RQuadrix q;
        warp::presetEnvelope(q, c.preset, c.amount, box);
        const double tol = 0.05;
        art.bend(q, tol);
        // shapes.svg's background fills the box: rounding on its right edge once went past
        // a general side's end, where the side jumps to its chord, and the deformation gave
        // up there.
        for (const warp::Warning& w : art.warnings()) {
            EXPECT_EQ(w.message.find("subdivision limit"), std::string::npos) << w.message;
        }
        for (const warp::Shape& s : art.shapes()) {
            SCOPED_TRACE(std::string("line ") + std::to_string(s.line));
            ASSERT_EQ(s.rootSource.size(), s.rootBent.size());
            for (std::size_t k = 0; k < s.rootSource.size(); ++k) {
                const Subpath& src = s.rootSource[k];
                EXPECT_EQ(src.closed, s.rootBent[k].closed);
                for (const Cubic& seg : src.segments) {
                    const Geom::CubicBezier b(seg.p[0], seg.p[1], seg.p[2], seg.p[3]);
                    for (double t : {0.0, 0.3, 0.5, 0.8, 1.0}) {
                        const Geom::Point p = b.pointAt(t);
                        RBoxPoint img(p[Geom::X], p[Geom::Y]);
                        q.xform(img);
                        const Geom::Point target(img.xval(), img.yval());
                        ASSERT_LE(distanceToSubpath(target, s.rootBent[k]), tol * 1.001)
                            << "source point " << p;
                    }
                }
            }
        }
    }
}

// Every element keeps its transform, and a bent outline is written in its shape's own
// coordinates, so that strokes and paints defined there stay attached.
TEST(WarpDocument, KeepsTransformsAndWritesOutlinesInTheirOwnCoordinates) {
    const std::string dir = warp_test::freshScratch();
    const std::string in =
        writeDoc(dir, "groups.svg",
                 std::string(kHead) +
                     "<g id=\"moved\" transform=\"translate(10 0)\">"
                     "<rect x=\"0\" y=\"0\" width=\"40\" height=\"20\"/></g>\n"
                     "<g id=\"scaled\" transform=\"translate(100 50) scale(2)\">"
                     "<rect id=\"r\" x=\"0\" y=\"0\" width=\"40\" height=\"20\" "
                     "transform=\"scale(1 0)\"/>"
                     "<rect id=\"s\" x=\"0\" y=\"0\" width=\"40\" height=\"20\"/>"
                     "<text>label</text></g>\n"
                     "</svg>\n");
    warp::SvgArtwork art(in);
    ASSERT_EQ(art.shapes().size(), 3u);
    // The box spans both groups in the root's user space: x from 10 to 180, y 0 to 90.
    const Geom::OptRect bounds = art.bounds();
    EXPECT_DOUBLE_EQ(bounds->left(), 10);
    EXPECT_DOUBLE_EQ(bounds->width(), 170);
    EXPECT_DOUBLE_EQ(bounds->height(), 90);
    RQuadrix flat;
    warp::presetEnvelope(flat, "flat", 0, art.envelopeBox());
    art.bend(flat, 0.01);
    const std::string out = dir + "/out.svg";
    {
        warp::AtomicFile file(out);
        art.save(file);
        file.commit();
    }
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(out.c_str()));
    auto byId = [&](const char* id) {
        return doc.find_node(
            [&](pugi::xml_node n) { return std::string(n.attribute("id").value()) == id; });
    };
    EXPECT_STREQ(byId("moved").attribute("transform").value(), "translate(10 0)");
    EXPECT_STREQ(byId("scaled").attribute("transform").value(), "translate(100 50) scale(2)");
    // Through the flat envelope the outlines keep their places in their own frames (with a
    // decimal more where the frame is scaled up by 2).
    EXPECT_STREQ(byId("moved").child("path").attribute("d").value(),
                 "M 0 0 C 13.3333 0 26.6667 0 40 0 C 40 6.6667 40 13.3333 40 20 "
                 "C 26.6667 20 13.3333 20 0 20 C 0 13.3333 0 6.6667 0 0 Z");
    const pugi::xml_node s = byId("s");
    EXPECT_STREQ(s.name(), "path");
    EXPECT_STREQ(s.attribute("d").value(),
                 "M 0 0 C 13.33333 0 26.66667 0 40 0 C 40 6.66667 40 13.33333 40 20 "
                 "C 26.66667 20 13.33333 20 0 20 C 0 13.33333 0 6.66667 0 0 Z");
    EXPECT_FALSE(s.attribute("x"));
    EXPECT_FALSE(s.attribute("width"));
    // A singular transform of its own is baked into the outline, in the parent's frame.
    const pugi::xml_node r = byId("r");
    EXPECT_FALSE(r.attribute("transform"));
    EXPECT_EQ(std::string(r.attribute("d").value()).find("M 0 0 C 13.33333 0 26.66667 0 40 0"), 0u)
        << r.attribute("d").value();
    EXPECT_TRUE(byId("scaled").child("text"));
}

TEST(WarpDocument, TurnsEveryShapeIntoItsOutline) {
    struct Case {
        const char* name;
        const char* element;
        double left, top, right, bottom;
    };
    const Case cases[] = {
        {"rect", "<rect x='5' y='6' width='30' height='20'/>", 5, 6, 35, 26},
        {"rect in millimetres", "<rect width='25.4mm' height='1in'/>", 0, 0, 96, 96},
        {"rounded rect clamps its radius", "<rect width='30' height='20' rx='50'/>", 0, 0, 30, 20},
        {"circle", "<circle cx='50' cy='40' r='10'/>", 40, 30, 60, 50},
        {"ellipse takes ry from rx", "<ellipse cx='50' cy='40' rx='10'/>", 40, 30, 60, 50},
        {"line", "<line x1='1' y1='2' x2='9' y2='5'/>", 1, 2, 9, 5},
        {"polyline", "<polyline points='0,0 10,5 20,-5'/>", 0, -5, 20, 5},
        {"polygon", "<polygon points='0 0 10 0 5 8'/>", 0, 0, 10, 8},
        {"path with an arc", "<path d='M 0 0 A 10 10 0 0 1 20 0'/>", 0, -10, 20, 0},
        {"rotated rect", "<rect width='10' height='10' transform='rotate(90)'/>", -10, 0, 0, 10},
    };
    const std::string dir = warp_test::freshScratch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warp::SvgArtwork art(
            writeDoc(dir, "shape.svg", std::string(kHead) + c.element + "\n</svg>\n"));
        ASSERT_EQ(art.shapes().size(), 1u);
        const Geom::OptRect b = art.bounds();
        ASSERT_TRUE(b);
        EXPECT_NEAR(b->left(), c.left, 1e-9);
        EXPECT_NEAR(b->top(), c.top, 1e-9);
        EXPECT_NEAR(b->right(), c.right, 1e-9);
        EXPECT_NEAR(b->bottom(), c.bottom, 1e-9);
    }
}

TEST(WarpDocument, LeavesWhatDrawsNothingOrCannotBePlaced) {
    const std::string dir = warp_test::freshScratch();
    warp::SvgArtwork art(writeDoc(
        dir, "quiet.svg",
        std::string(kHead) +
            "<g transform='scale(2)'><rect width='0' height='5'/><circle r='-1'/>"
            "<path d=''/><rect width='10' height='10'/></g>\n"
            "<g transform='scale(3)'><rect width='50%' height='10'/>"
            "<rect width='10' height='10'/></g>\n"
            "<defs><rect id='unused' width='10' height='10'/></defs>\n"
            "<ed:note xmlns:ed='http://example.org/e'><rect width='10' height='10'/></ed:note>\n"
            "<g transform='scale(0)'><rect width='4' height='4'/></g>\n"
            "</svg>\n"));
    // Only the two ordinary rects are bent; a relative width and a flattening transform
    // are reported, an empty shape is not.
    EXPECT_EQ(art.shapes().size(), 2u);
    ASSERT_EQ(art.warnings().size(), 2u);
    EXPECT_NE(art.warnings()[0].message.find(":3: <rect>: left as it is: width=\"50%\""),
              std::string::npos)
        << art.warnings()[0].message;
    EXPECT_NE(art.warnings()[1].message.find(":6: <rect>: left as it is: its transforms squash it"),
              std::string::npos)
        << art.warnings()[1].message;
}

TEST(WarpDocument, NamesTheFileLineAndOffsetOfBadInput) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::string svg = kHead;
    const Case cases[] = {
        {"not XML", "<svg xmlns='http://www.w3.org/2000/svg'>\n<g>\n</svg>\n",
         "bad.svg:3:3: not well-formed XML"},
        {"not SVG", "<html><body/></html>",
         "bad.svg: not an SVG document: the root element is <html>"},
        {"SVG root in another namespace", "<svg xmlns='http://example.org/'/>",
         "bad.svg: not an SVG document"},
        {"empty file", "", "bad.svg:1:1: not well-formed XML"},
        {"bad path data", svg + "<path id='p' d='M 0 0 L 10 x'/></svg>",
         "bad.svg:2: <path id=\"p\">: malformed path data at offset 11: unexpected 'x'"},
        {"path data cut short", svg + "\n<path d='M 0 0 C 1 2 3'/></svg>",
         "bad.svg:3: <path>: malformed path data at offset 13: the data ends too early"},
        {"path without moveto", svg + "<path d='L 5 5'/></svg>",
         "malformed path data at offset 0: unexpected 'L'"},
        {"bad arc flag", svg + "<path d='M0 0A5 5 0 2 1 9 9'/></svg>",
         "malformed path data at offset 11: unexpected '2'"},
        {"odd points", svg + "<polygon points='0,0 5,5 9'/></svg>",
         "bad.svg:2: <polygon>: malformed points: an odd count of numbers (5)"},
        {"bad points", svg + "<polyline points='0,0 5;5'/></svg>",
         "malformed points at offset 5: unexpected ';'"},
        {"bad transform", svg + "<g transform='rotate(10 20)'/></svg>",
         "bad.svg:2: <g>: malformed transform at offset 0: 'rotate' with 2 numbers"},
    };
    const std::string dir = warp_test::freshScratch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string msg = messageOf(writeDoc(dir, "bad.svg", c.text));
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        EXPECT_EQ(msg.find(dir), 0u) << "the message starts with the file's path: " << msg;
    }
    const std::string missing = messageOf(dir + "/nowhere.svg");
    EXPECT_NE(missing.find("nowhere.svg: cannot read: No such file or directory"),
              std::string::npos)
        << missing;
}

namespace {

// Bends the document at path with preset over its artwork's box, writes it beside and reads
// the result back.
void bendAndReload(const std::string& path, const char* preset, double amount,
                   pugi::xml_document& out, std::vector<std::string>* warnings = nullptr) {
    warp::SvgArtwork art(path);
    RQuadrix q;
    warp::presetEnvelope(q, preset, amount, art.envelopeBox());
    art.bend(q, 0.01);
    if (warnings != nullptr) {
        for (const warp::Warning& w : art.warnings()) {
            warnings->push_back(w.message);
        }
    }
    warp::AtomicFile file(path + ".out.svg");
    art.save(file);
    file.commit();
    ASSERT_TRUE(out.load_file((path + ".out.svg").c_str()));
}

}  // namespace

// The bent artwork rises out of the box it was fitted to; the root's view grows to show it,
// keeping the artwork's margins and the drawing's scale.
TEST(WarpDocument, WidensTheViewToShowTheBentArtwork) {
    struct Case {
        const char* name;
        const char* root;
        const char* preset;
        const char* viewBox;
        const char* width;
        const char* height;
    };
    // A 180 x 80 rect 10 in from every edge of a 200 x 100 view: the arch raises its top by
    // 40, and with the margin of 10 the view's top goes to -40.
    const Case cases[] = {
        {"viewBox with lengths", "viewBox='0 0 200 100' width='400' height='20mm'", "arch",
         "0 -40 200 140", "400", "28mm"},
        {"lengths only", "width='200px' height='100'", "arch", "0 -40 200 140", "200px", "140"},
        {"relative size", "viewBox='0 0 200 100' width='100%'", "arch", "0 -40 200 140", "100%",
         ""},
        {"no view", "", "arch", "", "", ""},
        {"artwork stays inside", "viewBox='0 0 200 100' width='400' height='200'", "flat",
         "0 0 200 100", "400", "200"},
    };
    const std::string dir = warp_test::freshScratch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            writeDoc(dir, "view.svg",
                     std::string("<svg xmlns='http://www.w3.org/2000/svg' ") + c.root +
                         "><rect x='10' y='10' width='180' height='80'/></svg>\n");
        pugi::xml_document doc;
        bendAndReload(path, c.preset, 0.5, doc);
        const pugi::xml_node root = doc.document_element();
        EXPECT_STREQ(root.attribute("viewBox").value(), c.viewBox);
        EXPECT_STREQ(root.attribute("width").value(), c.width);
        EXPECT_STREQ(root.attribute("height").value(), c.height);
    }
}

// Markup that editors write: entities declared in the doctype (Illustrator's xmlns), lines
// and straight paths that must stay unfilled when bent, style sheets that select by element
// type, clip paths bent with what they clip.
TEST(WarpDocument, KeepsEditorMarkupWorking) {
    const std::string dir = warp_test::freshScratch();
    const std::string path =
        writeDoc(dir, "editor.svg",
                 "<?xml version='1.0'?>\n"
                 "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
                 "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd' [\n"
                 "  <!ENTITY ns_svg 'http://www.w3.org/2000/svg'>\n"
                 "  <!ENTITY % param 'ignored'>\n"
                 "  <!ENTITY brand \"Quadrix &amp; co\">\n"
                 "]>\n"
                 "<svg xmlns='&ns_svg;' viewBox='0 0 100 50'>\n"
                 "<style>rect.box { fill: #eef } .line { stroke: red }</style>\n"
                 "<title>&brand;</title>\n"
                 "<rect class='box' width='100' height='20'/>\n"
                 "<line class='line' x1='0' y1='40' x2='100' y2='40' style='fill:red;'/>\n"
                 "<g clip-path='url(#c)'><circle cx='50' cy='30' r='5'/></g>\n"
                 "<path id='rule' d='M 0 45 h 100' stroke='black'/>\n"
                 "<defs><clipPath id='c'><rect width='100' height='50'/></clipPath></defs>\n"
                 "</svg>\n");
    pugi::xml_document doc;
    std::vector<std::string> warnings;
    bendAndReload(path, "arch", 0.3, doc, &warnings);
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.attribute("xmlns").value(), "http://www.w3.org/2000/svg");
    EXPECT_STREQ(root.child_value("title"), "Quadrix & co");
    // The rect, the line, the circle, the path and the clip's rect are bent. The line and
    // the straight path stay unfilled, the others keep their fill.
    EXPECT_EQ(doc.select_nodes("//path").size(), 5u);
    EXPECT_STREQ(doc.select_node("//path[@id='rule']").node().attribute("fill").value(), "none");
    EXPECT_FALSE(doc.select_node("//path[@class='box']").node().attribute("fill"));
    const pugi::xml_node line = doc.select_node("//path[@class='line']").node();
    EXPECT_FALSE(line.attribute("fill"));
    EXPECT_STREQ(line.attribute("style").value(), "fill:none");

    std::string all;
    for (const std::string& w : warnings) {
        all += w + "\n";
    }
    EXPECT_NE(all.find("bent <rect> elements became <path>: the style sheet's rules for rect"),
              std::string::npos)
        << all;
    EXPECT_EQ(all.find("bent <line>"), std::string::npos) << ".line is a class, not a type";

    // A Latin-1 file is written in UTF-8, and says so.
    const std::string latin = writeDoc(dir, "latin.svg",
                                       "<?xml version='1.0' encoding='ISO-8859-1'?>\n"
                                       "<svg xmlns='http://www.w3.org/2000/svg'><title>caf\xe9"
                                       "</title><rect width='10' height='10'/></svg>\n");
    pugi::xml_document recoded;
    bendAndReload(latin, "flat", 0, recoded);
    EXPECT_EQ(
        warp_test::readFile(latin + ".out.svg").find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        0u);
    EXPECT_STREQ(recoded.document_element().child_value("title"), "caf\xc3\xa9");
}
