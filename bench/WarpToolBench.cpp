// SPDX-License-Identifier: MIT
// quadrix-warp's pipeline at a million segments: a generated file of cubic paths read, bent
// with the arch preset and written back (and with the PNG preview), each run in a child
// process so that its peak memory is its own. Counters: seconds per run and peak resident
// memory per input segment.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "MeanderPath.h"
#include "WarpDocument.h"
#include "WarpEnvelope.h"
#include "WarpError.h"
#include "WarpPreview.h"
#include "quadrix/RQuadrix.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int kSegments = 1000000;
constexpr int kPaths = 8;

const std::string& scratch();

void removeScratch() {
    for (const char* name : {"/million.svg", "/bent.svg", "/bent.png"}) {
        std::remove((scratch() + name).c_str());
    }
    rmdir(scratch().c_str());
}

// A folder of its own under the temporary directory, made once and removed at exit.
const std::string& scratch() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                              "/quadrix-warp-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return pattern;
    }();
    static const bool cleaned = std::atexit(removeScratch) == 0;
    static_cast<void>(cleaned);
    return dir;
}

// Drawing-like data: kPaths closed paths in a 1000 x 800 page, each a meandering chain of
// smooth cubic segments 2 to 8 units long with three decimals, bouncing off the margins.
const std::string& fixture() {
    static const std::string path = [] {
        const std::string file = scratch() + "/million.svg";
        std::FILE* f = std::fopen(file.c_str(), "w");
        if (f == nullptr) {
            std::perror(file.c_str());
            std::exit(1);
        }
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> heading(0, 2 * M_PI);
        const warp_test::Meander style{20, 20, 980, 780, 0.6, 2, 8, 1};
        std::fprintf(f,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "
                     "xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"800\" "
                     "viewBox=\"0 0 1000 800\">\n");
        for (int k = 0; k < kPaths; ++k) {
            const double a = heading(rng);
            const std::string d =
                warp_test::meanderPath(rng, style, kSegments / kPaths, 100 + 100 * k, 400, a);
            std::fprintf(
                f, "  <path fill=\"none\" stroke=\"#%02x4080\" stroke-width=\"0.5\" d=\"%s Z\"/>\n",
                30 * k, d.c_str());
        }
        std::fprintf(f, "</svg>\n");
        std::fclose(f);
        return file;
    }();
    return path;
}

// What the tool does for `quadrix-warp IN -o OUT --preset arch [--preview PNG]`.
void runTool(const std::string& in, bool preview) {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);  // as the tool's main sets it
#endif
    warp::ArtworkOptions options;
    options.keepOutlines = preview;
    warp::SvgArtwork art(in, options);
    const warp::Box box = art.envelopeBox();
    const double tol = std::min(0.05, 1e-4 * std::hypot(box.w, box.h));
    RQuadrix q;
    warp::presetEnvelope(q, "arch", 0.5, box);
    art.bend(q, tol);
    warp::AtomicFile out(scratch() + "/bent.svg");
    art.save(out);
    if (preview) {
        warp::AtomicFile png(scratch() + "/bent.png");
        warp::renderPreview(png, art, q, box);
        png.commit();
    }
    out.commit();
}

void BM_WarpToolMillionSegments(benchmark::State& state) {
    const bool preview = state.range(0) != 0;
    const std::string& in = fixture();
    double seconds = 0;
    long peakKb = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const auto t0 = std::chrono::steady_clock::now();
            int status = 0;
            try {
                runTool(in, preview);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "quadrix-warp bench: %s\n", e.what());
                status = 1;
            }
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const bool written = write(fds[1], &s, sizeof s) == static_cast<ssize_t>(sizeof s);
            _exit(status != 0 || !written ? 1 : 0);
        }
        close(fds[1]);
        double s = 0;
        const bool read_ = pid > 0 && read(fds[0], &s, sizeof s) == static_cast<ssize_t>(sizeof s);
        close(fds[0]);
        int status = 0;
        struct rusage usage {};
        if (pid <= 0 || wait4(pid, &status, 0, &usage) != pid || !read_ || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the tool's run failed");
            return;
        }
        state.SetIterationTime(s);
        seconds += s;
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    state.counters["seconds"] =
        benchmark::Counter(seconds / static_cast<double>(state.iterations()));
    state.counters["peak_bytes_per_segment"] =
        benchmark::Counter(static_cast<double>(peakKb) * 1024.0 / kSegments);
    state.counters["segments"] = kSegments;
}
BENCHMARK(BM_WarpToolMillionSegments)
    ->ArgName("preview")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

}  // namespace
