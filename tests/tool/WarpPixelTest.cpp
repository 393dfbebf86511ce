// SPDX-License-Identifier: MIT
// The pixel check of faithfulness: each fixture is bent by the tool, the bent file is
// rendered by librsvg, and the rendering is compared with the input's rendering pulled back
// pixel by pixel through the envelope the tool saved. Antialiasing and strokes that keep
// their width while the art around them stretches are forgiven up to a few pixels.
//
// The driver's --artwork= names the fixtures directory (tests/tool/fixtures); each test
// leaves input.png, output.png, warped.png (the input pulled back) and wrong.png (the wrong
// pixels in red) in its scratch directory.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "PixelRaster.h"
#include "WarpToolSupport.h"
#include "geometry/RBoxPoint.h"
#include "persistence/RStream.h"
#include "quadrix/RQuadrix.h"

#include <dirent.h>
#include <gtest/gtest.h>

namespace {

using pixel::Frame;
using pixel::Raster;
using pixel::View;

// Long side of the output's rendering: enough for strokes of a unit or two to show, small
// enough for the whole table to run in seconds.
constexpr double kLongSide = 512;
// A pixel is wrong past this difference (largest premultiplied channel, of 255) from every
// pixel of the other rendering within kRadius of it.
constexpr int kThreshold = 64;
constexpr int kRadius = 3;
// The most wrong pixels a fixture may have, as a share of the pixels inked in either
// rendering.
constexpr double kMostWrong = 0.02;
// How far (pixels) the envelope's box may lie from the input's visible ink, for fixtures
// whose ink is their fill.
constexpr double kFitSlack = 4;

// Which runs of a fixture are expected to stay under kMostWrong; the others run and report
// their share, and are skipped with it while they fail.
enum Expect : unsigned { kNone = 0, kFlat = 1, kBent = 2, kBoth = kFlat | kBent };

struct PixelCase {
    const char* file;     // below the fixtures directory
    const char* options;  // further options for the tool
    unsigned passes;      // the runs expected to pass (Expect bits)
    bool fitsInk;         // the envelope's box must be the input's visible ink
};

// Each fixture's opening comment says what it holds. Not expected under the arch: the Tango
// help icon's strokes (about 15 px wide at this scale) keep their width where the bend
// stretches the art around them, which a pixel warp cannot show.
const PixelCase kCases[] = {
    {"pixel/plain-paths.svg", "", kBoth, false},
    {"pixel/group-matrix-strokes.svg", "", kBoth, false},
    {"pixel/gradient-wordmark.svg", "", kBoth, false},
    {"pixel/gradient-balloon.svg", "", kBoth, false},
    {"pixel/clip-mask-framed.svg", "", kBoth, false},
    {"pixel/clip-shared.svg", "", kBoth, false},
    {"pixel/use-clones.svg", "", kBoth, true},
    {"pixel/switch-illustrator.svg", "", kBoth, true},
    {"pixel/hidden-offpage.svg", "", kBoth, true},
    {"pixel/shape-with-d.svg", "", kBoth, false},
    {"pixel/sodipodi-arc.svg", "", kBoth, false},
    {"pixel/size-percent-mm.svg", "", kBoth, false},
    {"pixel/size-only-mm.svg", "", kBoth, false},
    {"pixel/text-dejavu.svg", "--text outline", kBoth, false},
    {"real/tango-media-record.svg", "", kBoth, false},
    {"real/tango-applications-games.svg", "", kBoth, false},
    {"real/tango-help-browser.svg", "", kFlat, false},
    {"real/adwaita-accessories-calculator-symbolic.svg", "", kBoth, false},
    {"real/postgresql-common-dependencies.svg", "--text outline", kBoth, false},
};

struct PixelRun {
    const char* name;
    const char* options;
    unsigned bit;
};

// The flat run maps every point to itself: whatever it gets wrong is the document rewrite's,
// not the bend's.
const PixelRun kRuns[] = {
    {"Arch", "--preset arch --bend 0.5", kBent},
    {"Flat", "--preset flat", kFlat},
};

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::string fixturePath(const char* file) {
    return warp_test::artworkDir() + "/" + file;
}

// The frame of a view at the scale that puts kLongSide pixels on its longer side.
Frame frameOf(const View& view, double scale) {
    Frame f;
    f.view = view;
    f.scale = scale;
    return f;
}

double scaleFor(const View& view) {
    return kLongSide / std::max(view.w, view.h);
}

// The input's rendering in its own view's frame.
void renderInput(const std::string& path, View& view, Frame& frame, Raster& raster) {
    std::string error;
    ASSERT_TRUE(pixel::documentView(path, view, error)) << error;
    frame = frameOf(view, scaleFor(view));
    ASSERT_TRUE(pixel::renderSvg(path, view, frame, raster, error)) << error;
}

void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << c.file;
}
void PrintTo(const PixelRun& run, std::ostream* os) {
    *os << run.name;
}

