// SPDX-License-Identifier: MIT
#include "WarpPreview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "MeanderPath.h"
#include "WarpDocument.h"
#include "WarpEnvelope.h"
#include "WarpError.h"
#include "WarpToolSupport.h"
#include "quadrix/RQuadrix.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace {

// A page of dense artwork: a closed outline of many short smooth segments meandering over
// the page, a closed zigzag whose long segments cross the page from top to bottom, a filled
// shape as tall as most of the page and a column of small filled and stroked dots, one
// starting at every few rows of the picture (a band traces a filled shape that reaches it
// whole, and leaves out one that does not).
std::string denseArtwork(int segments) {
    std::mt19937 rng(3);
    const std::string d =
        warp_test::meanderPath(rng, {10, 10, 390, 290, 0.7, 1, 6, 0.8}, segments, 200, 150, 0.3);
    char buf[160];
    std::string dots;
    for (int i = 0; i < 140; ++i) {
        std::snprintf(buf, sizeof buf,
                      "<circle cx=\"%d\" cy=\"%d\" r=\"2.5\" fill=\"green\" stroke=\"black\"/>\n",
                      20 + 9 * (i % 4), 8 + 2 * i);
        dots += buf;
    }
    std::string zigzag = "M 5 5";
    for (int i = 1; i <= 40; ++i) {
        std::snprintf(buf, sizeof buf, " L %d %d", 5 + 9 * i, i % 2 == 1 ? 295 : 5);
        zigzag += buf;
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 400 300\">\n"
           "<path fill=\"none\" stroke=\"black\" d=\"" +
           d + " Z\"/>\n<path fill=\"none\" stroke=\"red\" d=\"" + zigzag +
           " Z\"/>\n<rect x=\"150\" y=\"40\" width=\"100\" height=\"220\" "
           "fill=\"blue\"/>\n" +
           dots + "</svg>\n";
}

// The picture's pixels, row by row, as cairo holds them (four bytes each), and its size.
struct Picture {
    int width = 0;
    int height = 0;
    std::string pixels;
};

Picture load(const std::string& png) {
    Picture p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int row = 0; row < p.height; ++row) {
            p.pixels.append(reinterpret_cast<const char*>(data) + row * stride,
                            4 * static_cast<std::size_t>(p.width));
        }
    }
    cairo_surface_destroy(s);
    return p;
}

// The sum over the pixels of each one's largest difference in a channel, in levels of 255.
long difference(const Picture& a, const Picture& b) {
    long sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        int largest = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            largest = std::max(largest, std::abs(static_cast<unsigned char>(a.pixels[k]) -
                                                 static_cast<unsigned char>(b.pixels[k])));
        }
        sum += largest;
    }
    return sum;
}

}  // namespace

// Drawn in bands on several threads, a dense drawing's preview is the picture drawn whole:
// no seam where bands meet, and no stroke lost where a band leaves out the runs of segments
// that cannot reach it (the meander's short runs, the zigzag's long lines, the closing
// lines), whatever the number of bands. Cairo's anti-aliasing of a stroke cut at a band's
// edge differs from the uncut one's by a few levels in a few pixels (about 60 levels in all
// per edge here); a stroke lost over ten pixels would differ by 3,000.
TEST(WarpPreview, BandsJoinIntoThePictureDrawnWhole) {
    const std::string dir = warp_test::freshScratch();
    warp_test::writeFile(dir + "/dense.svg", denseArtwork(30000));
    warp::SvgArtwork art(dir + "/dense.svg");
    const warp::Box box = art.envelopeBox();
    RQuadrix q;
    warp::presetEnvelope(q, "arch", 0.5, box);
    art.bend(q, 0.02);
    auto draw = [&](unsigned bands) {
        const std::string png = dir + "/bands" + std::to_string(bands) + ".png";
        warp::AtomicFile file(png);
        warp::renderPreview(file, art, q, box, bands);
        file.commit();
        return load(png);
    };
    const Picture whole = draw(1);
    ASSERT_GT(whole.width, 800);
    ASSERT_GT(whole.height, 800);
    for (const unsigned bands : {2u, 7u, 23u}) {
        SCOPED_TRACE(std::to_string(bands) + " bands");
        const Picture banded = draw(bands);
        ASSERT_EQ(banded.width, whole.width);
        ASSERT_EQ(banded.height, whole.height);
        EXPECT_LE(difference(whole, banded), 150L * (bands - 1));
    }
}
