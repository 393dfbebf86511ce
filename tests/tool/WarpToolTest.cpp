// SPDX-License-Identifier: MIT
// The quadrix-warp program itself: its files, messages and exit status.
#include <cmath>
#include <string>
#include <vector>

#include "WarpGeometry.h"
#include "WarpToolSupport.h"
#include "geometry/RBoxPoint.h"
#include "persistence/RStream.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixPreset.h"

#include <2geom/bezier-curve.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using warp_test::exists;
using warp_test::readFile;
using warp_test::runTool;
using warp_test::writeFile;

std::string sample(const char* name) {
    return warp_test::artworkDir() + "/" + name;
}

std::string q(const std::string& s) {
    return "'" + s + "'";
}

bool hasName(pugi::xml_node n, const char* local) {
    // pugixml does not resolve namespaces, so name() includes any prefix: "svg:defs" would not
    // match "defs".
    return std::string(n.name()) == local;
}

// Whether n sits inside something that is not drawn where it stands.
bool inReference(pugi::xml_node n) {
    // The walk starts at the parent, so a <defs> node does not count as being inside itself. It
    // ends at the null node above the document.
    for (pugi::xml_node p = n.parent(); p; p = p.parent()) {
        if (hasName(p, "defs") || hasName(p, "symbol") || hasName(p, "clipPath")) {
            return true;
        }
    }
    return false;
}

// The transforms from n's frame to the root's user space.
Geom::Affine toRoot(pugi::xml_node n) {
    Geom::Affine m = Geom::identity();
    // The document node has no parent, which ends the loop after the root element's own transform
    // has been included.
    for (pugi::xml_node p = n; p && p.parent(); p = p.parent()) {
        Geom::Affine own;
        // A missing attribute yields an empty string, so parseTransform() has to accept that as
        // well. EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(warp::parseTransform(p.attribute("transform").value(), own, nullptr));
        // 2geom applies the left factor first, so the inner transform stays on the left. With
        // translate(10 0) on a path inside a scale(2) group, the path's origin goes to (10, 0) and
        // then to (20, 0).
        m = m * own;
    }
    return m;
}

int countElements(const pugi::xml_document& doc, const char* name) {
    return static_cast<int>(doc.select_nodes((std::string("//") + name).c_str()).size());
}

bool readEnvelope(const std::string& path, RQuadrix& env) {
    RFileStream in(path, RFileStream::Read);
    // read() reports success as 0, and it is tried only when the file has opened.
    return in.isGood() && env.read(in) == 0;
}

}  // namespace

