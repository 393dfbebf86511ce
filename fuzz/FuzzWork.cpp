// SPDX-License-Identifier: MIT
// The edge counter behind WorkBudget. Compiled without coverage instrumentation, so that the
// counter does not count itself. With QUADRIX_FUZZ_WORK_REPORT set in the environment, each
// budget's largest use and its share of the limit are printed at exit.
#include "fuzz/FuzzWork.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t gCount = 0;
std::uint64_t gLimit = kUnlimited;
const char* gWhat = nullptr;

struct Peak {
    const char* what;
    std::uint64_t used;
    std::uint64_t limit;
    double share;
};

constexpr int kPeaks = 96;
Peak gPeaks[kPeaks];
int gPeakCount = 0;
bool gReport = false;

void printPeaks() {
    for (int i = 0; i < gPeakCount; ++i) {
        std::fprintf(stderr, "work: %-28s peak %12llu edges, %6.2f%% of its budget (%llu)\n",
                     gPeaks[i].what, static_cast<unsigned long long>(gPeaks[i].used),
                     100.0 * gPeaks[i].share, static_cast<unsigned long long>(gPeaks[i].limit));
    }
}

void record(const char* what, std::uint64_t used, std::uint64_t limit) {
    const double share = static_cast<double>(used) / static_cast<double>(limit);
    for (int i = 0; i < gPeakCount; ++i) {
        if (gPeaks[i].what == what || std::strcmp(gPeaks[i].what, what) == 0) {
            if (share > gPeaks[i].share) {
                gPeaks[i] = Peak{what, used, limit, share};
            }
            return;
        }
    }
    if (gPeakCount < kPeaks) {
        gPeaks[gPeakCount++] = Peak{what, used, limit, share};
    }
}

}  // namespace

#ifdef QUADRIX_FUZZ_COUNT_WORK
namespace {

[[noreturn]] void overBudget() {
    const std::uint64_t limit = gLimit;
    gLimit = kUnlimited;
    std::fprintf(stderr, "==quadrix-fuzz== over budget: one call of %s took more than %llu edges\n",
                 gWhat != nullptr ? gWhat : "?", static_cast<unsigned long long>(limit));
    std::abort();
}

}  // namespace

// Every instrumented edge lands here: the link wraps the sanitizer's trace-pc callback, which
// libFuzzer itself no longer supports.
extern "C" void __wrap___sanitizer_cov_trace_pc() {
    if (++gCount > gLimit) {
        overBudget();
    }
}
#endif

namespace quadrix_fuzz {

bool workCounted() {
#ifdef QUADRIX_FUZZ_COUNT_WORK
    return true;
#else
    return false;
#endif
}

WorkBudget::WorkBudget(std::uint64_t limit, const char* what) {
    static const bool reportOnce = [] {
        gReport = std::getenv("QUADRIX_FUZZ_WORK_REPORT") != nullptr;
        if (gReport) {
            std::atexit(printPeaks);
        }
        return true;
    }();
    (void)reportOnce;
    if (gLimit != kUnlimited) {
        // A budget opened inside another would reset the outer one's count.
        std::fprintf(stderr, "==quadrix-fuzz== budget %s opened inside budget %s\n", what,
                     gWhat != nullptr ? gWhat : "?");
        std::abort();
    }
    gWhat = what;
    gCount = 0;
    gLimit = limit;
}

WorkBudget::~WorkBudget() {
    const std::uint64_t used = gCount;
    const std::uint64_t limit = gLimit;
    gLimit = kUnlimited;
    if (gReport && limit != kUnlimited) {
        record(gWhat, used, limit);
    }
}

std::uint64_t WorkBudget::used() const {
    return gCount;
}

}  // namespace quadrix_fuzz