// Runs the tool on one fixture and compares; returns what is wrong ("" when nothing is) and
// leaves the images in dir. Harness failures (an input librsvg cannot render) are asserted.
void bendAndCompare(const PixelCase& c, const PixelRun& run, const std::string& dir,
                    std::string& failure) {
    const std::string input = fixturePath(c.file);
    const std::string output = dir + "/output.svg";
    const std::string envelope = dir + "/envelope.qdx";

    View inView, outView;
    Frame inFrame;
    Raster inRaster, outRaster;
    renderInput(input, inView, inFrame, inRaster);

    const warp_test::RunResult r =
        warp_test::runTool(quote(input) + " -o " + quote(output) + " --save-envelope " +
                           quote(envelope) + " " + run.options + " " + c.options);
    if (r.status != 0) {
        failure = "quadrix-warp failed with status " + std::to_string(r.status) + ": " + r.err;
        std::printf("[ PIXELS   ] %s (%s): quadrix-warp failed\n", c.file, run.name);
        return;
    }
    // One frame for the output and the warped input: the output's view, which holds the
    // input's. The input is rendered in its own view at the same scale.
    std::string error;
    double inPage[2], outPage[2];
    ASSERT_TRUE(pixel::documentView(input, inView, error, inPage)) << error;
    if (!pixel::documentView(output, outView, error, outPage)) {
        failure = "librsvg cannot read the output: " + error;
        std::printf("[ PIXELS   ] %s (%s): librsvg cannot read the output\n", c.file, run.name);
        return;
    }
    // An absolute width or height grows with the view: the drawing keeps its size on paper.
    const double inSpan[2] = {inView.w, inView.h}, outSpan[2] = {outView.w, outView.h};
    for (int k = 0; k < 2; ++k) {
        const double before = inPage[k] / inSpan[k], after = outPage[k] / outSpan[k];
        if (std::isfinite(before) && !(std::fabs(after / before - 1) < 1e-3)) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "the page's %s went from %.4g to %.4g px per user unit",
                          k == 0 ? "width" : "height", before, after);
            std::printf("[ PIXELS   ] %s (%s): %s\n", c.file, run.name, line);
            failure += (failure.empty() ? "" : "; ") + std::string(line);
        }
    }
    const Frame outFrame = frameOf(outView, scaleFor(outView));
    inFrame.scale = outFrame.scale;
    ASSERT_TRUE(pixel::renderSvg(input, inView, inFrame, inRaster, error)) << error;
    if (!pixel::renderSvg(output, outView, outFrame, outRaster, error)) {
        failure = "librsvg cannot render the output: " + error;
        return;
    }

    RQuadrix q;
    RFileStream in(envelope, RFileStream::Read);
    if (!in.isGood() || q.read(in) != 0) {
        failure = envelope + ": no envelope record";
        return;
    }
    const Raster warped = pixel::pullBack(inRaster, inFrame, outFrame, [&](double& x, double& y) {
        RBoxPoint p(x, y);
        q.xforminv(p);
        x = p.xval();
        y = p.yval();
        return true;
    });
    const pixel::Comparison cmp = pixel::compare(outRaster, warped, kThreshold, kRadius);
    pixel::savePng(inRaster, dir + "/input.png");
    pixel::savePng(outRaster, dir + "/output.png");
    pixel::savePng(warped, dir + "/warped.png");
    pixel::savePng(cmp.marks, dir + "/wrong.png");

    char line[160];
    std::snprintf(line, sizeof line, "%.2f%% of %ld inked pixels wrong", 100 * cmp.share(),
                  cmp.inked);
    std::printf("[ PIXELS   ] %s (%s): %s\n", c.file, run.name, line);
    ::testing::Test::RecordProperty("wrong_percent", std::to_string(100 * cmp.share()));
    if (cmp.share() > kMostWrong) {
        failure += (failure.empty() ? "" : "; ") + std::string(line);
    }
    if (c.fitsInk) {
        // The envelope's source rectangle against the visible ink's box, both in the input
        // frame's pixels.
        RBoxPoint* handles = nullptr;
        double ox = 0, oy = 0, w = 0, h = 0;
        q.getData(&handles, ox, oy, w, h);
        const double fit[4] = {(ox - inView.x) * inFrame.scale, (oy - inView.y) * inFrame.scale,
                               (ox + w - inView.x) * inFrame.scale,
                               (oy + h - inView.y) * inFrame.scale};
        double ink[4];
        ASSERT_TRUE(pixel::inkBounds(inRaster, ink)) << input << ": nothing visible";
        double worst = 0;
        for (int k = 0; k < 4; ++k) {
            worst = std::max(worst, std::fabs(fit[k] - ink[k]));
        }
        if (!(worst <= kFitSlack)) {
            std::snprintf(line, sizeof line,
                          "the envelope's box lies %.0f px from the visible ink's", worst);
            std::printf("[ PIXELS   ] %s (%s): %s\n", c.file, run.name, line);
            failure += (failure.empty() ? "" : "; ") + std::string(line);
        }
    }
}