// Every bent outline's points, taken back through the stored envelope, land in its source
// rectangle: the bent artwork lies inside the envelope.
TEST(WarpTool, BendsTheSamplesInsideTheEnvelope) {
    struct Case {
        const char* file;
        const char* preset;
        const char* bend;
    };
    // The bends cover both signs and the full value 1, over both samples. They are kept as text
    // because they go onto the command line as written.
    const Case cases[] = {{"logo.svg", "arch", "0.5"},   {"logo.svg", "wave", "-0.4"},
                          {"shapes.svg", "rise", "1"},   {"shapes.svg", "flag", "0.3"},
                          {"shapes.svg", "arc", "-0.5"}, {"logo.svg", "lower-arc", "1"},
                          {"logo.svg", "bulge", "0.4"},  {"shapes.svg", "upper-arc", "0.7"}};
    const std::string dir = warp_test::freshScratch();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.preset + " " + c.bend);
        // The three names are the same for each case, so from the second case on the tool writes
        // over existing files.
        const std::string out = dir + "/out.svg";
        const std::string env = dir + "/env.qdx";
        const std::string png = dir + "/preview.png";
        // The saved envelope tells the test which bend the tool really used. The tolerance given
        // here and the margin below belong together: change one and the other has to follow.
        const warp_test::RunResult r = runTool(
            q(sample(c.file)) + " -o " + q(out) + " --preset " + c.preset + " --bend " + c.bend +
            " --tolerance 0.01 --save-envelope " + q(env) + " --preview " + q(png));
        ASSERT_EQ(r.status, 0) << r.err;

        pugi::xml_document in, doc;
        ASSERT_TRUE(in.load_file(sample(c.file).c_str()));
        const pugi::xml_parse_result parsed = doc.load_file(out.c_str());
        ASSERT_TRUE(parsed) << parsed.description();
        // These elements are carried over and not bent, so their counts must match the input's.
        for (const char* unbent : {"image", "title", "defs"}) {
            EXPECT_EQ(countElements(doc, unbent), countElements(in, unbent)) << unbent;
        }
        EXPECT_EQ(countElements(doc, "text"), 0) << "text is outlined by default";
        EXPECT_EQ(countElements(doc, "use"), 0) << "every clone is expanded into a bent copy";
        for (const char* shape : {"rect", "circle", "ellipse", "line", "polyline", "polygon"}) {
            // A drawn basic shape has to come out as a path, since its own attributes cannot
            // describe a bent outline. Only those held in defs, symbol or clipPath may stay.
            for (pugi::xpath_node x : doc.select_nodes((std::string("//") + shape).c_str())) {
                EXPECT_TRUE(inReference(x.node())) << "a <" << shape << "> is left unbent";
            }
        }
        // These eight bytes are the PNG signature. A missing preview reads as an empty string and
        // fails the comparison too.
        EXPECT_EQ(readFile(png).compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);

        RQuadrix envelope;
        ASSERT_TRUE(readEnvelope(env, envelope));
        double ox, oy, w, h;
        RBoxPoint* handles;
        // Only the source rectangle is used here: origin ox, oy and size w, h. The handles are
        // fetched because the call returns everything together.
        envelope.getData(&handles, ox, oy, w, h);
        // Points lie within the tolerance of the envelope; the margin adds a fifth of it for
        // the inverse search's resolution (1e-4 in envelope units) and the written decimals.
        const double margin = 0.012;
        // Counts the points tested, so that a drawing in which no path was found cannot pass by
        // having nothing to check.
        int checked = 0;
        for (pugi::xpath_node x : doc.select_nodes("//path")) {
            const pugi::xml_node p = x.node();
            if (inReference(p)) {
                continue;
            }
            Geom::PathVector pv;
            ASSERT_TRUE(warp::parsePathData(p.attribute("d").value(), pv, nullptr));
            // Path data is written in the frame of its enclosing groups, while the envelope works
            // in the root's user space, so toRoot() has to be applied before the inverse.
            for (const warp::Subpath& sub : warp::toCubicSubpaths(pv, toRoot(p), 1e-3)) {
                for (const warp::Cubic& seg : sub.segments) {
                    const Geom::CubicBezier b(seg.p[0], seg.p[1], seg.p[2], seg.p[3]);
                    // The start and the middle of each segment are enough: a segment's end is
                    // normally the next one's start, and the middle catches a curve that swings
                    // out between its ends.
                    for (double t : {0.0, 0.5}) {
                        const Geom::Point at = b.pointAt(t);
                        RBoxPoint s(at[Geom::X], at[Geom::Y]);
                        // xforminv() replaces s with its position in the source rectangle, so the
                        // limits below are those of the unbent box.
                        envelope.xforminv(s);
                        ++checked;
                        ASSERT_GE(s.xval(), ox - margin) << at;
                        ASSERT_LE(s.xval(), ox + w + margin) << at;
                        ASSERT_GE(s.yval(), oy - margin) << at;
                        ASSERT_LE(s.yval(), oy + h + margin) << at;
                    }
                }
            }
        }
        EXPECT_GT(checked, 100);
    }
}

TEST(WarpTool, ReportsWhatItLeavesUnbentAndCarriesTheRestThrough) {
    const std::string dir = warp_test::freshScratch();
    const std::string out = dir + "/out.svg";
    const warp_test::RunResult r =
        runTool(q(sample("shapes.svg")) + " -o " + q(out) + " --text keep");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = sample("shapes.svg");
    for (const std::string w :
         {":44: <text>: left as it is: text is not bent", ":47: <image>: left as it is"}) {
        // An entry starting with ':' continues the file name directly, giving "shapes.svg:44:
        // <text>: ...". The 44 and 47 are lines of the sample, so adding a line above them there
        // breaks this test.
        EXPECT_NE(
            r.err.find("quadrix-warp: warning: " + (w[0] == ':' ? file + w : file + ": " + w)),
            std::string::npos)
            << w << "\n"
            << r.err;
    }
    // The output is checked both as text and as a tree. pugixml's default parse drops comments and
    // the XML declaration, so those can be seen only in the text.
    const std::string text = readFile(out);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    // Every group keeps its transform; the symbol's clone is expanded into a bent copy.
    EXPECT_STREQ(doc.select_node("//g[@id='label']").node().attribute("transform").value(),
                 "translate(380 340) scale(0.8)");
    EXPECT_STREQ(doc.select_node("//g[@id='tilted']").node().attribute("transform").value(),
                 "translate(120 330) rotate(-12)");
    // An expanded clone is not left unbent, so no warning may mention it.
    EXPECT_EQ(r.err.find("<use>"), std::string::npos) << r.err;
    EXPECT_FALSE(doc.select_node("//use"));
    // What is not bent comes through as it was: the editor's element, the comments, the
    // gradient, the symbol's circle, the path's own attributes.
    EXPECT_NE(text.find("<ed:settings grid=\"10\" snap=\"true\"/>"), std::string::npos);
    EXPECT_NE(text.find("<!-- Every command: absolute, then relative"), std::string::npos);
    EXPECT_NE(text.find("<symbol id=\"pin\" viewBox=\"0 0 20 20\"><circle cx=\"10\""),
              std::string::npos);
    const pugi::xml_node commands = doc.select_node("//path[@id='commands']").node();
    EXPECT_STREQ(commands.attribute("fill").value(), "#8ecae6");
    // The first attribute is still id, so rewriting the path data must not put another attribute
    // in front of it.
    EXPECT_EQ(std::string(commands.first_attribute().name()), "id");
    // Position 0 means that nothing comes before the declaration and that the comment ahead of the
    // root element is kept right after it.
    EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- One of every shape"), 0u);
}

