// SPDX-License-Identifier: MIT
// What editors' files hold, bent faithfully: shapes that carry stale geometry, editor shape
// parameters, transforms with strokes and paints, clip paths and masks, clones, switches,
// hidden and off-page art, the fit, the page's size, and coordinates that overflow.
#include <string>
#include <vector>

#include "WarpDocument.h"
#include "WarpEnvelope.h"
#include "WarpError.h"
#include "WarpToolSupport.h"
#include "quadrix/RQuadrix.h"

#include <gtest/gtest.h>

namespace {

const char* const kOpen =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' "
    "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' viewBox='0 0 200 100'>\n";

// A document bent through an arch over its fit and read back.
struct Bent {
    std::string text;
    pugi::xml_document doc;
    std::vector<warp::Warning> warnings;
    Geom::OptRect bounds;

    pugi::xml_node byId(const char* id) const {
        return doc.find_node(
            [&](pugi::xml_node n) { return std::string(n.attribute("id").value()) == id; });
    }
    std::string allWarnings() const {
        std::string all;
        for (const warp::Warning& w : warnings) {
            all += w.kind + ": " + w.message + "\n";
        }
        return all;
    }
};

void bend(const std::string& body, Bent& out, const warp::ArtworkOptions& options = {},
          const char* root = kOpen) {
    const std::string dir = warp_test::freshScratch();
    const std::string path = dir + "/in.svg";
    warp_test::writeFile(path, std::string(root) + body + "</svg>\n");
    warp::SvgArtwork art(path, options);
    out.bounds = art.bounds();
    RQuadrix q;
    warp::presetEnvelope(q, "arch", 0.5, art.envelopeBox());
    art.bend(q, 0.01);
    out.warnings = art.warnings();
    {
        warp::AtomicFile file(dir + "/out.svg");
        art.save(file);
        file.commit();
    }
    out.text = warp_test::readFile(dir + "/out.svg");
    ASSERT_TRUE(out.doc.load_string(out.text.c_str())) << out.text;
}

std::string failure(const std::string& body, const warp::ArtworkOptions& options = {}) {
    const std::string dir = warp_test::freshScratch();
    warp_test::writeFile(dir + "/in.svg", std::string(kOpen) + body + "</svg>\n");
    try {
        warp::SvgArtwork art(dir + "/in.svg", options);
    } catch (const warp::WarpError& e) {
        return e.what();
    }
    return "";
}

int count(const Bent& b, const char* xpath) {
    return static_cast<int>(b.doc.select_nodes(xpath).size());
}

}  // namespace

// A converted shape drops every attribute of its old geometry (editors write a d beside a
// circle's r), and every editor parameter that would rebuild the unbent shape on opening.
TEST(WarpFaithful, DropsStaleGeometryAndEditorShapeParameters) {
    Bent b;
    bend(
        "<circle id='c' cx='50' cy='50' r='20' d='M 0 0 L 5 5'/>\n"
        "<polygon id='p' points='100,10 150,10 120,60' d='M 1 1 L 2 2'/>\n"
        "<path id='arc' sodipodi:type='arc' sodipodi:cx='170' sodipodi:cy='50' "
        "sodipodi:rx='20' sodipodi:ry='20' sodipodi:start='0' sodipodi:end='3' "
        "sodipodi:open='true' sodipodi:nodetypes='cc' inkscape:label='kept' "
        "d='M 190 50 A 20 20 0 0 1 150 50'/>\n"
        "<g inkscape:path-effect='#e'><path id='lpe' inkscape:path-effect='#e' "
        "inkscape:original-d='M 0 90 L 200 90' d='M 0 90 L 200 90'/></g>\n",
        b);
    for (const char* id : {"c", "p", "arc", "lpe"}) {
        SCOPED_TRACE(id);
        const pugi::xml_node n = b.byId(id);
        EXPECT_STREQ(n.name(), "path");
        int ds = 0;
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            const std::string name = a.name();
            ds += name == "d";
            EXPECT_TRUE(name == "id" || name == "d" || name == "inkscape:label" || name == "fill")
                << name;
        }
        EXPECT_EQ(ds, 1);
    }
    EXPECT_STREQ(b.byId("arc").attribute("inkscape:label").value(), "kept");
    EXPECT_FALSE(b.doc.select_node("//g").node().attribute("inkscape:path-effect"));
    // The written file parses with a strict reader too: no attribute twice.
    EXPECT_EQ(b.text.find("d=\"M 0 0 L 5 5\""), std::string::npos);
}