class PixelFaithfulness : public ::testing::TestWithParam<std::tuple<PixelCase, PixelRun>> {};

TEST_P(PixelFaithfulness, BentRenderingMatchesTheInputPulledBack) {
    const PixelCase& c = std::get<0>(GetParam());
    const PixelRun& run = std::get<1>(GetParam());
    const std::string dir = warp_test::freshScratch();
    std::string failure;
    bendAndCompare(c, run, dir, failure);
    if (HasFatalFailure()) {
        return;
    }
    if ((c.passes & run.bit) == 0) {
        if (!failure.empty()) {
            std::printf("[ PIXELS   ] %s (%s): expected to fail for now\n", c.file, run.name);
            GTEST_SKIP() << "expected to fail for now: " << failure << " (in " << dir << ")";
        }
        std::printf("[ PIXELS   ] %s (%s) passes now: mark it expected to pass\n", c.file,
                    run.name);
    }
    EXPECT_TRUE(failure.empty()) << failure << " (in " << dir << ")";
}

std::string caseName(const ::testing::TestParamInfo<PixelFaithfulness::ParamType>& info) {
    std::string name = std::string(std::get<1>(info.param).name) + "_";
    for (const char* p = std::get<0>(info.param).file; *p != '\0'; ++p) {
        if (std::strcmp(p, ".svg") == 0) {
            break;
        }
        name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PixelFaithfulness,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::ValuesIn(kRuns)),
                         caseName);

// Every SVG file in the fixture directories has its row in kCases, so that none is left
// out of the check unseen.
TEST(PixelFixtures, EveryFixtureFileHasARow) {
    std::set<std::string> listed;
    for (const PixelCase& c : kCases) {
        listed.insert(c.file);
    }
    for (const char* sub : {"pixel", "real"}) {
        DIR* d = ::opendir(fixturePath(sub).c_str());
        ASSERT_NE(d, nullptr) << fixturePath(sub);
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            const bool svg = name.size() > 4 && (name.compare(name.size() - 4, 4, ".svg") == 0 ||
                                                 name.compare(name.size() - 5, 5, ".svgz") == 0);
            if (svg) {
                EXPECT_EQ(listed.count(std::string(sub) + "/" + name), 1u)
                    << sub << "/" << name << " has no row in kCases";
            }
        }
        ::closedir(d);
    }
}

// The harness on its own, without the tool: the input pulled back through a mapping that
// moves nothing matches the input rendered into a larger frame (as a grown view is), and a
// shift of a few pixels is seen. Both root kinds: a viewBox, and a width and height alone.
TEST(PixelHarness, FramesLineUpAndAShiftIsSeen) {
    struct Row {
        const char* file;
        double shiftPixels;
        bool seen;
    };
    const Row rows[] = {
        {"pixel/plain-paths.svg", 0, false},
        {"pixel/plain-paths.svg", 8, true},
        {"pixel/size-only-mm.svg", 0, false},
        {"pixel/size-only-mm.svg", 8, true},
    };
    const std::string dir = warp_test::freshScratch();
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " shifted by " + std::to_string(row.shiftPixels));
        const std::string input = fixturePath(row.file);
        View view;
        Frame frame;
        Raster raster;
        renderInput(input, view, frame, raster);
        // A grown view, wider on the left and top than on the right and bottom.
        const View grown = {view.x - 0.3 * view.w, view.y - 0.2 * view.h, 1.5 * view.w,
                            1.3 * view.h};
        const Frame big = frameOf(grown, frame.scale);
        Raster placed;
        std::string error;
        ASSERT_TRUE(pixel::renderSvg(input, view, big, placed, error)) << error;
        const double shift = row.shiftPixels / frame.scale;
        const Raster pulled = pixel::pullBack(raster, frame, big, [shift](double& x, double& y) {
            x -= shift;
            y -= shift;
            return true;
        });
        const pixel::Comparison cmp = pixel::compare(placed, pulled, kThreshold, kRadius);
        const std::string stem = dir + "/" + std::to_string(n++);
        pixel::savePng(placed, stem + "-placed.png");
        pixel::savePng(pulled, stem + "-pulled.png");
        pixel::savePng(cmp.marks, stem + "-wrong.png");
        EXPECT_GT(cmp.inked, 1000);
        if (row.seen) {
            EXPECT_GT(cmp.share(), kMostWrong);
        } else {
            EXPECT_EQ(cmp.wrong, 0);
        }
    }
}

}  // namespace