// A stored envelope is fitted onto the new artwork's box: a wave stored over the logo and
// used on the shapes is the same wave built over the shapes' box.
TEST(WarpTool, FitsAStoredEnvelopeOntoTheArtwork) {
    const std::string dir = warp_test::freshScratch();
    const std::string logoEnv = dir + "/logo.qdx";
    const std::string shapesEnv = dir + "/shapes.qdx";
    const std::string direct = dir + "/direct.qdx";
    // Three runs follow: this one stores the wave over the logo, the second refits that record to
    // the shapes and saves the result, and the third builds the wave over the shapes directly.
    ASSERT_EQ(runTool(q(sample("logo.svg")) + " -o " + q(dir + "/a.svg") +
                      " --preset wave --bend -0.3 --save-envelope " + q(logoEnv))
                  .status,
              0);
    const warp_test::RunResult r =
        runTool(q(sample("shapes.svg")) + " -o " + q(dir + "/b.svg") + " --envelope " + q(logoEnv) +
                " --save-envelope " + q(shapesEnv));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(runTool(q(sample("shapes.svg")) + " -o " + q(dir + "/c.svg") +
                      " --preset wave --bend -0.3 --save-envelope " + q(direct))
                  .status,
              0);
    RQuadrix fitted, built;
    ASSERT_TRUE(readEnvelope(shapesEnv, fitted));
    ASSERT_TRUE(readEnvelope(direct, built));
    double fx, fy, fw, fh, bx, by, bw, bh;
    RBoxPoint *fHandles, *bHandles;
    fitted.getData(&fHandles, fx, fy, fw, fh);
    built.getData(&bHandles, bx, by, bw, bh);
    // The refitted envelope must have taken the shapes' box and dropped the logo's.
    EXPECT_NEAR(fx, bx, 1e-9);
    EXPECT_NEAR(fy, by, 1e-9);
    EXPECT_NEAR(fw, bw, 1e-9);
    EXPECT_NEAR(fh, bh, 1e-9);
    // Equal boxes alone would not show that the wave survived the refit, so the handles are
    // compared as well.
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(fHandles[i].distance(bHandles[i]), 0.0, 1e-9) << "handle " << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(fitted.getSideHandle(3, i)->distance(*built.getSideHandle(3, i)), 0.0, 1e-9);
        EXPECT_NEAR(fitted.getSideHandle(2, i)->distance(*built.getSideHandle(2, i)), 0.0, 1e-9);
    }
    // Bending through either gives the same drawing.
    EXPECT_EQ(readFile(dir + "/b.svg"), readFile(dir + "/c.svg"));
}

