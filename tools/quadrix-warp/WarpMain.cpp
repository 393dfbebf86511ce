// SPDX-License-Identifier: MIT
// quadrix-warp: bends the shapes of an SVG file through a Quadrix envelope fitted to the
// artwork's bounding box.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "WarpDocument.h"
#include "WarpEnvelope.h"
#include "WarpError.h"
#include "WarpOptions.h"
#include "WarpPreview.h"
#include "quadrix/RQuadrix.h"

#include <CLI/CLI.hpp>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int kFailure = 2;

// At a 1:1 display one user unit is one pixel, and 0.05 of it stays 0.2 screen pixels at 4x
// zoom, below what an eye picks out on an anti-aliased edge; drawings made in small units (a
// viewBox of a few units scaled up) get 1e-4 of their diagonal instead, the same 0.2 pixels
// on a 1000-pixel rendering of the whole box at 4x.
double defaultTolerance(const warp::Box& box) {
    const double diagonal = std::hypot(box.w, box.h);
    return std::min(0.05, 1e-4 * diagonal);
}

void warn(const std::string& message) {
    std::fprintf(stderr, "quadrix-warp: warning: %s\n", message.c_str());
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Blocks of path data and parsed segments come and go by the megabyte: mapped on their
    // own, each goes back to the system when freed, instead of staying in the heap as the
    // adaptive threshold would leave it (a third more peak memory on a large file).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    CLI::App app{
        "Bends every visible shape of an SVG (or gzip-compressed .svgz) file through an\n"
        "envelope fitted to the artwork's bounding box and writes the bent shapes as paths.\n"
        "Everything else is carried through as it is; what is left unbent (raster images, text\n"
        "unless --text outline) is reported once per kind of warning. The root's viewBox (and\n"
        "an absolute width and height with it) grows when the bent artwork reaches past it.",
        "quadrix-warp"};
    std::string input, output, presetName = "arch", envelopeIn, envelopeOut, preview;
    std::string textMode = "outline";
    double bend = 0.5;
    double tolerance = 0;
    int maxHandles = warp::kDefaultMaxHandles;
    warp::ArtworkOptions options;

    app.add_option("INPUT", input, "The SVG file to bend")->required();
    app.add_option("-o,--output", output, "Where to write the bent SVG file")->required();
    auto* presetOpt =
        app.add_option("--preset", presetName, "Envelope style: " + warp::presetNameList())
            ->capture_default_str();
    auto* bendOpt = app.add_option("--bend", bend,
                                   "How far the preset bends, -1 to 1, in units of the "
                                   "artwork's height (clamped)")
                        ->capture_default_str();
    app.add_option("--envelope", envelopeIn,
                   "Bend through a stored envelope record instead of a preset; its source "
                   "rectangle is fitted onto the artwork's box")
        ->excludes(presetOpt)
        ->excludes(bendOpt);
    app.add_option("--save-envelope", envelopeOut, "Store the envelope used as a record file");
    app.add_option("--tolerance", tolerance,
                   "Largest distance of a bent curve from its exact image, in user units "
                   "(default: the smaller of 0.05 and 1e-4 of the box's diagonal)");
    app.add_option("--preview", preview,
                   "Render a PNG of the original, the envelope and the bent artwork");
    app.add_option("--fit", options.fit,
                   "What the envelope is fitted to: drawing (the visible artwork), page (the "
                   "root's viewBox) or the id of one element (then only it is bent)")
        ->capture_default_str();
    app.add_option("--text", textMode,
                   "outline: turn text into glyph outlines through the system's fonts and bend "
                   "it (text it cannot outline faithfully is left as it is, with a warning); "
                   "keep: leave all text as it is")
        ->check(CLI::IsMember({"outline", "keep"}))
        ->capture_default_str();
    app.add_option("--max-handles", maxHandles,
                   "Refuse a stored envelope (--envelope) whose sides have more middle handles "
                   "than this")
        ->check(CLI::Range(0, 32767))
        ->capture_default_str();
    app.footer(
        "Examples:\n"
        "  quadrix-warp logo.svg -o logo-arch.svg\n"
        "  quadrix-warp logo.svg -o logo-wave.svg --preset wave --bend -0.3 --preview wave.png\n"
        "  quadrix-warp logo.svg -o logo-flag.svg --preset flag --save-envelope flag.qdx\n"
        "  quadrix-warp badge.svg -o badge-flag.svg --envelope flag.qdx\n"
        "  quadrix-warp poster.svgz -o poster-arc.svgz --preset arc --fit title --text outline\n"
        "\n"
        "A name ending in .svgz is written gzip-compressed; compressed input is recognised\n"
        "whatever its name. Input is treated as untrusted: entity expansion, compressed size,\n"
        "nesting and reference expansion are bounded, and files are only ever replaced whole.\n"
        "\n"
        "Exit status: 0 on success; 2 on bad input or a failed write, with a message on stderr\n"
        "and no output file written or changed.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            return app.exit(e);
        }
        std::fprintf(stderr, "quadrix-warp: error: %s\n(see quadrix-warp --help)\n", e.what());
        return kFailure;
    }

    try {
        if (!std::isfinite(bend)) {
            throw warp::WarpError("--bend must be a finite number");
        }
        if (app.count("--tolerance") > 0 && !(tolerance > 0 && std::isfinite(tolerance))) {
            throw warp::WarpError("--tolerance must be a positive number");
        }
        if (options.fit.empty()) {
            throw warp::WarpError("--fit must be drawing, page or the id of an element");
        }
        options.outlineText = textMode == "outline";
        // The outlines stay in memory only for a preview to draw.
        options.keepOutlines = !preview.empty();
        // No file may be read as one thing and written as another, nor written twice.
        warp::refuseSameFile({{"INPUT", input},
                              {"--envelope", envelopeIn},
                              {"-o", output},
                              {"--save-envelope", envelopeOut},
                              {"--preview", preview}});
        for (const std::string* target : {&output, &envelopeOut, &preview}) {
            if (!target->empty()) {
                warp::refuseUnreplaceable(*target);
            }
        }
        warp::SvgArtwork art(input, options);
        const Geom::OptRect bounds = art.bounds();
        if (!bounds) {
            warn(input + ": no shape to bend; the document is written as it is");
        }
        const warp::Box box = art.envelopeBox();
        const double tol = app.count("--tolerance") > 0 ? tolerance : defaultTolerance(box);

        RQuadrix envelope;
        if (!envelopeIn.empty()) {
            warp::loadEnvelope(envelope, envelopeIn, box, maxHandles);
        } else {
            warp::presetEnvelope(envelope, presetName, bend, box);
        }
        art.bend(envelope, tol);

        // Every file is finished beside its target before any target is replaced, so that a
        // failure leaves all of them as they were.
        std::vector<std::unique_ptr<warp::AtomicFile>> files;
        files.push_back(std::make_unique<warp::AtomicFile>(output));
        art.save(*files.back());
        if (!envelopeOut.empty()) {
            files.push_back(std::make_unique<warp::AtomicFile>(envelopeOut));
            warp::saveEnvelope(envelope, *files.back());
        }
        if (!preview.empty()) {
            files.push_back(std::make_unique<warp::AtomicFile>(preview));
            warp::renderPreview(*files.back(), art, envelope, box);
        }
        for (const std::string& line : warp::summarizeWarnings(art.warnings())) {
            warn(line);
        }
        for (auto& f : files) {
            f->commit();
        }
    } catch (const warp::WarpError& e) {
        std::fprintf(stderr, "quadrix-warp: error: %s\n", e.what());
        return kFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quadrix-warp: error: %s: %s\n", input.c_str(), e.what());
        return kFailure;
    }
    return 0;
}