// Transforms stay where they are and the outlines are written in their own frames, so that
// strokes, gradients and patterns keep their sizes and places; a paint in user space
// follows the bend.
TEST(WarpFaithful, KeepsStrokesAndPaintsAttachedUnderTransforms) {
    Bent b;
    bend(
        "<defs><linearGradient id='lg' gradientUnits='userSpaceOnUse' x1='0' x2='1000'>"
        "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>"
        "</linearGradient></defs>\n"
        "<g id='small' transform='matrix(0.1 0 0 0.1 10 10)'>"
        "<rect id='r' width='1000' height='500' stroke-width='20' stroke='black' "
        "fill='url(#lg)'/></g>\n"
        "<rect x='120' y='20' width='60' height='60'/>\n",
        b);
    EXPECT_STREQ(b.byId("small").attribute("transform").value(), "matrix(0.1 0 0 0.1 10 10)");
    const pugi::xml_node r = b.byId("r");
    EXPECT_STREQ(r.attribute("stroke-width").value(), "20");
    // The gradient in user space follows the bend: the rect paints with a copy whose
    // transform is the bend's nearest affine map over the rect.
    EXPECT_STREQ(r.attribute("fill").value(), "url(#lg-bent1)");
    const pugi::xml_node copy = b.byId("lg-bent1");
    EXPECT_STREQ(copy.name(), "linearGradient");
    EXPECT_EQ(std::string(copy.attribute("gradientTransform").value()).find("matrix("), 0u);
    EXPECT_EQ(copy.select_nodes("stop").size(), 2u);
    EXPECT_FALSE(b.byId("lg").attribute("gradientTransform"));
    // In the rect's own frame its corners sit near (0, 0) and (1000, 500), not a tenth.
    Geom::PathVector pv;
    ASSERT_TRUE(warp::parsePathData(r.attribute("d").value(), pv, nullptr));
    const Geom::OptRect box = pv.boundsExact();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->left(), 0, 1);
    EXPECT_NEAR(box->right(), 1000, 1);
    EXPECT_GT(box->height(), 500);  // the arch raises the top
}

// A clip path and a mask are bent with what they frame, in that element's coordinates; one
// shared by elements under different transforms is copied for each; bounding-box units
// become user space.
TEST(WarpFaithful, BendsClipPathsAndMasksWithWhatTheyFrame) {
    Bent b;
    bend(
        "<defs>"
        "<clipPath id='c'><rect id='cr' width='80' height='40'/></clipPath>"
        "<clipPath id='box' clipPathUnits='objectBoundingBox'>"
        "<rect width='0.5' height='1'/></clipPath>"
        "<mask id='m'><rect id='mr' x='120' width='80' height='100' fill='white'/></mask>"
        "</defs>\n"
        "<g id='a' clip-path='url(#c)'><rect width='100' height='50'/></g>\n"
        "<g id='b' transform='translate(0 50) rotate(10)' style='clip-path:url(#c)'>"
        "<rect width='100' height='50'/></g>\n"
        "<rect id='boxed' x='100' y='0' width='40' height='20' clip-path='url(#box)'/>\n"
        "<rect id='masked' x='120' y='0' width='80' height='100' mask='url(#m)'/>\n",
        b);
    EXPECT_EQ(count(b, "//clipPath"), 3);
    EXPECT_STREQ(b.byId("a").attribute("clip-path").value(), "url(#c)");
    const std::string style = b.byId("b").attribute("style").value();
    ASSERT_EQ(style.find("clip-path:url(#c-bent1)"), 0u) << style;
    EXPECT_STREQ(b.byId("c-bent1").first_child().name(), "path");
    EXPECT_STREQ(b.byId("cr").name(), "path");
    // The copy was bent in its own place: its outline differs from the original's.
    EXPECT_STRNE(b.byId("c-bent1").first_child().attribute("d").value(),
                 b.byId("cr").attribute("d").value());
    const pugi::xml_node boxClip = b.byId("box");
    EXPECT_STREQ(boxClip.attribute("clipPathUnits").value(), "userSpaceOnUse");
    EXPECT_EQ(std::string(boxClip.first_child().attribute("transform").value())
                  .find("matrix(40 0 0 20 100 0)"),
              0u);
    EXPECT_STREQ(b.byId("mr").name(), "path");
    const pugi::xml_node mask = b.byId("m");
    EXPECT_STREQ(mask.attribute("maskUnits").value(), "userSpaceOnUse");
    // The region takes in the bent content, raised above the page's top by the arch.
    EXPECT_LT(std::stod(mask.attribute("y").value()), -10);
    EXPECT_EQ(b.allWarnings().find("clip"), std::string::npos) << b.allWarnings();
}