TEST(WarpTool, RejectsBadInputWithStatusTwoAndWritesNothing) {
    const std::string dir = warp_test::freshScratch();
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'>";
    writeFile(dir + "/notxml.svg", "<svg><g></svg>");
    writeFile(dir + "/html.svg", "<html/>");
    writeFile(dir + "/badpath.svg", svg + "\n<path d='M 0 0 L 5 5 Q 1'/></svg>");
    // Points come in pairs, and the 3 has no partner.
    writeFile(dir + "/badpoints.svg", svg + "<polygon points='1 2 3'/></svg>");
    writeFile(dir + "/good.svg", svg + "<rect width='10' height='5'/></svg>");
    // 50 bytes: a record cut off inside its fixed part.
    writeFile(dir + "/short.qdx", std::string(50, '\1'));
    // A real run supplies a valid record. It must also write a drawing, which is removed again
    // below.
    ASSERT_EQ(runTool(q(dir + "/good.svg") + " -o " + q(dir + "/seed.svg") + " --save-envelope " +
                      q(dir + "/whole.qdx"))
                  .status,
              0);
    // The valid record plus one byte: reading the record succeeds, so the tool has to notice that
    // the stream has not ended.
    writeFile(dir + "/long.qdx", readFile(dir + "/whole.qdx") + "x");
    std::remove((dir + "/seed.svg").c_str());
    // Taken after the last setup step, when eight files remain. Any file a failing run adds raises
    // the count, whatever its name, so new fixtures must be written above this line.
    const int files = warp_test::entryCount(dir);

    struct Case {
        const char* name;
        std::string args;
        std::string message;
    };
    const std::string good = q(dir + "/good.svg");
    // Each message is only searched for within stderr, so a fragment is enough where the exact
    // wording does not matter, such as "excludes" or "--bend".
    const Case cases[] = {
        {"missing input", q(dir + "/none.svg"),
         dir + "/none.svg: cannot read: No such file or directory"},
        {"not XML", q(dir + "/notxml.svg"), dir + "/notxml.svg:1:"},
        {"not SVG", q(dir + "/html.svg"), dir + "/html.svg: not an SVG document"},
        {"bad path data", q(dir + "/badpath.svg"),
         dir + "/badpath.svg:2: <path>: malformed path data at offset 15"},
        {"bad points", q(dir + "/badpoints.svg"), dir + "/badpoints.svg:1: <polygon>"},
        {"record cut short", good + " --envelope " + q(dir + "/short.qdx"),
         dir + "/short.qdx: not an envelope record"},
        {"record with trailing bytes", good + " --envelope " + q(dir + "/long.qdx"),
         dir + "/long.qdx: not an envelope record: more bytes follow"},
        {"missing record", good + " --envelope " + q(dir + "/none.qdx"),
         dir + "/none.qdx: cannot open"},
        {"unknown preset", good + " --preset twist", "unknown preset 'twist' (presets: flat,"},
        {"bad tolerance", good + " --tolerance -1", "--tolerance must be a positive number"},
        {"bend that is no number", good + " --bend much", "--bend"},
        {"preset and record", good + " --preset arc --envelope " + q(dir + "/whole.qdx"),
         "excludes"},
        {"output directory missing", good + " -o " + q(dir + "/no/such/out.svg"),
         dir + "/no/such/out.svg: cannot write there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that names its own output is run as it stands. The others ask for a drawing, a
        // preview and a record, so that each kind of output has the chance to be left behind.
        const std::string out = c.args.find(" -o ") == std::string::npos
                                    ? " -o " + q(dir + "/out.svg") + " --preview " +
                                          q(dir + "/out.png") + " --save-envelope " +
                                          q(dir + "/out.qdx")
                                    : std::string();
        const warp_test::RunResult r = runTool(c.args + out);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("quadrix-warp: error: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // No output, no preview, no record, and no temporary file left behind.
        EXPECT_FALSE(exists(dir + "/out.svg"));
        EXPECT_EQ(warp_test::entryCount(dir), files);
    }
}

TEST(WarpTool, LeavesAnExistingOutputAloneOnError) {
    const std::string dir = warp_test::freshScratch();
    writeFile(dir + "/out.svg", "before");
    writeFile(dir + "/bad.svg", "<svg xmlns='http://www.w3.org/2000/svg'><path d='M'/></svg>");
    // M without coordinates is malformed, so the run fails although its output path is valid and
    // already taken.
    EXPECT_EQ(runTool(q(dir + "/bad.svg") + " -o " + q(dir + "/out.svg")).status, 2);
    // Opening the output for writing before the input has been checked would have emptied this
    // file.
    EXPECT_EQ(readFile(dir + "/out.svg"), "before");
    // The two entries are out.svg and bad.svg; a leftover temporary file would make three.
    EXPECT_EQ(warp_test::entryCount(dir), 2);
}

TEST(WarpTool, HelpListsEveryOptionWithExamples) {
    const warp_test::RunResult r = runTool("--help");
    EXPECT_EQ(r.status, 0);
    // Help that was asked for belongs on stdout, so stderr is not searched.
    const std::string& help = r.out;
    for (const char* option :
         {"INPUT", "--output", "--preset", "--bend", "--envelope", "--save-envelope", "--tolerance",
          "--preview", "Examples:", "quadrix-warp logo.svg -o", "Exit status"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    // Looping over the preset enum makes the help name each preset, including ones added later.
    // The cast relies on the values running from 0 to kQuadrixPresetCount - 1 without gaps.
    for (int i = 0; i < kQuadrixPresetCount; ++i) {
        EXPECT_NE(help.find(presetName(static_cast<RQuadrixPreset>(i))), std::string::npos);
    }
}
