// SPDX-License-Identifier: MIT
#include "geometry/RList.h"

#include <string>
#include <vector>

#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"

#include <gtest/gtest.h>

namespace {

using PointList = RList<RBoxPoint>;

// Elements are named by a letter, stored as the x of a point (y stays 0), so that list
// contents read as strings: "KLM".
RBoxPoint P(char name) {
    return RBoxPoint(static_cast<double>(name), 0.0);
}
char name(const RBoxPoint& p) {
    return static_cast<char>(p.xval());
}

PointList listOf(const std::string& names) {
    PointList l;
    for (char c : names) {
        l.add(P(c));
    }
    return l;
}

void collect(RBoxPoint p, void* data) {
    static_cast<std::string*>(data)->push_back(name(p));
}

/// The contents read from the head without touching the cursor.
std::string contents(PointList& l) {
    std::string s;
    l.forEach(collect, &s);
    return s;
}

/**
 * Checks the contents, that the cursor stands on position `cursor`, and that the list's
 * index agrees with that position: an indexed access to a middle position walks from the
 * stored index, so a stale index shows as a wrong element. Leaves the cursor where it was.
 */
::testing::AssertionResult holds(PointList& l, const std::string& expected, int cursor) {
    const std::string got = contents(l);
    if (got != expected) {
        return ::testing::AssertionFailure()
               << "contents \"" << got << "\", expected \"" << expected << "\"";
    }
    const int n = static_cast<int>(expected.size());
    if (l.length() != static_cast<unsigned>(n)) {
        return ::testing::AssertionFailure() << "length " << l.length() << ", expected " << n;
    }
    if (n == 0) {
        if (l.first() != 0) {
            return ::testing::AssertionFailure() << "first() non-zero on an empty list";
        }
        return ::testing::AssertionSuccess();
    }
    if (name(l.curElement()) != expected[cursor]) {
        return ::testing::AssertionFailure() << "cursor on '" << name(l.curElement())
                                             << "', expected '" << expected[cursor] << "'";
    }
    if (n >= 3) {
        // Position 1 is reached by walking from the stored index (0 and n - 1 are direct).
        if (name(l(1)) != expected[1]) {
            return ::testing::AssertionFailure() << "stale index: l(1) is '" << name(l(1))
                                                 << "', expected '" << expected[1] << "'";
        }
    }
    for (int k = 0; k < n; ++k) {
        if (name(l(static_cast<unsigned>(k))) != expected[k]) {
            return ::testing::AssertionFailure() << "l(" << k << ") ascending is wrong";
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        if (name(l(static_cast<unsigned>(k))) != expected[k]) {
            return ::testing::AssertionFailure() << "l(" << k << ") descending is wrong";
        }
    }
    l(static_cast<unsigned>(cursor));
    return ::testing::AssertionSuccess();
}

TEST(RListCursor, AddKeepsTheCursorAndIndexedAccessMovesIt) {
    PointList l = listOf("KLM");
    EXPECT_TRUE(holds(l, "KLM", 0));
    EXPECT_EQ(name(l(1)), 'L');
    l.add(P('N'));
    EXPECT_TRUE(holds(l, "KLMN", 1));
    // emplace makes the element in place from the constructor's arguments, as add would.
    RBoxPoint& o = l.emplace(static_cast<double>('O'), 0.0);
    EXPECT_TRUE(holds(l, "KLMNO", 1));
    EXPECT_EQ(&o, &l(4));
}

TEST(RListCursor, IndexedAccessReducesModuloTheLength) {
    PointList l = listOf("KLM");
    const PointList& c = l;
    EXPECT_EQ(name(c[5]), 'M');
    // The const form moves the cursor too.
    EXPECT_EQ(name(l.curElement()), 'M');
    EXPECT_EQ(name(l(3)), 'K');
    EXPECT_TRUE(holds(l, "KLM", 0));
}

TEST(RListCursor, NextAndPrevWrapAroundTheRing) {
    PointList l = listOf("KLM");
    l(2);
    EXPECT_EQ(l.next(), 0);  // back at the head
    EXPECT_TRUE(holds(l, "KLM", 0));
    EXPECT_NE(l.prev(), 0);  // from the head to the last element
    EXPECT_TRUE(holds(l, "KLM", 2));
    EXPECT_NE(l.prev(), 0);
    EXPECT_TRUE(holds(l, "KLM", 1));
    EXPECT_EQ(l.prev(), 0);
    EXPECT_NE(l.next(), 0);
    EXPECT_TRUE(holds(l, "KLM", 1));

    PointList one = listOf("K");
    EXPECT_EQ(one.next(), 0);
    EXPECT_EQ(one.prev(), 0);
    EXPECT_TRUE(holds(one, "K", 0));
}

TEST(RListCursor, NextAndPrevOnAnEmptyListReturnZero) {
    // Stepping a null cursor used to dereference it (and divide by the zero length).
    PointList l;
    EXPECT_EQ(l.next(), 0);
    EXPECT_EQ(l.prev(), 0);
    EXPECT_EQ(l.first(), 0);
    EXPECT_TRUE(holds(l, "", 0));
    l.moveTo(7);
    EXPECT_TRUE(holds(l, "", 0));
}

TEST(RListInsert, PositionRulesAndCursorAtTheHead) {
    PointList l = listOf("KLM");
    l(2);
    EXPECT_EQ(name(l.insert(P('X'), 0)), 'X');
    EXPECT_TRUE(holds(l, "XKLM", 0));
    l.insert(P('Y'), -1);  // cursor at the head: appends
    EXPECT_TRUE(holds(l, "XKLMY", 0));
    l.insert(P('Z'), 2);
    EXPECT_TRUE(holds(l, "XKZLMY", 0));
    l.insert(P('W'), 6);  // the length: wraps to 0 but keeps the head, so appends
    EXPECT_TRUE(holds(l, "XKZLMYW", 0));
    l.insert(P('V'), 9);  // 9 modulo 7 is 2
    EXPECT_TRUE(holds(l, "XKVZLMYW", 0));
    l(3);
    l.insert(P('U'), -1);  // before the cursor, head unchanged
    EXPECT_TRUE(holds(l, "XKVUZLMYW", 0));

    PointList empty;
    empty.insert(P('A'), 4);
    EXPECT_TRUE(holds(empty, "A", 0));
}

TEST(RListRemove, CursorFollowsTheRules) {
    PointList l = listOf("KLM");
    l(2);
    l.remove(-1);  // the current element; its successor is the head
    EXPECT_TRUE(holds(l, "KL", 0));

    PointList m = listOf("KLM");
    m(1);
    m.remove(0);  // before the cursor: the cursor stays on L, now at index 0
    EXPECT_TRUE(holds(m, "LM", 0));

    PointList n = listOf("KLMN");
    n(1);
    n.removeByIndex(1);  // the current element: its successor takes its place
    EXPECT_TRUE(holds(n, "KMN", 1));
    n.remove(2);  // after the cursor
    EXPECT_TRUE(holds(n, "KM", 1));
    n.remove(0);  // the head, while the cursor is elsewhere
    EXPECT_TRUE(holds(n, "M", 0));

    PointList h = listOf("KLM");
    h.remove(-1);  // the current element is the head
    EXPECT_TRUE(holds(h, "LM", 0));
}

TEST(RListRemove, OnlyElementLeavesAnEmptyList) {
    PointList l = listOf("K");
    l.remove(0);
    EXPECT_EQ(l.length(), 0u);
    EXPECT_EQ(l.first(), 0);
    l.remove(0);
    l.remove(-1);
    EXPECT_TRUE(holds(l, "", 0));
    l.add(P('A'));
    EXPECT_TRUE(holds(l, "A", 0));
    // empty, with the cursor anywhere, leaves the same empty list.
    PointList m = listOf("KLMN");
    m(2);
    m.empty();
    EXPECT_TRUE(holds(m, "", 0));
    m.add(P('A'));
    EXPECT_TRUE(holds(m, "A", 0));
}

TEST(RListRemove, PositionsOutsideTheDomainAreIgnored) {
    // Position 4 of four elements used to wrap to the head, remove K and leave the index
    // pointing one past the cursor, so l(1) returned L instead of M.
    struct Case {
        const char* name;
        int position;
    };
    const Case cases[] = {{"one past the end", 4},
                          {"far past the end", 1000000},
                          {"minus two", -2},
                          {"most negative", -2147483647 - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointList l = listOf("KLMN");
        l(2);
        l.remove(c.position);
        l.removeByIndex(c.position);
        EXPECT_TRUE(holds(l, "KLMN", 2));
    }
}

TEST(RListMove, MovesAndRefusals) {
    PointList l = listOf("KLM");
    EXPECT_EQ(l.move(0, 2), 1);
    EXPECT_TRUE(holds(l, "LMK", 0));

    PointList m = listOf("KLM");
    EXPECT_EQ(m.move(2, 0), 1);
    EXPECT_TRUE(holds(m, "MKL", 0));

    PointList n = listOf("KLMN");
    EXPECT_EQ(n.move(1, 2), 1);
    EXPECT_TRUE(holds(n, "KMLN", 0));

    PointList r = listOf("KLM");
    r(1);
    const int refused[][2] = {{1, 1}, {0, 3}, {3, 0}, {-1, 0}, {0, -1}};
    for (const auto& ft : refused) {
        EXPECT_EQ(r.move(ft[0], ft[1]), 0) << ft[0] << " to " << ft[1];
    }
    EXPECT_TRUE(holds(r, "KLM", 1));
}

TEST(RListSearch, FindForEachAndFirstThat) {
    PointList l = listOf("KLML");
    EXPECT_EQ(l.find(P('L')), 1);
    EXPECT_EQ(l.find(P('K')), 0);
    EXPECT_EQ(l.find(P('Q')), -1);
    EXPECT_EQ(PointList().find(P('K')), -1);

    // Each call gets a copy: moving it does not reach the list.
    l(2);
    l.forEach([](RBoxPoint p, void*) { p.move(100.0, 100.0); }, nullptr);
    EXPECT_TRUE(holds(l, "KLML", 2));
    EXPECT_EQ(l.curElement().yval(), 0.0);

    char wanted = 'M';
    RBoxPoint* found = l.firstThat(
        [](RBoxPoint p, void* d) { return name(p) == *static_cast<char*>(d) ? 1 : 0; }, &wanted);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &l(2));  // the element itself, not the copy f saw
    wanted = 'Q';
    EXPECT_EQ(
        l.firstThat([](RBoxPoint p, void* d) { return name(p) == *static_cast<char*>(d) ? 1 : 0; },
                    &wanted),
        nullptr);
}

TEST(RListOwnership, ElementsAreCopiesWhoseReferencesStayValid) {
    RBoxPoint k = P('K');
    PointList l;
    RBoxPoint& stored = l.add(k);
    EXPECT_NE(&stored, &k);
    k.move(1.0, 1.0);
    EXPECT_EQ(l(0).yval(), 0.0);

    stored.yval() = 5.0;  // writing through the returned reference changes the list
    l.add(P('L'));
    l.insert(P('J'), 0);
    l.add(P('M'));
    l.remove(3);
    l.move(2, 0);
    EXPECT_EQ(name(stored), 'K');
    EXPECT_EQ(stored.yval(), 5.0);
    EXPECT_EQ(&stored, &l(static_cast<unsigned>(l.find(stored))));
}

TEST(RListCopy, CopyAndAssignment) {
    PointList l = listOf("KLM");
    l(2);
    PointList copy(l);
    EXPECT_TRUE(holds(copy, "KLM", 0));
    EXPECT_NE(&copy(0), &l(0));

    PointList other = listOf("ST");
    other(1);
    other = l;
    EXPECT_TRUE(holds(other, "KLM", 0));
    other = PointList();
    EXPECT_TRUE(holds(other, "", 0));

    l(1);
    PointList& self = l;
    l = self;
    EXPECT_TRUE(holds(l, "KLM", 1));
}

TEST(RListEquality, ElementWise) {
    EXPECT_TRUE(listOf("KLM") == listOf("KLM"));
    EXPECT_FALSE(listOf("KLM") != listOf("KLM"));
    EXPECT_TRUE(listOf("KLM") != listOf("KLN"));
    EXPECT_TRUE(listOf("KL") != listOf("KLM"));
    EXPECT_TRUE(PointList() == PointList());

    // Exact element comparison: a list holding a NaN point is not equal to itself.
    PointList nan;
    nan.add(RBoxPoint(std::nan(""), 0.0));
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
}

struct Counted {
    int v;
    static int comparisons;
    int operator==(const Counted& o) const {
        ++comparisons;
        return v == o.v;
    }
};
int Counted::comparisons = 0;

TEST(RListEquality, ComparesInOrderAndStopsEarly) {
    RList<Counted> a, b, c;
    for (int v : {1, 2, 3}) {
        a.add(Counted{v});
        b.add(Counted{v == 1 ? 9 : v});
    }
    c.add(Counted{1});
    Counted::comparisons = 0;
    EXPECT_TRUE(a != c);
    EXPECT_EQ(Counted::comparisons, 0);  // lengths differ: no element is compared
    EXPECT_FALSE(a == b);
    EXPECT_EQ(Counted::comparisons, 1);  // the first pair already differs
    Counted::comparisons = 0;
    EXPECT_TRUE(a == a);
    EXPECT_EQ(Counted::comparisons, 3);
}

TEST(RListSplice, JoinAndInject) {
    {
        PointList l = listOf("KLM"), o = listOf("ST");
        l(1);
        l.join(o);
        EXPECT_TRUE(holds(l, "KLMST", 1));
        EXPECT_TRUE(holds(o, "", 0));
    }
    {
        PointList l = listOf("KLM"), o = listOf("ST");
        l += o;
        EXPECT_TRUE(holds(l, "KLMST", 0));
        EXPECT_TRUE(holds(o, "", 0));
    }
    {
        PointList l = listOf("KLM"), o = listOf("ST");
        l.inject(o, 1);
        EXPECT_TRUE(holds(l, "KSTLM", 3));
        EXPECT_TRUE(holds(o, "", 0));
    }
    {
        PointList l = listOf("KLM"), o = listOf("ST");
        l.inject(o, 0);
        EXPECT_TRUE(holds(l, "STKLM", 2));
    }
    {
        PointList l = listOf("KLM"), o = listOf("ST");
        l.inject(o, -1);  // cursor at the head: prepends
        EXPECT_TRUE(holds(l, "STKLM", 2));
    }
    {
        // Cursor away from the head: the ring is entered at the first moved element.
        PointList l = listOf("KLM"), o = listOf("ST");
        l(1);
        l.inject(o, -1);
        EXPECT_TRUE(holds(l, "STLMK", 2));
    }
    {
        PointList l, o = listOf("ST");
        o(1);
        l.inject(o, 3);
        EXPECT_TRUE(holds(l, "ST", 0));
        PointList j, p = listOf("UV");
        j.join(p);
        EXPECT_TRUE(holds(j, "UV", 0));
        PointList none;
        j.join(none);
        j.inject(none, 0);
        EXPECT_TRUE(holds(j, "UV", 0));
    }
}

TEST(RListSplice, InjectAtOrBeyondTheLengthKeepsTheIndex) {
    // Position 4 wraps to 1 and the ring goes in before L, but the index used to stay 1
    // while L moved to position 3, so l(1) returned L instead of S.
    struct Case {
        const char* name;
        int position;
        const char* expected;
        int cursor;
    };
    const Case cases[] = {{"one past the end", 4, "KSTLM", 3},
                          {"the length", 3, "KLMST", 0},
                          {"twice the length plus two", 8, "KLSTM", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointList l = listOf("KLM"), o = listOf("ST");
        l.inject(o, c.position);
        EXPECT_TRUE(holds(l, c.expected, c.cursor));
        EXPECT_TRUE(holds(o, "", 0));
    }
}

TEST(RListSplice, SelfJoinAndSelfInjectDoNothing) {
    // Self-join used to double the length and then empty the list, leaking every node;
    // self-inject split the ring and looped for ever looking for the cursor.
    PointList l = listOf("KLM");
    l.join(l);
    EXPECT_TRUE(holds(l, "KLM", 0));
    l += l;
    EXPECT_TRUE(holds(l, "KLM", 0));
    l(1);
    for (int i : {-1, 0, 1, 2, 5}) {
        l.inject(l, i);
        EXPECT_TRUE(holds(l, "KLM", 1)) << "inject at " << i;
    }
}

/// A std::vector plus a cursor position, written from the list's rules.
struct Model {
    std::string v;
    int cursor = 0;

    int n() const { return static_cast<int>(v.size()); }

    void add(char e) {
        if (v.empty()) {
            cursor = 0;
        }
        v.push_back(e);
    }
    void insert(char e, int i) {
        if (v.empty()) {
            v = std::string(1, e);
        } else if (i == -1) {
            v.insert(v.begin() + (cursor == 0 ? n() : cursor), e);
        } else if (i == 0) {
            v.insert(v.begin(), e);
        } else {
            const int r = static_cast<int>(static_cast<unsigned>(i) % static_cast<unsigned>(n()));
            v.insert(v.begin() + (r == 0 ? n() : r), e);
        }
        cursor = 0;
    }
    void remove(int i) {
        if (v.empty() || i < -1 || i >= n()) {
            return;
        }
        const int target = i == -1 ? cursor : i;
        v.erase(v.begin() + target);
        if (target == cursor) {
            if (cursor == n()) {
                cursor = 0;
            }
        } else if (target < cursor) {
            --cursor;
        }
        if (v.empty()) {
            cursor = 0;
        }
    }
    int move(int from, int to) {
        if (from < 0 || from >= n() || to < 0 || to >= n() || from == to) {
            return 0;
        }
        const char e = v[from];
        v.erase(v.begin() + from);
        v.insert(v.begin() + to, e);
        cursor = 0;
        return 1;
    }
    void at(unsigned i) {
        if (!v.empty()) {
            cursor = static_cast<int>(i % static_cast<unsigned>(n()));
        }
    }
    int next() {
        if (v.empty()) {
            return 0;
        }
        cursor = (cursor + 1) % n();
        return cursor != 0;
    }
    int prev() {
        if (v.empty()) {
            return 0;
        }
        cursor = cursor == 0 ? n() - 1 : cursor - 1;
        return cursor != 0;
    }
    void inject(const std::string& o, int i) {
        if (o.empty()) {
            return;
        }
        if (v.empty()) {
            v = o;
            cursor = 0;
            return;
        }
        const int c = i == -1
                          ? cursor
                          : static_cast<int>(static_cast<unsigned>(i) % static_cast<unsigned>(n()));
        if (i == -1 || i == 0) {
            v = o + v.substr(c) + v.substr(0, c);
            cursor = static_cast<int>(o.size());
        } else if (c == 0) {
            v = v + o;
            cursor = 0;
        } else {
            v = v.substr(0, c) + o + v.substr(c);
            cursor = c + static_cast<int>(o.size());
        }
    }
    void join(const std::string& o) {
        if (v.empty()) {
            cursor = 0;
        }
        v += o;
    }
};

TEST(RListModel, RandomOperationsMatchAReferenceModel) {
    std::mt19937& rng = quadrix_test::rng();
    PointList l;
    Model m;
    char nextName = 'A';
    auto fresh = [&nextName]() {
        const char c = nextName;
        nextName = nextName == 'z' ? 'A' : static_cast<char>(nextName + 1);
        return c;
    };
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int step = 0; step < 20000; ++step) {
        const int n = m.n();
        // Past a dozen elements half the steps remove, which keeps the lists short.
        const int op = n > 12 && pick(0, 1) ? 4 : pick(0, 13);
        std::string what;
        switch (op) {
            case 0:
            case 1: {
                const char e = fresh();
                l.add(P(e));
                m.add(e);
                what = "add";
                break;
            }
            case 2:
            case 3: {
                const char e = fresh();
                const int i = pick(-1, 2 * n + 1);
                EXPECT_EQ(name(l.insert(P(e), i)), e);
                m.insert(e, i);
                what = "insert " + std::to_string(i);
                break;
            }
            case 4:
            case 5: {
                const int i = pick(-2, n + 1);
                if (step % 2) {
                    l.remove(i);
                } else {
                    l.removeByIndex(i);
                }
                m.remove(i);
                what = "remove " + std::to_string(i);
                break;
            }
            case 6: {
                const int from = pick(-1, n);
                const int to = pick(-1, n);
                EXPECT_EQ(l.move(from, to), m.move(from, to));
                what = "move " + std::to_string(from) + " " + std::to_string(to);
                break;
            }
            case 7: {
                if (n > 0) {
                    const unsigned i = static_cast<unsigned>(pick(0, 3 * n));
                    l(i);
                    m.at(i);
                }
                what = "access";
                break;
            }
            case 8:
                EXPECT_EQ(l.next() != 0, m.next() != 0);
                what = "next";
                break;
            case 9:
                EXPECT_EQ(l.prev() != 0, m.prev() != 0);
                what = "prev";
                break;
            case 10:
            case 11: {
                std::string o;
                for (int k = pick(0, 3); k > 0; --k) {
                    o.push_back(fresh());
                }
                PointList other = listOf(o);
                other.moveTo(static_cast<unsigned>(pick(0, 3)));
                const int i = pick(-1, n + 2);
                if (op == 10) {
                    l.inject(other, i);
                    m.inject(o, i);
                    what = "inject " + std::to_string(i);
                } else {
                    l.join(other);
                    m.join(o);
                    what = "join";
                }
                EXPECT_EQ(other.length(), 0u);
                break;
            }
            case 12: {
                // Names repeat once the supply wraps, so the model's first match is the answer.
                const char e =
                    n > 0 && pick(0, 3) > 0 ? m.v[static_cast<size_t>(pick(0, n - 1))] : '#';
                const std::string::size_type at = m.v.find(e);
                EXPECT_EQ(l.find(P(e)), at == std::string::npos ? -1 : static_cast<int>(at));
                what = "find";
                break;
            }
            default: {
                PointList copy(l);
                l = copy;
                m.cursor = 0;
                what = "assign";
                break;
            }
        }
        ASSERT_TRUE(holds(l, m.v, m.cursor)) << "after step " << step << ": " << what;
    }
}

}  // namespace

// The structure version moves with every operation that adds, removes, reorders or
// reassigns nodes, so that a reader may keep pointers to nodes while it stands still; a
// value changed through a reference, reads and refused operations leave it alone.
TEST(RListVersion, MovesWithEveryNodeChangeOnly) {
    struct Case {
        const char* what;
        void (*op)(PointList& l, PointList& other);
        bool moves;
    };
    const Case cases[] = {
        {"add", [](PointList& l, PointList&) { l.add(P('X')); }, true},
        {"emplace", [](PointList& l, PointList&) { l.emplace(1.0, 2.0); }, true},
        {"insert", [](PointList& l, PointList&) { l.insert(P('X'), 1); }, true},
        {"remove", [](PointList& l, PointList&) { l.remove(1); }, true},
        {"move", [](PointList& l, PointList&) { l.move(0, 2); }, true},
        {"assign", [](PointList& l, PointList& o) { l = o; }, true},
        {"inject", [](PointList& l, PointList& o) { l.inject(o, 1); }, true},
        {"join", [](PointList& l, PointList& o) { l.join(o); }, true},
        {"empty", [](PointList& l, PointList&) { l.empty(); }, true},
        {"value", [](PointList& l, PointList&) { l(1).yval() = 5; }, false},
        {"cursor", [](PointList& l, PointList&) { l.next(), l.moveTo(2), l.find(P('L')); }, false},
        {"refused", [](PointList& l, PointList&) { l.remove(9), l.move(1, 1); }, false},
    };
    for (const Case& c : cases) {
        PointList l = listOf("KLM");
        PointList other = listOf("AB");
        const auto version = l.version();
        c.op(l, other);
        EXPECT_EQ(c.moves, l.version() != version) << c.what;
    }
    // The list a splice empties changes too.
    PointList l = listOf("KLM");
    PointList other = listOf("AB");
    const auto version = other.version();
    l.join(other);
    EXPECT_NE(version, other.version());
}

// A walk from headNode along next leaves the cursor alone; placeCursor puts it on a node
// with its index, as moveTo would.
TEST(RListVersion, NodeWalkAndPlacedCursor) {
    PointList l = listOf("KLMNO");
    l(3);
    std::string walked;
    const RListNode<RBoxPoint>* node = l.headNode();
    std::vector<const RListNode<RBoxPoint>*> nodes;
    for (unsigned k = 0; k < l.length(); ++k) {
        walked.push_back(name(*node->element));
        nodes.push_back(node);
        node = node->next;
    }
    EXPECT_EQ("KLMNO", walked);
    EXPECT_TRUE(holds(l, "KLMNO", 3));
    for (unsigned k : {1u, 4u, 0u, 2u}) {
        l.placeCursor(nodes[k], k);
        EXPECT_TRUE(holds(l, "KLMNO", static_cast<int>(k))) << k;
    }
    EXPECT_EQ(nullptr, PointList().headNode());
}