// Each clone becomes a bent copy of what it shows: a shape, a group, a symbol placed through
// its viewBox, a clone of a clone. The copies hold no duplicate ids.
TEST(WarpFaithful, ExpandsClonesIntoBentCopies) {
    Bent b;
    bend(
        "<defs><rect id='dot' width='10' height='10'/>"
        "<g id='pair'><circle cx='5' cy='5' r='5'/><use xlink:href='#dot' x='20'/></g>"
        "<symbol id='sym' viewBox='0 0 10 10'><rect width='10' height='10'/></symbol></defs>\n"
        "<use id='u1' xlink:href='#dot' x='10' y='10' fill='red'/>\n"
        "<use id='u2' href='#pair' transform='translate(50 50)'/>\n"
        "<use id='u3' href='#sym' x='150' y='20' width='40' height='40'/>\n"
        "<use id='u4' href='#u1' x='100'/>\n",
        b);
    EXPECT_EQ(count(b, "//use"), 1);  // the one inside the template group stays there
    EXPECT_STREQ(b.byId("u1").name(), "g");
    EXPECT_STREQ(b.byId("u1").attribute("fill").value(), "red");
    EXPECT_STREQ(b.byId("u1").attribute("transform").value(), "translate(10 10)");
    EXPECT_STREQ(b.byId("u1").first_child().name(), "path");
    EXPECT_EQ(count(b, "//*[@id='dot']"), 1);
    // The pair: its circle and its nested clone, both bent.
    EXPECT_EQ(count(b, "//g[@id='u2']//path"), 2);
    // The symbol: scaled by 4 onto its 40 x 40 viewport.
    EXPECT_EQ(std::string(b.byId("u3").first_child().attribute("transform").value())
                  .find("matrix(4 0 0 4 0 0)"),
              0u);
    // A clone of a clone: the copy of u1's expansion.
    EXPECT_EQ(count(b, "//g[@id='u4']//path"), 1);
    // The fit takes in the clones: the symbol reaches x = 190.
    ASSERT_TRUE(b.bounds);
    EXPECT_NEAR(b.bounds->right(), 190, 1e-9);
}

TEST(WarpFaithful, RefusesReferencesThatRecurseOrExplode) {
    EXPECT_NE(failure("<g id='a'><use href='#a'/></g>").find("recurses"), std::string::npos);
    EXPECT_NE(
        failure("<g id='a'><use href='#b'/></g><g id='b'><use href='#a'/></g>").find("recurses"),
        std::string::npos);
    // Twenty levels, each cloning the one below twice: a million copies.
    std::string body = "<defs><rect id='l0' width='1' height='1'/>";
    for (int i = 1; i <= 20; ++i) {
        const std::string below = "#l" + std::to_string(i - 1);
        body += "<g id='l" + std::to_string(i) + "'><use href='" + below + "'/><use href='" +
                below + "'/></g>";
    }
    body += "</defs><use href='#l20'/>";
    EXPECT_NE(failure(body).find("expand past"), std::string::npos);
}

// Of a switch only the branch a renderer shows is bent (editors export a foreign object
// with a required extension, then the plain drawing).
TEST(WarpFaithful, BendsTheBranchOfASwitchThatIsShown) {
    Bent b;
    bend(
        "<switch><foreignObject requiredExtensions='http://ns.example/ext' width='10' "
        "height='10'><rect id='foreign' width='5' height='5'/></foreignObject>"
        "<g systemLanguage='fr'><rect id='french' width='200' height='100'/></g>"
        "<g id='shown'><rect id='r' width='200' height='100'/></g>"
        "<g><rect id='later' width='200' height='100'/></g></switch>\n",
        b);
    EXPECT_STREQ(b.byId("r").name(), "path");
    for (const char* id : {"foreign", "french", "later"}) {
        EXPECT_STREQ(b.byId(id).name(), "rect") << id;
    }
}

