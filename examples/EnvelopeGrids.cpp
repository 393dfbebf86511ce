// SPDX-License-Identifier: MIT
// Three envelopes side by side, one per side kind (straight, arc, general), each with a grid
// of source lines mapped through it and its handles drawn, written as one SVG file:
//
//   EnvelopeGrids [OUTPUT.svg]      (default envelopes.svg)
#include <cstdio>
#include <string>

#include "Quadrix.h"

namespace {

// The source rectangle every envelope is built over: y grows down, as in SVG.
constexpr double kWidth = 200.0;
constexpr double kHeight = 120.0;
constexpr int kGridLines = 8;
constexpr int kSamples = 64;
constexpr double kPanel = 280.0;

struct Panel {
    const char* title;
    RQuadrix envelope;
};

// Corners 2 and 3 along the top (side 3), 0 and 1 along the bottom (side 2), moved by
// (dx, 0); the source rectangle's origin is (0, 0).
RQuadrix over(double dx, int code3, int code2) {
    return RQuadrix(dx + 20, 30, dx + 220, 10, dx + 30, 170, dx + 210, 150, code3, code2, 0, 0,
                    kWidth, kHeight);
}

std::string point(RQuadrix& q, double x, double y) {
    RBoxPoint p(x, y);
    q.xform(p);
    char text[64];
    std::snprintf(text, sizeof text, "%.3f,%.3f", p.xval(), p.yval());
    return text;
}

// One source line from (x0, y0) to (x1, y1), sampled densely and mapped point by point.
void mappedLine(std::FILE* out, RQuadrix& q, double x0, double y0, double x1, double y1,
                const char* style) {
    std::fprintf(out, "  <polyline %s points=\"", style);
    for (int i = 0; i <= kSamples; ++i) {
        const double f = static_cast<double>(i) / kSamples;
        std::fprintf(out, "%s ", point(q, x0 + (x1 - x0) * f, y0 + (y1 - y0) * f).c_str());
    }
    std::fprintf(out, "\"/>\n");
}

void handle(std::FILE* out, const RBoxPoint* h, const char* fill) {
    if (h != nullptr) {
        std::fprintf(out, "  <rect x=\"%.3f\" y=\"%.3f\" width=\"6\" height=\"6\" fill=\"%s\"/>\n",
                     h->xval() - 3, h->yval() - 3, fill);
    }
}

void draw(std::FILE* out, Panel& panel, double dx) {
    RQuadrix& q = panel.envelope;
    std::fprintf(
        out, "  <text x=\"%.1f\" y=\"235\" font-family=\"sans-serif\" font-size=\"14\">%s</text>\n",
        dx + 20, panel.title);
    for (int k = 0; k <= kGridLines; ++k) {
        const double f = static_cast<double>(k) / kGridLines;
        const char* style = (k == 0 || k == kGridLines)
                                ? "fill=\"none\" stroke=\"#223\" stroke-width=\"1.5\""
                                : "fill=\"none\" stroke=\"#68a\" stroke-width=\"0.7\"";
        mappedLine(out, q, f * kWidth, 0, f * kWidth, kHeight, style);
        mappedLine(out, q, 0, f * kHeight, kWidth, f * kHeight, style);
    }
    for (int i = 0; i < 4; ++i) {
        handle(out, q.getCornerHandle(i), "#1450c8");
    }
    for (int side = 2; side <= 3; ++side) {
        // Null past the last middle handle (an arc side has one, a straight side none).
        for (int i = 0; i < 64 && q.getSideHandle(side, i) != nullptr; ++i) {
            handle(out, q.getSideHandle(side, i), "#c81e1e");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "envelopes.svg";

    Panel panels[3] = {{"straight sides", over(0, 0, 0)},
                       {"arc sides (codes 1, -1)", over(kPanel, 1, -1)},
                       {"general sides (3 and 2 handles)", over(2 * kPanel, 3, 2)}};

    // Bend the curved sides by moving their middle handles, as a user drags them.
    RQuadrix& arcs = panels[1].envelope;
    arcs.getSideHandle(3, 0)->move(0, -35);
    arcs.getSideHandle(2, 0)->move(0, 25);
    RQuadrix& general = panels[2].envelope;
    const double lift[3] = {-30, 20, -15};
    for (int i = 0; i < 3; ++i) {
        general.getSideHandle(3, i)->move(0, lift[i]);
    }
    general.getSideHandle(2, 0)->move(0, 25);
    general.getSideHandle(2, 1)->move(0, -20);

    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::fprintf(stderr, "EnvelopeGrids: cannot write %s\n", path);
        return 2;
    }
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"300\" "
                 "viewBox=\"0 -50 %.0f 300\">\n  <rect y=\"-50\" width=\"100%%\" height=\"100%%\" "
                 "fill=\"white\"/>\n",
                 3 * kPanel, 3 * kPanel);
    for (int i = 0; i < 3; ++i) {
        draw(out, panels[i], i * kPanel);
    }
    std::fprintf(out, "</svg>\n");
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "EnvelopeGrids: cannot write %s\n", path);
        return 2;
    }
    std::printf("wrote %s\n", path);
    return 0;
}
