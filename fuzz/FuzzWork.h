// SPDX-License-Identifier: MIT
// Work budgets for the fuzz targets. In libFuzzer builds the library and the targets are
// compiled with -fsanitize-coverage=trace-pc and linked with the edge callback wrapped, so
// every control-flow edge the code takes is counted. A budget covers one library call: the
// count starts at zero when it opens, and the edge that exceeds its limit aborts on the spot,
// so a runaway loop is reported as an over-budget call rather than as a timeout. Builds
// without the instrumentation (the replay driver under g++) count nothing.
#pragma once

#include <cstdint>

namespace quadrix_fuzz {

/// Whether this build counts edges.
bool workCounted();

/// One library call's budget, in counted edges. Budgets do not nest.
class WorkBudget {
public:
    WorkBudget(std::uint64_t limit, const char* what);
    ~WorkBudget();
    WorkBudget(const WorkBudget&) = delete;
    WorkBudget& operator=(const WorkBudget&) = delete;

    /// Edges counted since the budget opened.
    std::uint64_t used() const;
};

/// Runs call under a budget of limit edges named what, and returns what it returns.
template <class F>
decltype(auto) within(std::uint64_t limit, const char* what, F&& call) {
    WorkBudget budget(limit, what);
    return call();
}

}  // namespace quadrix_fuzz