// Hidden layers and art off the page stay in the file but out of the fit; --fit page and
// --fit ID choose the box.
TEST(WarpFaithful, FitsTheVisibleArtworkThePageOrOneElement) {
    const std::string body =
        "<g style='display:none'><rect id='hidden' x='-500' width='50' height='50'/></g>\n"
        "<g visibility='hidden'><rect id='invisible' x='-400' width='50' height='50'/>"
        "<rect id='shown' visibility='visible' x='20' y='20' width='10' height='10'/></g>\n"
        "<rect id='off' x='900' y='0' width='50' height='50'/>\n"
        "<g id='logo'><rect id='main' x='10' y='10' width='100' height='50'/></g>\n";
    Bent drawing;
    bend(body, drawing);
    ASSERT_TRUE(drawing.bounds);
    EXPECT_EQ(*drawing.bounds, Geom::Rect(10, 10, 110, 60));
    EXPECT_STREQ(drawing.byId("hidden").name(), "rect");
    EXPECT_STREQ(drawing.byId("invisible").name(), "rect");
    EXPECT_STREQ(drawing.byId("shown").name(), "path");
    EXPECT_STREQ(drawing.byId("off").name(), "path");

    warp::ArtworkOptions page;
    page.fit = "page";
    Bent paged;
    bend(body, paged, page);
    EXPECT_EQ(*paged.bounds, Geom::Rect(0, 0, 200, 100));

    warp::ArtworkOptions one;
    one.fit = "main";
    Bent only;
    bend(body, only, one);
    EXPECT_EQ(*only.bounds, Geom::Rect(10, 10, 110, 50 + 10));
    EXPECT_STREQ(only.byId("main").name(), "path");
    EXPECT_STREQ(only.byId("off").name(), "rect");
    EXPECT_STREQ(only.byId("shown").name(), "rect");

    one.fit = "nothing-here";
    EXPECT_NE(failure(body, one).find("--fit: no element has the id \"nothing-here\""),
              std::string::npos);
}

// The view grows, and each absolute size with it in its own unit; a percentage stays.
TEST(WarpFaithful, GrowsEachAbsoluteSizeWithTheView) {
    Bent b;
    bend("<rect x='10' y='10' width='180' height='80'/>\n", b, {},
         "<svg xmlns='http://www.w3.org/2000/svg' width='100%' height='297mm' "
         "viewBox='0 0 200 100'>\n");
    const pugi::xml_node root = b.doc.document_element();
    EXPECT_STREQ(root.attribute("viewBox").value(), "0 -40 200 140");
    EXPECT_STREQ(root.attribute("width").value(), "100%");
    EXPECT_STREQ(root.attribute("height").value(), "415.8mm");
}

// Coordinates that overflow once placed are left as they were, never written as nan or
// inf, and they neither spoil the fit nor the other shapes.
TEST(WarpFaithful, NeverWritesNonFiniteNumbers) {
    Bent b;
    bend(
        "<path id='huge' d='M 0 0 A 1e308 1e308 0 0 1 10 10'/>\n"
        "<rect id='far' width='10' height='10' transform='translate(1e308 1e308)'/>\n"
        "<rect id='ok' x='10' y='10' width='100' height='50'/>\n",
        b);
    EXPECT_EQ(b.text.find("nan"), std::string::npos) << b.text;
    EXPECT_EQ(b.text.find("inf"), std::string::npos) << b.text;
    ASSERT_TRUE(b.bounds);
    EXPECT_EQ(b.bounds->right(), 110);
    EXPECT_EQ(b.bounds->bottom(), 60);
    EXPECT_STREQ(b.byId("ok").name(), "path");
    EXPECT_STREQ(b.byId("far").name(), "rect");
    EXPECT_NE(b.allWarnings().find("nonfinite"), std::string::npos) << b.allWarnings();
}

// Tens of thousands of nested groups: walked without recursion, in linear time.
TEST(WarpFaithful, WalksDeeplyNestedGroups) {
    std::string body;
    const int depth = 20000;
    for (int i = 0; i < depth; ++i) {
        body += "<g>";
    }
    body += "<rect id='deep' width='100' height='50'/>";
    for (int i = 0; i < depth; ++i) {
        body += "</g>";
    }
    Bent b;
    bend(body + "\n", b);
    EXPECT_STREQ(b.byId("deep").name(), "path");
}
