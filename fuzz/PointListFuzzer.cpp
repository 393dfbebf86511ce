// SPDX-License-Identifier: MIT
// Three point lists driven by a fuzzed sequence of operations, each checked after every step
// against a plain model: a vector of elements and a cursor position. Self-join, self-inject
// and self-assignment included; positions out of range included. The model's lengths are the
// structural bound: the lists may never hold more than the operations put in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzWork.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RList.h"

using namespace quadrix_fuzz;

namespace {

// Decodes the fuzzer's bytes into operations on three lists and applies each operation to a list
// and to the Model with the same index. The main loop picks a target list, a second list that may
// be the same one, and an operation; list operations run under a WorkBudget sized from the models.
// The model functions then replay the step on a plain vector, and check compares all three pairs
// before the next operation. Because the models supply the expected results, budgets and size
// caps, list and model must change together or not at all.
constexpr int kLists = 3;
constexpr int kMaxOps = 200;
// Adds, inserts and copies are skipped once the three lists would hold more than this.
constexpr std::size_t kMaxTotal = 128;

// Edges one list operation may take: a constant part plus a part linear in the elements the
// three lists hold (no operation walks further than one list's length, a copy or a
// comparison two lengths). A position far beyond the length must not cost more.
constexpr std::uint64_t kOpBase = 1000;
// The linear part is multiplied by the elements in all three lists, not just the one operated on.
constexpr std::uint64_t kOpPerElement = 120;

using List = RList<RBoxPoint>;

// Holds the elements from the head onwards and the cursor as an index into them. The cursor is
// below v.size(), or 0 when v is empty, and every function changing v must restore that.
struct Model {
    std::vector<RBoxPoint> v;
    std::size_t cursor = 0;
};

// Element values: a small palette, so that find meets duplicates, or any decoded point.
RBoxPoint readElement(FuzzInput& in) {
    const std::uint8_t tag = in.byte();
    if (tag < 192) {
        // The palette has 21 points, x from 0 to 6 and y from 0 to 2. Tags 2 and 23 both give (2,
        // 0), since 23 % 7 is 2 and (23 / 7) % 3 is 0.
        return RBoxPoint(tag % 7, (tag / 7) % 3);
    }
    // Two statements fix the order of the reads; as constructor arguments they could be evaluated
    // in either order, and one input could mean different points under different compilers.
    const double x = in.real();
    const double y = in.real();
    return RBoxPoint(x, y);
}

// RCoord's equality: exact, and a NaN point equals nothing.
bool equal(const RBoxPoint& a, const RBoxPoint& b) {
    // This also makes 0.0 equal to -0.0, unlike the sameBits comparison that check uses for stored
    // elements.
    return a.xval() == b.xval() && a.yval() == b.yval();
}

struct Collector {
    std::vector<RBoxPoint> items;
};

void collect(RBoxPoint p, void* data) {
    static_cast<Collector*>(data)->items.push_back(p);
}

struct Counter {
    unsigned remaining;
};

// Accepts the element at the counted position, so firstThat gives its address without
// moving the cursor.
int nth(RBoxPoint, void* data) {
    Counter* c = static_cast<Counter*>(data);
    if (c->remaining == 0) {
        return 1;
    }
    --c->remaining;
    return 0;
}

// With k = 2, nth turns down two elements while remaining drops to 0, then accepts the third. k
// must be below the list's length for an element to be accepted.
RBoxPoint* addressOf(const List& list, unsigned k) {
    Counter c{k};
    return list.firstThat(nth, &c);
}

// The list's elements, their order and its cursor agree with the model.
void check(List& list, const Model& m) {
    FUZZ_CHECK(list.length() == m.v.size(), "length");
    Collector got;
    list.forEach(collect, &got);
    // The sizes must match before the loop below indexes both vectors with the same k.
    FUZZ_CHECK(got.items.size() == m.v.size(), "forEach visits length elements");
    for (std::size_t k = 0; k < m.v.size(); ++k) {
        // Compared bit for bit, so a NaN payload or the sign of a zero must survive every copy and
        // relinking.
        FUZZ_CHECK(sameBits(got.items[k], m.v[k]), "element order");
    }
    if (m.v.empty()) {
        return;
    }
    FUZZ_CHECK(m.cursor < m.v.size(), "model cursor");
    // Addresses are compared, not values: with duplicates in the list, a cursor on the wrong one
    // of two equal points would pass a value comparison.
    FUZZ_CHECK(&list.curElement() == addressOf(list, static_cast<unsigned>(m.cursor)),
               "the cursor is not on the model's element");
}

// The model's moveTo: any unsigned position, reduced modulo the length.
void moveTo(Model& m, unsigned i) {
    if (!m.v.empty()) {
        // A negative position arrives converted to unsigned, so it does not count back from the
        // end: with a 32-bit unsigned, -2 becomes 4294967294, which among 7 elements is position
        // 2, not 5.
        m.cursor = i % m.v.size();
    }
}

// Position -1 means the cursor's present place; any other wraps through moveTo. From [A, B, C], i
// = 4 gives [A, e, B, C], i = 3 wraps to the head and gives [A, B, C, e], and i = 0 gives [e, A,
// B, C].
void insert(Model& m, const RBoxPoint& e, int i) {
    if (m.v.empty()) {
        m.v.push_back(e);
        m.cursor = 0;
        return;
    }
    if (i != -1) {
        moveTo(m, static_cast<unsigned>(i));
    }
    // Linked before the cursor's element: before the head means at the end, unless i is 0,
    // which makes the new element the head.
    if (m.cursor == 0 && i != 0) {
        m.v.push_back(e);
    } else {
        m.v.insert(m.v.begin() + static_cast<std::ptrdiff_t>(m.cursor), e);
    }
    // The cursor goes to the head, which is the new element only if it was inserted at position 0.
    m.cursor = 0;
}

// Unlike insert, a position outside the list is ignored rather than wrapped; only -1 has a special
// meaning, the cursor's element.
void remove(Model& m, int i) {
    const int n = static_cast<int>(m.v.size());
    if (n == 0 || i < -1 || i >= n) {
        return;
    }
    const std::size_t r = i == -1 ? m.cursor : static_cast<std::size_t>(i);
    m.v.erase(m.v.begin() + static_cast<std::ptrdiff_t>(r));
    if (m.v.empty()) {
        m.cursor = 0;
    } else if (r == m.cursor) {
        // The successor takes the position, or the head when the last element went.
        if (r == m.v.size()) {
            m.cursor = 0;
        }
    } else if (r < m.cursor) {
        // The elements behind the removed one move down by one, so the cursor follows its element:
        // removing position 1 with the cursor at 3 leaves it at 2.
        --m.cursor;
    }
}

// Moves all of o's elements in front of the element at i, or at the cursor for -1, and leaves o
// empty. If m had elements, its cursor stays on the same element, whose index may change.
void inject(Model& m, Model& o, int i) {
    if (&m == &o || o.v.empty()) {
        return;
    }
    if (m.v.empty()) {
        m.v = o.v;
        m.cursor = 0;
    } else {
        if (i != -1) {
            moveTo(m, static_cast<unsigned>(i));
        }
        const std::size_t c = m.cursor;
        std::vector<RBoxPoint> out;
        if (i == -1 || i == 0) {
            // The first moved element becomes the head: the ring is entered there.
            out = o.v;
            // The old elements follow in ring order from c. With m = [A, B, C], the cursor on B, o
            // = [X, Y] and i = -1, the result is [X, Y, B, C, A] with the cursor at 2, still on B.
            out.insert(out.end(), m.v.begin() + static_cast<std::ptrdiff_t>(c), m.v.end());
            out.insert(out.end(), m.v.begin(), m.v.begin() + static_cast<std::ptrdiff_t>(c));
            m.cursor = o.v.size();
        } else if (c == 0) {
            // A nonzero i that wraps to the head inserts before it in the ring, which is the end
            // of the list, and the head stays the same.
            out = m.v;
            out.insert(out.end(), o.v.begin(), o.v.end());
            m.cursor = 0;
        } else {
            out.assign(m.v.begin(), m.v.begin() + static_cast<std::ptrdiff_t>(c));
            out.insert(out.end(), o.v.begin(), o.v.end());
            out.insert(out.end(), m.v.begin() + static_cast<std::ptrdiff_t>(c), m.v.end());
            // With m = [A, B, C], o = [X, Y] and i = 4, c is 1, the result is [A, X, Y, B, C] and
            // the cursor is 3, on B.
            m.cursor = c + o.v.size();
        }
        m.v = out;
    }
    o.v.clear();
    o.cursor = 0;
}

void join(Model& m, Model& o) {
    if (&m == &o || o.v.empty()) {
        return;
    }
    if (m.v.empty()) {
        m.v = o.v;
        m.cursor = 0;
    } else {
        // Appending leaves m's cursor where it was, whereas insert resets it.
        m.v.insert(m.v.end(), o.v.begin(), o.v.end());
    }
    o.v.clear();
    o.cursor = 0;
}

// Gives the first match. A point with a NaN coordinate yields -1 even when the same bits are
// stored.
int find(const Model& m, const RBoxPoint& e) {
    for (std::size_t k = 0; k < m.v.size(); ++k) {
        if (equal(m.v[k], e)) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// Cursors do not take part, so two lists with equal elements and different cursors count as equal.
bool sameContents(const Model& a, const Model& b) {
    if (a.v.size() != b.v.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.v.size(); ++k) {
        if (!equal(a.v[k], b.v[k])) {
            return false;
        }
    }
    return true;
}

std::size_t total(const Model* models) {
    std::size_t n = 0;
    for (int k = 0; k < kLists; ++k) {
        n += models[k].v.size();
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    // The first byte only chooses the form of the reals, through its lowest bit; the operations
    // start at the second byte.
    in.setRaw(in.byte() & 1);
    std::unique_ptr<List> lists[kLists];
    Model models[kLists];
    for (auto& l : lists) {
        l.reset(new List());
    }

    // An operation cut short by the end of the input still runs, with zeros for the bytes it
    // lacks.
    for (int op = 0; op < kMaxOps && !in.empty(); ++op) {
        const int a = in.range(0, kLists - 1);
        List& l = *lists[a];
        Model& m = models[a];
        // Read for every operation, including those that use one list, so each starts with the
        // same three bytes: list, second list, operation.
        const int b = in.range(0, kLists - 1);
        // Taken before the models change, with one added for an element about to go in: 10
        // elements held give 1000 + 120 * 11 = 2320 edges.
        const std::uint64_t budget = kOpBase + kOpPerElement * (total(models) + 1);
        switch (in.range(0, 21)) {
            case 0: {
                // Decoded before the cap is tested, so a skipped add consumes the same bytes as
                // one that runs.
                const RBoxPoint e = readElement(in);
                if (total(models) < kMaxTotal) {
                    RBoxPoint& stored =
                        within(budget, "add", [&]() -> RBoxPoint& { return l.add(e); });
                    FUZZ_CHECK(sameBits(stored, e) && &stored != &e, "add stores a copy");
                    if (m.v.empty()) {
                        m.cursor = 0;
                    }
                    m.v.push_back(e);
                }
                break;
            }
            case 1:
            case 2: {
                const RBoxPoint e = readElement(in);
                // Odd steps stay near the list's usual positions; even steps take any signed byte,
                // so large and negative positions go through the wrap.
                const int i = op & 1 ? in.range(-1, 8) : in.smallSigned();
                if (total(models) < kMaxTotal) {
                    RBoxPoint& stored =
                        within(budget, "insert", [&]() -> RBoxPoint& { return l.insert(e, i); });
                    FUZZ_CHECK(sameBits(stored, e), "insert stores a copy");
                    insert(m, e, i);
                }
                break;
            }
            case 3: {
                const int i = in.range(-3, 8);
                within(budget, "remove", [&] { l.remove(i); });
                remove(m, i);
                break;
            }
            case 4: {
                const int i = in.smallSigned();
                within(budget, "removeByIndex", [&] { l.removeByIndex(i); });
                remove(m, i);
                break;
            }
            case 5: {
                const int from = in.range(-1, 8);
                const int to = in.range(-1, 8);
                const int n = static_cast<int>(m.v.size());
                const int done = within(budget, "move", [&] { return l.move(from, to); });
                // Here -1 is not the cursor but a refused position, and moving an element onto
                // itself is refused too.
                const bool allowed = from >= 0 && from < n && to >= 0 && to < n && from != to;
                FUZZ_CHECK(done == (allowed ? 1 : 0), "move's result");
                if (allowed) {
                    const RBoxPoint e = m.v[static_cast<std::size_t>(from)];
                    m.v.erase(m.v.begin() + from);
                    // The target index counts after the erase, so it is the element's final
                    // position: moving 0 to 2 in [A, B, C, D] gives [B, C, A, D].
                    m.v.insert(m.v.begin() + to, e);
                    m.cursor = 0;
                }
                break;
            }
            case 6: {
                // The first byte is only a flag; the position comes from the bytes after it,
                // either one byte or a full 32-bit value.
                const unsigned i = in.byte() & 0x80 ? in.u32() : in.byte();
                within(budget, "moveTo", [&] { l.moveTo(i); });
                moveTo(m, i);
                break;
            }
            case 7: {
                const unsigned i = in.byte() & 0x80 ? in.u32() : in.byte();
                if (!m.v.empty()) {
                    // The model moves first so that its cursor names the expected element. Both
                    // forms of access are expected to move the list's cursor as well, the const
                    // one included, which check confirms after the step.
                    moveTo(m, i);
                    const RBoxPoint& e =
                        within(budget, "operator() and []", [&]() -> const RBoxPoint& {
                            return op & 1 ? l(i) : static_cast<const List&>(l)[i];
                        });
                    FUZZ_CHECK(sameBits(e, m.v[m.cursor]), "indexed access");
                }
                break;
            }
            case 8: {
                const int r = within(budget, "next", [&] { return l.next(); });
                if (!m.v.empty()) {
                    m.cursor = (m.cursor + 1) % m.v.size();
                }
                // The result is zero when the step lands on the head: with three elements, going
                // from position 2 to 0 gives zero.
                FUZZ_CHECK((r != 0) == (!m.v.empty() && m.cursor != 0), "next's result");
                break;
            }
            case 9: {
                const int r = within(budget, "prev", [&] { return l.prev(); });
                if (!m.v.empty()) {
                    m.cursor = m.cursor == 0 ? m.v.size() - 1 : m.cursor - 1;
                }
                // Stepping back from 1 to the head gives zero, while wrapping from the head to the
                // last element gives nonzero, unless it is the only element.
                FUZZ_CHECK((r != 0) == (!m.v.empty() && m.cursor != 0), "prev's result");
                break;
            }
            case 10: {
                const int r = within(budget, "first", [&] { return l.first(); });
                m.cursor = 0;
                FUZZ_CHECK((r != 0) == !m.v.empty(), "first's result");
                break;
            }
            case 11: {
                const RBoxPoint e = readElement(in);
                const int at = within(budget, "find", [&] { return l.find(e); });
                FUZZ_CHECK(at == find(m, e), "find");
                break;
            }
            case 12: {
                const int i = in.range(-1, 8);
                within(budget, "inject", [&] { lists[a]->inject(*lists[b], i); });
                inject(m, models[b], i);
                break;
            }
            case 13:
                within(budget, "join", [&] { lists[a]->join(*lists[b]); });
                join(m, models[b]);
                break;
            case 14:
                within(budget, "operator+=", [&] { *lists[a] += *lists[b]; });
                join(m, models[b]);
                break;
            case 15:
                // The target's old elements leave as the copies come in: with 100 in total, 10 in
                // the target and 40 in the source, the result would be 130 and the step is
                // skipped.
                if (a == b || total(models) - m.v.size() + models[b].v.size() <= kMaxTotal) {
                    List& result = within(
                        budget, "operator=", [&]() -> List& { return *lists[a] = *lists[b]; });
                    FUZZ_CHECK(&result == lists[a].get(), "operator= returns its list");
                    // Self-assignment must leave the cursor alone, while assignment from another
                    // list puts it at the head.
                    if (a != b) {
                        m.v = models[b].v;
                        m.cursor = 0;
                    }
                }
                break;
            case 16:
                if (total(models) - m.v.size() + models[b].v.size() <= kMaxTotal) {
                    // The old list is destroyed, the copy's cursor is at its head.
                    within(budget, "copy and destroy", [&] {
                        std::unique_ptr<List> copy(new List(*lists[b]));
                        // The copy is complete before this destroys the old list, so a may equal
                        // b; the cursor then still returns to the head, unlike in self-assignment.
                        lists[a] = std::move(copy);
                    });
                    m.v = models[b].v;
                    m.cursor = 0;
                }
                break;
            case 17: {
                const int eq = within(budget, "operator==", [&] { return *lists[a] == *lists[b]; });
                const int ne = within(budget, "operator!=", [&] { return *lists[a] != *lists[b]; });
                // The result must be exactly 1 or 0. A list holding a NaN point is unequal even to
                // itself.
                FUZZ_CHECK(eq == (sameContents(m, models[b]) ? 1 : 0), "operator==");
                FUZZ_CHECK(ne == !eq, "operator!= is the negation of operator==");
                break;
            }
            case 18:
                within(budget, "empty", [&] { l.empty(); });
                m.v.clear();
                m.cursor = 0;
                break;
            case 19:
                if (!m.v.empty()) {
                    FUZZ_CHECK(sameBits(l.curElement(), m.v[m.cursor]), "curElement");
                    l.curElement() = readElement(in);
                    m.v[m.cursor] = l.curElement();
                }
                break;
            case 20: {
                const RBoxPoint e = readElement(in);
                if (total(models) < kMaxTotal) {
                    // An element of the list itself, inserted into the same list.
                    const RBoxPoint& self = m.v.empty() ? e : l.curElement();
                    // Taken before the call, since self may refer to an element inside the list
                    // that insert is about to relink; the model then gets the value as it was.
                    const RBoxPoint copy(self);
                    within(budget, "insert own element", [&] { l.insert(self, -1); });
                    insert(m, copy, -1);
                }
                break;
            }
            default: {
                // No model is updated: both calls must leave the elements and the cursor
                // unchanged.
                const int i = in.range(-1, 4);
                within(budget, "self-inject", [&] { lists[a]->inject(*lists[a], i); });
                within(budget, "self-join", [&] { lists[a]->join(*lists[a]); });
            } break;
        }
        for (int k = 0; k < kLists; ++k) {
            // All three lists are checked, not just the target, because an operation may also
            // empty or disturb the second list.
            check(*lists[k], models[k]);
            FUZZ_CHECK(models[k].v.size() <= kMaxTotal, "list length bound");
        }
    }
    for (auto& l : lists) {
        // The models keep their elements here, so each destructor gets the same budget.
        within(kOpBase + kOpPerElement * (total(models) + 1), "destructor", [&] { l.reset(); });
    }
    return 0;
}
