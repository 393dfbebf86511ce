// SPDX-License-Identifier: MIT
// An envelope built from fuzzed constructor values and handle moves (list edits included),
// then a fuzzed sequence of mappings, hit tests, lookups and edits on fuzzed points. Each call
// is checked against what it promises, and every inverse search against its evaluation cap.
// Side codes are folded into -3..8 so that a general side stays small; the record target
// covers the full int16 range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzEnvelope.h"
#include "fuzz/FuzzSupport.h"
#include "geometry/R2DTrans.h"
#include "geometry/RBoxPoint.h"
#include "persistence/RStream.h"
#include "quadrix/RMoveBox.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

using namespace quadrix_fuzz;

namespace {

// A general side's list may grow through list edits; beyond this an edit is skipped.
constexpr unsigned kMaxListLength = 40;
// Operations per input after the envelope is built.
constexpr int kMaxOps = 16;

// One set of constructor arguments, kept as plain numbers so that several objects can be built
// from it: the envelope at the start of a run, and later a move-only box with its twin. v[0] to
// v[7] are the corners and v[8] to v[11] the source rectangle.
struct Values {
    double v[14];
    int code3;
    int code2;
};

// Shifts a draw of 0 to 11 down by three: 0 gives -3, 5 gives 2, the lowest code of a general
// side, and 11 gives 8.
int foldCode(FuzzInput& in) {
    return in.range(0, 11) - 3;
}

// The public fourteen-value constructor's order: corners 2, 3, 0, 1, code of side 3, code of
// side 2, then the origin before the size (init takes the size first).
Values readValues(FuzzInput& in) {
    // The draws follow the argument order, codes in the middle. Changing the order would make
    // every stored input describe a different envelope.
    Values values;
    for (int i = 0; i < 8; ++i) {
        values.v[i] = in.real();
    }
    values.code3 = foldCode(in);
    values.code2 = foldCode(in);
    for (int i = 8; i < 12; ++i) {
        values.v[i] = in.real();
    }
    return values;
}

// Building an envelope with codes of at most 8: a general side of 8 handles each.
constexpr std::uint64_t kBuildBudget = 200000;

// A template so that RQuadrix and RMoveBox can be built from identical arguments and then
// compared. The new object goes straight from the measured call into the unique_ptr that owns it.
template <class Q>
std::unique_ptr<Q> make(const Values& a) {
    return std::unique_ptr<Q>(within(kBuildBudget, "constructor", [&] {
        return new Q(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.code3,
                     a.code2, a.v[8], a.v[9], a.v[10], a.v[11]);
    }));
}

// Two statements fix the order of the draws, which C++ does not do for function arguments.
RBoxPoint readPoint(FuzzInput& in) {
    const double x = in.real();
    const double y = in.real();
    return RBoxPoint(x, y);
}

// Any side other than 3 gets the code of side 2, so callers have to pass 2 or 3, or sort out the
// straight sides 0 and 1 first.
int codeOf(RQuadrix& q, int side) {
    int code3 = 0;
    int code2 = 0;
    q.getBridgeFlags(code3, code2);
    return side == 3 ? code3 : code2;
}

// The cast is unchecked and rests on the code alone: a side with a code of 2 or more is an
// RGenXForm. Arcs and straight sides give null, which callers use as the test for a general side.
RGenXForm* generalSide(RQuadrix& q, int side) {
    return codeOf(q, side) >= 2 ? static_cast<RGenXForm*>(q.getASide(side)) : nullptr;
}

// Gives the real length of the list, which need not equal the side's code once the host has edited
// it. Zero stands both for an emptied list and for a side that has none.
unsigned listLength(RQuadrix& q, int side) {
    RGenXForm* g = generalSide(q, side);
    return g != nullptr ? g->middle().length() : 0;
}

// Whether p is one of this envelope's handles: one of the eight, an arc's middle handle or an
// element of a general side's list.
bool ownHandle(RQuadrix& q, const RBoxPoint* p) {
    // Compares addresses, not coordinates: two handles may lie on the same spot, and a copy of a
    // handle must not pass for the handle.
    RBoxPoint* h = q.getHandles();
    for (int i = 0; i < 8; ++i) {
        if (p == &h[i]) {
            return true;
        }
    }
    for (int side = 2; side <= 3; ++side) {
        const int code = codeOf(q, side);
        if (arcCode(code) && p == &static_cast<RCirXForm*>(q.getASide(side))->middle()) {
            return true;
        }
        if (RGenXForm* g = generalSide(q, side)) {
            RList<RBoxPoint>& list = g->middle();
            for (unsigned i = 0; i < list.length(); ++i) {
                if (p == &list(i)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// getSideHandle's rule, computed independently.
RBoxPoint* expectedSideHandle(RQuadrix& q, int side, int index) {
    // Sides 0 and 1 have no middle handles, and they are sorted out first because codeOf would
    // answer with the code of side 2 for them.
    if (side != 2 && side != 3) {
        return nullptr;
    }
    const int code = codeOf(q, side);
    if (arcCode(code)) {
        return index == 0 ? &static_cast<RCirXForm*>(q.getASide(side))->middle() : nullptr;
    }
    // The upper bound is the code and not the list length. With code 4, index 3 passes even if the
    // host has cut the list to two handles, and a negative index passes as well. What such an
    // index refers to is left to the list's own operator().
    if (code < 2 || index > code - 1) {
        return nullptr;
    }
    RList<RBoxPoint>& list = generalSide(q, side)->middle();
    // An empty list has no element that an index could refer to, so this test has to come before
    // the list is indexed.
    if (list.length() == 0) {
        return nullptr;
    }
    return &list(static_cast<unsigned>(index));
}

// The range is tested here because getASide does not give null for a bad number: it falls back to
// side 2, as checkSides verifies.
RBaseXForm* expectedSide(RQuadrix& q, int which) {
    return which >= 0 && which <= 3 ? q.getASide(which) : nullptr;
}

// Every destination point that moverel, transform and applyScale visit, as pointers.
std::vector<RBoxPoint*> destinationPoints(RQuadrix& q) {
    // The order is fixed: corners 0 to 3, arc handles of side 3 then side 2, general lists of side
    // 3 then side 2. An arc on side 3 and three handles on side 2 make 4 + 1 + 3 = 8 entries.
    // checkApplyScale builds its flags in this same order, and checkScaleData relies on the middle
    // handles starting at entry 4. Handles 4 to 7 are left out.
    std::vector<RBoxPoint*> out;
    RBoxPoint* h = q.getHandles();
    for (int i = 0; i < 4; ++i) {
        out.push_back(&h[i]);
    }
    for (int side : {3, 2}) {
        if (arcCode(codeOf(q, side))) {
            out.push_back(&static_cast<RCirXForm*>(q.getASide(side))->middle());
        }
    }
    for (int side : {3, 2}) {
        if (RGenXForm* g = generalSide(q, side)) {
            for (unsigned i = 0; i < g->middle().length(); ++i) {
                out.push_back(&g->middle()(i));
            }
        }
    }
    return out;
}

// Copies the coordinates. The pointers go on following the handles, so the state before an
// operation has to be saved by value.
std::vector<RBoxPoint> values(const std::vector<RBoxPoint*>& points) {
    std::vector<RBoxPoint> out;
    for (const RBoxPoint* p : points) {
        out.push_back(*p);
    }
    return out;
}

// The expected pointer is worked out before the measured call. Null counts as an answer like any
// other, so bad sides and indices are checked too.
void checkSideHandleLookup(RQuadrix& q, int side, int index) {
    RBoxPoint* expected = expectedSideHandle(q, side, index);
    RBoxPoint* got =
        within(plainBudget(q), "getSideHandle", [&] { return q.getSideHandle(side, index); });
    FUZZ_CHECK(got == expected, "getSideHandle");
}

// Makes up to seven edits through the routes a host has: corner handles, middle handles, the list
// of a general side and a side's own moverel. Each case draws its numbers before it looks whether
// there is anything to edit, so the amount of input consumed does not depend on the envelope's
// shape.
void moveHandles(RQuadrix& q, FuzzInput& in) {
    const int moves = in.range(0, 7);
    for (int m = 0; m < moves; ++m) {
        switch (in.range(0, 4)) {
            case 0:
            case 1: {
                // Goes two past each end of the valid range 0 to 7, where the lookup must answer
                // null.
                const int i = in.range(-2, 9);
                RBoxPoint* h =
                    within(plainBudget(q), "getCornerHandle", [&] { return q.getCornerHandle(i); });
                FUZZ_CHECK(h == (i >= 0 && i <= 7 ? &q.getHandles()[i] : nullptr),
                           "getCornerHandle");
                const double a = in.real();
                const double b = in.real();
                if (h != nullptr) {
                    // The parity of the loop counter chooses between a relative and an absolute
                    // move, which costs no input.
                    if ((m & 1) == 0) {
                        h->move(a, b);
                    } else {
                        h->moveabs(a, b);
                    }
                }
                break;
            }
            case 2: {
                // Includes 0, 1 and 4, for which there is no middle handle to be found.
                const int side = in.range(0, 4);
                const int index = in.smallSigned();
                checkSideHandleLookup(q, side, index);
                const RBoxPoint p = readPoint(in);
                // Within this statement m is the handle and hides the loop counter of the same
                // name. The handle is written through the pointer, as a host does when it drags
                // one.
                if (RBoxPoint* m = within(plainBudget(q), "getSideHandle",
                                          [&] { return q.getSideHandle(side, index); })) {
                    *m = p;
                }
                break;
            }
            case 3: {
                // The host may lengthen, shorten or empty a general side's list.
                const int side = in.range(2, 3);
                const int op = in.range(0, 2);
                // May be negative or past the end of the list, so insert and remove also meet
                // positions that are out of range.
                const int where = in.smallSigned();
                const RBoxPoint p = readPoint(in);
                if (RGenXForm* g = generalSide(q, side)) {
                    RList<RBoxPoint>& list = g->middle();
                    within(plainBudget(q), "middle-handle list edit", [&] {
                        // A full list falls through to the last branch. With 40 handles both an
                        // add and an insert turn into a removal, so the list cannot grow past the
                        // limit.
                        if (op == 0 && list.length() < kMaxListLength) {
                            list.add(p);
                        } else if (op == 1 && list.length() < kMaxListLength) {
                            list.insert(p, where);
                        } else {
                            list.remove(where);
                        }
                    });
                }
                break;
            }
            default: {
                // A side's own moverel moves the corners it shares with the envelope.
                const int side = in.range(0, 3);
                const double dx = in.real();
                const double dy = in.real();
                within(plainBudget(q), "side moverel", [&] { q.getASide(side)->moverel(dx, dy); });
                break;
            }
        }
    }
}

// Sends one point through three forms of the same mapping: a point object, two separate doubles,
// and one double passed for both coordinates.
void checkForward(RQuadrix& q, FuzzInput& in) {
    const RBoxPoint p = readPoint(in);
    RBoxPoint a(p);
    within(plainBudget(q), "xform(point)", [&] { q.xform(a); });
    double x = p.xval();
    double y = p.yval();
    within(plainBudget(q), "xform(x, y)", [&] { q.xform(x, y); });
    FUZZ_CHECK(sameValue(a, RBoxPoint(x, y)), "xform of a point and of two doubles differ");
    // One variable for both coordinates: both inputs are read before either is written.
    double v = p.xval();
    within(plainBudget(q), "xform(v, v)", [&] { q.xform(v, v); });
    RBoxPoint pv(p.xval(), p.xval());
    within(plainBudget(q), "xform(point)", [&] { q.xform(pv); });
    // pv starts with p's x in both coordinates, like v. With a single variable the result written
    // last remains, and that is y, hence the comparison with pv.yval().
    FUZZ_CHECK(sameValue(v, pv.yval()), "xform(v, v) aliasing");
}

// One public operation built on the search, checked against the counted search's answer
// (one of them per call: every search may cost up to its cap).
void checkInverse(RQuadrix& q, const RBoxPoint& p, int which) {
    // countedInverse runs the search with its evaluations counted and gives the reference s and t.
    // The public call selected by which % 3 then has to agree with them.
    double s = 0.0;
    double t = 0.0;
    countedInverse(q, p, s, t);
    RBoxPoint a(p);
    switch (which % 3) {
        case 0: {
            double ps = 0.0;
            double pt = 0.0;
            within(searchBudget(q), "inverseTs", [&] { q.inverseTs(a, ps, pt); });
            FUZZ_CHECK(sameValue(ps, s) && sameValue(pt, t),
                       "counted and public inverse searches disagree");
            FUZZ_CHECK(sameBits(a, p), "inverseTs changed its point");
            break;
        }
        case 1: {
            double ox = 0.0;
            double oy = 0.0;
            double w = 0.0;
            double h = 0.0;
            RBoxPoint* handles = nullptr;
            q.getData(&handles, ox, oy, w, h);
            within(searchBudget(q), "xforminv", [&] { q.xforminv(a); });
            // s runs along the source width, while t runs against the source y axis. For a 100 x
            // 50 rectangle at the origin, s = 0.5 and t = 1 give the source point (50, 0), and t =
            // 0 gives y = 50.
            FUZZ_CHECK(sameValue(a.xval(), s * w + ox) && sameValue(a.yval(), (1.0 - t) * h + oy),
                       "xforminv is not the source point of inverseTs");
            break;
        }
        default:
            const int in = within(searchBudget(q), "inside", [&] { return q.inside(a); });
            // All four comparisons are strict, so a point exactly on an edge is not inside. A NaN
            // in s or t makes a comparison false and gives 0 as well.
            FUZZ_CHECK(in == (s > 0 && s < 1 && t > 0 && t < 1 ? 1 : 0), "inside");
            FUZZ_CHECK(sameBits(a, p), "inside changed its point");
            break;
    }
}

// Makes one hit test and then passes its token through the lookups that accept one, so that the
// token, the handle, the side and the opposite corners have to agree with each other.
void checkHit(RQuadrix& q, FuzzInput& in) {
    const double x = in.real();
    const double y = in.real();
    const double tol = in.real();
    const RQuadrixHitToken token = within(plainBudget(q), "hit", [&] { return q.hit(x, y, tol); });
    RBoxPoint* h = q.getHandles();
    int code3 = 0;
    int code2 = 0;
    q.getBridgeFlags(code3, code2);
    int firstCorner = -1;
    // Counts down so that the lowest corner number is the one left: if corners 1 and 3 are both
    // within the tolerance, firstCorner ends as 1. This matters when corners lie close together or
    // the tolerance is large.
    for (int k = 3; k >= 0; --k) {
        if (h[k].hit(x, y, tol)) {
            firstCorner = k;
        }
    }
    RBoxPoint* handle =
        within(plainBudget(q), "getHandleHit", [&] { return q.getHandleHit(token); });
    // Kind 0 is no hit, 1 the midpoint of a side, 2 a middle handle and 3 a corner. Corners take
    // precedence, so each of the other kinds requires that no corner was hit.
    switch (token.kind) {
        case 0:
            FUZZ_CHECK(token.which == -1 && token.midIndex == -1, "no-hit token");
            FUZZ_CHECK(firstCorner == -1, "hit missed a corner");
            FUZZ_CHECK(handle == nullptr, "getHandleHit of the no-hit token");
            break;
        case 3:
            FUZZ_CHECK(token.which == firstCorner && token.midIndex == -1,
                       "corner token is not the first corner hit");
            FUZZ_CHECK(handle == &h[token.which], "getHandleHit of a corner token");
            break;
        case 1:
            // Midpoints are offered on envelopes whose two codes are both 0. One curved side is
            // enough to rule them out for the straight sides too.
            FUZZ_CHECK(firstCorner == -1 && code3 == 0 && code2 == 0,
                       "side-midpoint token while a corner was hit or a side is curved");
            FUZZ_CHECK(token.which >= 0 && token.which <= 3 && token.midIndex == -1,
                       "side-midpoint token fields");
            FUZZ_CHECK(handle != nullptr && handle->hit(x, y, tol), "side-midpoint handle");
            break;
        case 2: {
            FUZZ_CHECK(firstCorner == -1, "middle-handle token while a corner was hit");
            FUZZ_CHECK(token.which == 2 || token.which == 3, "middle-handle token side");
            const int code = token.which == 3 ? code3 : code2;
            if (arcCode(code)) {
                // An arc has a single middle handle, so its token carries no index. A general side
                // has to give one.
                FUZZ_CHECK(token.midIndex == -1, "arc token index");
            } else {
                // The index is held against the real list length and not the code, because a host
                // may have lengthened or shortened the list.
                FUZZ_CHECK(code >= 2 && token.midIndex >= 0 &&
                               static_cast<unsigned>(token.midIndex) < listLength(q, token.which),
                           "general token index");
            }
            FUZZ_CHECK(handle != nullptr && handle->hit(x, y, tol) && ownHandle(q, handle),
                       "middle handle of a kind-2 token");
            break;
        }
        default:
            FUZZ_CHECK(false, "hit made a token of an unknown kind");
    }
    RBoxPoint* pointer =
        within(plainBudget(q), "hitGetPointer", [&] { return q.hitGetPointer(x, y, tol); });
    FUZZ_CHECK(pointer == handle, "hitGetPointer");
    RBaseXForm* sideHit = within(plainBudget(q), "getSideHit", [&] { return q.getSideHit(token); });
    FUZZ_CHECK(sideHit == expectedSide(q, token.which), "getSideHit");
    // getHandleOnAxis gets a copy so that the comparison with the original token shows whether the
    // call wrote to it.
    RQuadrixHitToken copy = token;
    const int axis = in.smallSigned();
    int which = 12345;
    RBoxPoint* corner = within(plainBudget(q), "getHandleOnAxis",
                               [&] { return q.getHandleOnAxis(copy, axis, which); });
    FUZZ_CHECK(which == token.which && copy == token, "getHandleOnAxis's which");
    if (token.kind == 3) {
        // Rows are the corner that was hit, columns the axis: 0, 1, and anything else. The first
        // two columns give the neighbouring corners along the envelope's sides, the third the
        // opposite corner, which is 3 minus the row. For corner 2 they are 3, 0 and 1.
        static const int kTable[4][3] = {{1, 2, 3}, {0, 3, 2}, {3, 0, 1}, {2, 1, 0}};
        // An axis of -1 or 5 is not an error: every value other than 0 and 1 selects the opposite
        // corner.
        const int column = axis == 0 ? 0 : (axis == 1 ? 1 : 2);
        FUZZ_CHECK(corner == &h[kTable[token.which][column]], "getHandleOnAxis corner");
    } else {
        FUZZ_CHECK(corner == nullptr, "getHandleOnAxis of a non-corner token");
    }
}

// Works out the expected side from the counted search, then compares hitSide with it. Every call
// here costs a whole search, which is why the later variants are taken in turn and not together.
void checkHitSide(RQuadrix& q, FuzzInput& in) {
    const RBoxPoint p = readPoint(in);
    const double tol = in.real();
    double s = 0.0;
    double t = 0.0;
    countedInverse(q, p, s, t);
    int expected = -1;
    // Negated so that NaN in s or t passes the window. The comparisons below are then false for
    // that coordinate, and it cannot name a side.
    if (!(s < -tol || s > 1.0 + tol || t < -tol || t > 1.0 + tol)) {
        // The order decides near a corner, s before t. With a tolerance of 0.05, s = 0.02 and t =
        // 0.98 are close to sides 0 and 3, and side 0 is expected. The comparison is strict, so a
        // tolerance of zero finds no side even for a point exactly on it.
        if (std::fabs(s) < tol) {
            expected = 0;
        } else if (std::fabs(s - 1.0) < tol) {
            expected = 1;
        } else if (std::fabs(t) < tol) {
            expected = 2;
        } else if (std::fabs(t - 1.0) < tol) {
            expected = 3;
        }
    }
    RBoxPoint a(p);
    // A marker outside the valid sides. A miss has to leave it as it is, so a host must not read
    // the variable without looking at the token first.
    int which = 777;
    const RQuadrixHitToken token =
        within(searchBudget(q), "hitSide", [&] { return q.hitSide(a, tol, &which); });
    FUZZ_CHECK(sameBits(a, p), "hitSide changed its point");
    if (expected < 0) {
        FUZZ_CHECK(token.kind == 0 && token.which == -1 && token.midIndex == -1 && which == 777,
                   "hitSide found a side outside its window");
    } else {
        FUZZ_CHECK(
            token.kind == 1 && token.which == expected && token.midIndex == -1 && which == expected,
            "hitSide's side");
    }
    // One more search at most: with a null which, or through the pointer lookup.
    if (in.byte() & 1) {
        const RQuadrixHitToken again =
            within(searchBudget(q), "hitSide", [&] { return q.hitSide(a, tol, nullptr); });
        FUZZ_CHECK(again == token, "hitSide with a null which");
    } else {
        int which2 = 777;
        RBaseXForm* side = within(searchBudget(q), "hitSideGetPointer",
                                  [&] { return q.hitSideGetPointer(a, tol, &which2); });
        // On a miss the pointer is null and which2 keeps its 777, the same value that which was
        // left with above.
        FUZZ_CHECK(side == (expected < 0 ? nullptr : q.getASide(expected)) && which2 == which,
                   "hitSideGetPointer");
    }
}

void checkForgedToken(RQuadrix& q, FuzzInput& in) {
    // The token's fields are public: a host can hand back anything.
    RQuadrixHitToken token;
    // Kind and side both reach beyond their valid range of 0 to 3 at either end, so unknown kinds
    // and sides that do not exist are tried.
    token.kind = in.range(-1, 4);
    token.which = in.range(-2, 5);
    token.midIndex = in.smallSigned();
    RBoxPoint* h = within(plainBudget(q), "getHandleHit", [&] { return q.getHandleHit(token); });
    // The test does not say which handle a made-up token should give. It does require null or a
    // handle of this envelope, so the host can write through the pointer without touching foreign
    // memory.
    FUZZ_CHECK(h == nullptr || ownHandle(q, h), "getHandleHit of a forged token");
    RBaseXForm* sideHit = within(plainBudget(q), "getSideHit", [&] { return q.getSideHit(token); });
    FUZZ_CHECK(sideHit == expectedSide(q, token.which), "getSideHit, forged");
    int which = 0;
    const int axis = in.smallSigned();
    RBoxPoint* c = within(plainBudget(q), "getHandleOnAxis",
                          [&] { return q.getHandleOnAxis(token, axis, which); });
    // The side number is handed through as it stands, even when no such side exists: a token with
    // which = 5 gives 5 back.
    FUZZ_CHECK(which == token.which, "getHandleOnAxis, forged");
    FUZZ_CHECK(c == nullptr || (token.kind == 3 && ownHandle(q, c)),
               "getHandleOnAxis, forged token");
}

// Compares the origin and the size that getData reports with the expected ones. The size keeps its
// sign, so a negative height has to come back negative. The text passed in names the operation
// that failed.
void checkRectangle(RQuadrix& q, double ox, double oy, double w, double h, const char* what) {
    double x = 0.0;
    double y = 0.0;
    double ww = 0.0;
    double hh = 0.0;
    RBoxPoint* handles = nullptr;
    q.getData(&handles, x, y, ww, hh);
    FUZZ_CHECK(sameValue(x, ox) && sameValue(y, oy) && sameValue(ww, w) && sameValue(hh, h), what);
}

// The sides share the corners with the envelope, so moving the envelope side by side would shift a
// corner more than once. The exact comparison with the old position plus one offset catches this.
void checkMoverel(RQuadrix& q, FuzzInput& in) {
    const double dx = in.real();
    const double dy = in.real();
    const EnvelopeState before(q);
    const std::vector<RBoxPoint> old = values(destinationPoints(q));
    const int rc = within(plainBudget(q), "moverel", [&] { return q.moverel(dx, dy); });
    FUZZ_CHECK(rc == 0, "moverel's result");
    const std::vector<RBoxPoint*> now = destinationPoints(q);
    FUZZ_CHECK(now.size() == old.size(), "moverel changed the handle count");
    for (std::size_t i = 0; i < now.size(); ++i) {
        FUZZ_CHECK(sameValue(*now[i], RBoxPoint(old[i].xval() + dx, old[i].yval() + dy)),
                   "moverel did not move a handle exactly once");
    }
    const EnvelopeState after(q);
    // Handles 4 to 7 stay behind when the envelope moves. They are out of step with the corners
    // until something places them again, as resetMidHandles does.
    for (int i = 4; i < 8; ++i) {
        FUZZ_CHECK(sameBits(after.handles[i], before.handles[i]), "moverel moved handle 4-7");
    }
    checkRectangle(q, before.originX, before.originY, before.width, before.height,
                   "moverel changed the source rectangle");
}

void checkTransform(RQuadrix& q, FuzzInput& in) {
    double m[6];
    for (double& v : m) {
        v = in.real();
    }
    const R2DTrans trans(m[0], m[1], m[2], m[3], m[4], m[5]);
    const int pick = in.range(0, 8);
    // Read even when a handle is picked as the centre, so the input is consumed in the same way in
    // both cases.
    RBoxPoint free = readPoint(in);
    // "About this corner": the centre may be one of the handles that move.
    const RBoxPoint& centre = pick < 8 ? q.getHandles()[pick] : free;
    // Copied before the call, since centre may refer to a handle that the transformation moves.
    // Read afterwards, it would give the moved position and wrong expectations for every point.
    const RCoord<double> c0(centre.xval(), centre.yval());
    const std::vector<RBoxPoint> old = values(destinationPoints(q));
    const int rc = within(plainBudget(q), "transform", [&] { return q.transform(trans, centre); });
    FUZZ_CHECK(rc == 0, "transform's result");
    const std::vector<RBoxPoint*> now = destinationPoints(q);
    FUZZ_CHECK(now.size() == old.size(), "transform changed the handle count");
    for (std::size_t i = 0; i < now.size(); ++i) {
        const RCoord<double> c(old[i].xval(), old[i].yval());
        // Each point is taken relative to the old centre, transformed and put back. This has to
        // hold for handles moved after the centre handle itself, so the envelope must also work
        // from a saved centre.
        const RCoord<double> moved = c0 + trans * (c - c0);
        FUZZ_CHECK(sameValue(*now[i], moved), "transform about the centre as it was");
    }
}

void checkApplyScale(RQuadrix& q, FuzzInput& in) {
    const double sx = in.real();
    const double sy = in.real();
    // Handles past a general side's code are left unscaled.
    std::vector<bool> scaled;
    // The flags are built in the order of destinationPoints: corners, arc handles, then the lists.
    // If that order changes, this one has to change with it, or flags end up on the wrong handles.
    for (int i = 0; i < 4; ++i) {
        scaled.push_back(true);
    }
    for (int side : {3, 2}) {
        if (arcCode(codeOf(q, side))) {
            scaled.push_back(true);
        }
    }
    for (int side : {3, 2}) {
        const unsigned n = listLength(q, side);
        for (unsigned i = 0; i < n; ++i) {
            // The code sets how many handles are scaled, not the list length. With code 3 and a
            // list of five, handles 0 to 2 are scaled and the last two have to stay where they
            // are.
            scaled.push_back(static_cast<int>(i) < codeOf(q, side));
        }
    }
    const std::vector<RBoxPoint> old = values(destinationPoints(q));
    within(plainBudget(q), "applyScale", [&] { q.applyScale(sx, sy); });
    const std::vector<RBoxPoint*> now = destinationPoints(q);
    FUZZ_CHECK(now.size() == old.size() && scaled.size() == old.size(), "applyScale count");
    for (std::size_t i = 0; i < now.size(); ++i) {
        const RBoxPoint expected =
            scaled[i] ? RBoxPoint(sx * old[i].xval(), sy * old[i].yval()) : old[i];
        FUZZ_CHECK(sameValue(*now[i], expected), "applyScale");
    }
}

// Scales the whole envelope: the eight handles, the middle handles and the source rectangle.
// Unlike applyScale, it also has to reach middle handles past a side's code.
void checkScaleData(RQuadrix& q, FuzzInput& in) {
    const double sx = in.real();
    const double sy = in.real();
    const EnvelopeState before(q);
    const std::vector<RBoxPoint> old = values(destinationPoints(q));
    within(plainBudget(q), "scaleData", [&] { q.scaleData(sx, sy); });
    const EnvelopeState after(q);
    for (int i = 0; i < 8; ++i) {
        FUZZ_CHECK(sameValue(after.handles[i], RBoxPoint(before.handles[i].xval() * sx,
                                                         before.handles[i].yval() * sy)),
                   "scaleData on the eight handles");
    }
    const std::vector<RBoxPoint*> now = destinationPoints(q);
    // Starts at 4 because the first four entries are the corners, which the loop above has checked
    // along with handles 4 to 7.
    for (std::size_t i = 4; i < now.size(); ++i) {
        FUZZ_CHECK(sameValue(*now[i], RBoxPoint(old[i].xval() * sx, old[i].yval() * sy)),
                   "scaleData on the middle handles");
    }
    // Origin and size are scaled alike and keep their signs: with sx = -1, a width of 100 becomes
    // -100.
    checkRectangle(q, sx * before.originX, sy * before.originY, sx * before.width,
                   sy * before.height, "scaleData on the source rectangle");
}

void checkResetOriginalSpace(RQuadrix& q, FuzzInput& in) {
    const int negate = in.smallSigned();
    within(plainBudget(q), "resetOriginalSpace", [&] { q.resetOriginalSpace(negate); });
    // Read after the call, since the new rectangle is derived from the corners. Corner 2 becomes
    // the origin, the distance from corner 2 to corner 3 the width, and the distance from corner 3
    // to corner 1 the height. A rotated envelope with corner 2 at (0, 0) and corner 3 at (30, 40)
    // gets a width of 50.
    const RBoxPoint* c = q.getHandles();
    const double dx = c[3].xval() - c[2].xval();
    const double dy = c[3].yval() - c[2].yval();
    const double ex = c[1].xval() - c[3].xval();
    const double ey = c[1].yval() - c[3].yval();
    // Written out with sqrt because std::hypot may round differently and avoids overflow in the
    // squares, so it could give another value for the same corners.
    const double w = std::sqrt(dx * dx + dy * dy);
    const double h = std::sqrt(ex * ex + ey * ey);
    checkRectangle(q, c[2].xval(), c[2].yval(), w, negate != 0 ? -h : h, "resetOriginalSpace");
}

void checkResetMidHandles(RQuadrix& q) {
    const EnvelopeState before(q);
    within(plainBudget(q), "resetMidHandles", [&] { q.resetMidHandles(); });
    const EnvelopeState after(q);
    // The corner pairs whose midpoints are handles 4, 5, 6 and 7, in that order: handle 6, for
    // instance, lies halfway between corners 0 and 2.
    static const int kEnds[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
    for (int k = 0; k < 4; ++k) {
        const RBoxPoint& a = before.handles[kEnds[k][0]];
        const RBoxPoint& b = before.handles[kEnds[k][1]];
        FUZZ_CHECK(sameValue(after.handles[4 + k],
                             RBoxPoint((a.xval() + b.xval()) * 0.5, (a.yval() + b.yval()) * 0.5)),
                   "resetMidHandles");
    }
    // Handles 4 to 7 were just placed anew and checked in the loop, so this comparison covers the
    // rest of the envelope.
    FUZZ_CHECK(sameEnvelope(before, after, true, false), "resetMidHandles moved other handles");
}

void checkSourceRects(RQuadrix& q, RQuadrix& other, FuzzInput& in) {
    switch (in.range(0, 2)) {
        case 0: {
            const RBoxPoint from = readPoint(in);
            const RBoxPoint to = readPoint(in);
            const int rc = within(plainBudget(q), "setSourceRect(points)",
                                  [&] { return q.setSourceRect(from, to); });
            FUZZ_CHECK(rc == 0, "setSourceRect's result");
            // The size is the signed difference and is not put in order: from (100, 50) to (0, 0)
            // gives a width of -100 and a height of -50.
            checkRectangle(q, from.xval(), from.yval(), to.xval() - from.xval(),
                           to.yval() - from.yval(), "setSourceRect from two points");
            break;
        }
        case 1: {
            RQuadrix& src = in.byte() & 1 ? q : other;
            // Saved before the call because src may be q itself, in which case the call writes to
            // the object it reads from.
            const EnvelopeState s(src);
            const int rc = within(plainBudget(q), "setSourceRect(envelope)",
                                  [&] { return q.setSourceRect(src); });
            FUZZ_CHECK(rc == 0, "setSourceRect's result");
            checkRectangle(q, s.originX, s.originY, s.width, s.height,
                           "setSourceRect from an envelope");
            break;
        }
        default: {
            RQuadrix& src = in.byte() & 1 ? q : other;
            const EnvelopeState s(src);
            const EnvelopeState before(q);
            const int rc = within(plainBudget(q), "setSourceAndDestRect",
                                  [&] { return q.setSourceAndDestRect(src); });
            FUZZ_CHECK(rc == 0, "setSourceAndDestRect's result");
            checkRectangle(q, s.originX, s.originY, s.width, s.height, "setSourceAndDestRect");
            const EnvelopeState after(q);
            // Only the rectangles are taken over. The codes and the number of middle handles have
            // to stay those of q, whatever kinds of side src has.
            FUZZ_CHECK(after.code3 == before.code3 && after.code2 == before.code2 &&
                           after.middle3.size() == before.middle3.size() &&
                           after.middle2.size() == before.middle2.size(),
                       "setSourceAndDestRect changed the sides");
            for (int i = 4; i < 8; ++i) {
                FUZZ_CHECK(sameBits(after.handles[i], before.handles[i]),
                           "setSourceAndDestRect moved handle 4-7");
            }
            break;
        }
    }
}

void checkXformEnvelope(RQuadrix& q, RQuadrix& other, FuzzInput& in) {
    const int pick = in.range(0, 2);
    // A null target is allowed and does nothing that needs checking beyond returning within the
    // budget.
    if (pick == 2) {
        within(plainBudget(q), "xform(null)", [&] { q.xform(static_cast<RQuadrix*>(nullptr)); });
        return;
    }
    RQuadrix& target = pick == 0 ? q : other;
    // Images from this envelope as it is now, before any of target's handles move (target
    // may be this envelope).
    const std::vector<RBoxPoint*> points = destinationPoints(target);
    std::vector<RBoxPoint> images;
    for (RBoxPoint* p : points) {
        RBoxPoint image(*p);
        // Maps a copy, so working out the expected images does not change the target, which
        // matters when the target is q.
        q.xform(image);
        images.push_back(image);
    }
    const EnvelopeState before(target);
    // The work depends on both envelopes, on this one's sides for each mapping and on the target's
    // handles for their number, so the two budgets are added.
    within(plainBudget(q) + plainBudget(target), "xform(envelope)", [&] { q.xform(&target); });
    const std::vector<RBoxPoint*> now = destinationPoints(target);
    FUZZ_CHECK(now.size() == images.size(), "xform(envelope) changed the handle count");
    for (std::size_t i = 0; i < now.size(); ++i) {
        FUZZ_CHECK(sameValue(*now[i], images[i]), "xform(envelope) image");
    }
    const EnvelopeState after(target);
    for (int i = 4; i < 8; ++i) {
        FUZZ_CHECK(sameBits(after.handles[i], before.handles[i]), "xform moved handles 4-7");
    }
}

// A copy takes the first min(code, list length) middle handles of a general side; init
// places the rest, and handles 4 to 7, itself.
void checkCopy(RQuadrix& q, RQuadrix& other, FuzzInput& in) {
    const EnvelopeState a(q);
    switch (in.range(0, 2)) {
        case 0: {
            // Gives the same object a second, const name, which makes the self-assignment plain to
            // the operator without drawing a compiler warning about q = q.
            const RQuadrix& self = q;
            within(plainBudget(q), "self-assignment", [&] { q = self; });
            // Self-assignment has to leave everything alone, handles past a side's code included.
            // Going through the ordinary copy would cut an edited list back to its code.
            FUZZ_CHECK(sameEnvelope(a, EnvelopeState(q), true, true),
                       "self-assignment changed the envelope");
            return;
        }
        case 1: {
            std::unique_ptr<RQuadrix> held(
                within(plainBudget(q), "copy", [&] { return new RQuadrix(q); }));
            RQuadrix& copy = *held;
            const EnvelopeState c(copy);
            FUZZ_CHECK(c.code3 == a.code3 && c.code2 == a.code2, "copy codes");
            for (int side : {3, 2}) {
                const std::vector<RBoxPoint>& from = side == 3 ? a.middle3 : a.middle2;
                const std::vector<RBoxPoint>& to = side == 3 ? c.middle3 : c.middle2;
                const int code = side == 3 ? a.code3 : a.code2;
                // One handle for an arc, as many as the code for a general side, none for a
                // straight one. The source's list length plays no part: a list of five under code
                // 3 is copied as three handles.
                const std::size_t want = arcCode(code) ? 1 : (code >= 2 ? code : 0);
                FUZZ_CHECK(to.size() == want, "a copy's side has as many handles as its code");
                // Compares the handles that both lists have. With code 5 and a source list cut to
                // three, three are compared, and the other two are placed by init.
                for (std::size_t i = 0; i < want && i < from.size(); ++i) {
                    FUZZ_CHECK(sameBits(to[i], from[i]), "copied middle handle");
                }
            }
            // For some envelopes init changes the rectangle it is given. A copy goes through init,
            // so the comparison is left out for those.
            if (!a.initRewritesRectangle()) {
                FUZZ_CHECK(sameCornersAndRectangle(a, c),
                           "copy of the corners and the source rectangle");
            }
            return;
        }
        default:
            // other takes over q's shape and keeps it for the operations that follow, where the
            // two serve as source and target of each other.
            within(plainBudget(q) + plainBudget(other), "assignment", [&] { other = q; });
            FUZZ_CHECK(EnvelopeState(other).code3 == a.code3, "assignment codes");
            return;
    }
}

void checkWrite(RQuadrix& q, RQuadrix& other) {
    const EnvelopeState a(q);
    // A record can be written if each general list is as long as its code says. A code below 2 has
    // no such list and so cannot disagree. After a host's list edit the two may differ, and write
    // must then refuse.
    const bool faithful = (a.code3 < 2 || static_cast<int>(a.middle3.size()) == a.code3) &&
                          (a.code2 < 2 || static_cast<int>(a.middle2.size()) == a.code2);
    RMemoryStream out;
    const int rc = within(plainBudget(q), "write", [&] { return q.write(out); });
    if (!faithful) {
        // The refusal has to come before the first byte, so a stream holding several records is
        // not left with part of one.
        FUZZ_CHECK(rc == -1 && out.size() == 0, "write of a list that disagrees with its code");
        return;
    }
    FUZZ_CHECK(rc == 0, "write refused a faithful envelope");
    // 102 bytes plus 16 for each middle handle: 118 with a single arc, and 182 for an arc and a
    // general side of four.
    FUZZ_CHECK(out.size() == 102 + 16 * (a.middle3.size() + a.middle2.size()), "record length");
    // A second stream over the same bytes, so that reading starts at the beginning, independent of
    // where writing ended.
    RMemoryStream in(out.data(), out.size());
    const int back =
        within(plainBudget(q) + plainBudget(other), "read", [&] { return other.read(in); });
    FUZZ_CHECK(back == 0, "a written record did not read back");
    // The rectangle is left out of the comparison where init would change it, since reading a
    // record builds the envelope through init.
    FUZZ_CHECK(sameEnvelope(a, EnvelopeState(other), !a.initRewritesRectangle(), false),
               "write then read changed the envelope");
}

void checkSides(RQuadrix& q, FuzzInput& in) {
    const int i = in.range(-1, 4);
    RBaseXForm* side = q.getASide(i);
    // Numbers outside 0 to 3 fall back to side 2 and do not give null: both -1 and 4 have to
    // return the same pointer as 2.
    FUZZ_CHECK(side == q.getASide(i == 0 || i == 1 || i == 3 ? i : 2), "getASide");
    const int which = i == 0 || i == 1 || i == 3 ? i : 2;
    // Sides 0 and 1 are straight and have no code of their own. Calling codeOf for them would give
    // the code of side 2.
    const int code = which >= 2 ? codeOf(q, which) : 0;
    // The type numbers are 1 for a straight side, 3 for an arc and 4 for a general side.
    // generalSide and the casts to RCirXForm rely on this link between code and class.
    const int type = arcCode(code) ? 3 : (code >= 2 ? 4 : 1);
    FUZZ_CHECK(side->getType() == type, "side type");
    const double t = in.real();
    within(plainBudget(q), "side eval", [&] { side->eval(t); });
    const RBoxPoint p = readPoint(in);
    within(plainBudget(q), "side evalinv", [&] { side->evalinv(p); });
    // A marker that no valid index can equal. When the side reports a miss, it must still be
    // there.
    int index = -9;
    const double x = in.real();
    const double y = in.real();
    const double tol = in.real();
    RBoxPoint* hit =
        within(plainBudget(q), "side hit", [&] { return side->hit(x, y, index, tol); });
    FUZZ_CHECK(hit == nullptr || (hit->hit(x, y, tol) && ownHandle(q, hit)), "side hit");
    if (hit == nullptr) {
        FUZZ_CHECK(index == -9, "a side miss wrote its index");
    }
}

// Builds a move-only box and an ordinary envelope from the same numbers. The box has to refuse
// hits and the mapping of other envelopes, yet map points exactly as its twin does.
void checkMoveBox(const Values& values, FuzzInput& in) {
    std::unique_ptr<RMoveBox> box = make<RMoveBox>(values);
    std::unique_ptr<RQuadrix> twin = make<RQuadrix>(values);
    FUZZ_CHECK(box->isDrawHandles() == 0 && twin->isDrawHandles() == 1, "isDrawHandles");
    const RBoxPoint p = readPoint(in);
    const double tol = in.real();
    // Called through the base class, as a host that holds an RQuadrix would do. The checks below
    // pass only if the calls reach the box's own versions.
    RQuadrix& asBase = *box;
    const std::uint64_t budget = plainBudget(asBase);
    const int hits =
        within(budget, "box hit", [&] { return asBase.hit(p.xval(), p.yval(), tol).isHit(); });
    FUZZ_CHECK(hits == 0, "a move-only box was hit");
    int which = 5;
    RBoxPoint a(p);
    const int sideHits =
        within(budget, "box hitSide", [&] { return asBase.hitSide(a, tol, &which).isHit(); });
    FUZZ_CHECK(sideHits == 0 && which == 5, "a move-only box's side was hit");
    RBoxPoint* pointer = within(budget, "box hitGetPointer",
                                [&] { return asBase.hitGetPointer(p.xval(), p.yval(), tol); });
    RBaseXForm* side = within(budget, "box hitSideGetPointer",
                              [&] { return asBase.hitSideGetPointer(a, tol, &which); });
    FUZZ_CHECK(pointer == nullptr && side == nullptr, "a move-only box gave a pointer");
    const EnvelopeState before(*twin);
    // Mapping another envelope has to be without effect on it, while mapping a single point, a few
    // lines down, still works.
    within(budget, "box xform(envelope)", [&] { asBase.xform(twin.get()); });
    FUZZ_CHECK(sameEnvelope(before, EnvelopeState(*twin), true, true),
               "a move-only box mapped another envelope");
    RBoxPoint b1(p);
    RBoxPoint b2(p);
    within(budget, "box xform(point)", [&] { box->xform(b1); });
    twin->xform(b2);
    FUZZ_CHECK(sameValue(b1, b2), "a move-only box maps points as an envelope does");
    // The copy has to remain a move-only box, although it is built by copying an envelope's
    // contents.
    RMoveBox copy(*box);
    FUZZ_CHECK(copy.hit(p.xval(), p.yval(), tol).isHit() == 0, "a copied box was hit");
}

}  // namespace

// Builds two envelopes and runs up to 16 checked operations on the first, with the second as a
// partner for copying, mapping and reading. State carries over from one operation to the next, so
// each check has to cope with whatever shape the earlier ones left behind.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    in.setRaw(in.byte() & 1);
    // Kept for the whole run because the move-only box is built from these first values and not
    // from what q has become.
    const Values values = readValues(in);
    std::unique_ptr<RQuadrix> q = make<RQuadrix>(values);
    moveHandles(*q, in);
    const Values otherValues = readValues(in);
    std::unique_ptr<RQuadrix> other = make<RQuadrix>(otherValues);

    for (int op = 0; op < kMaxOps && !in.empty(); ++op) {
        // The lengths are taken before the operation so that an unexpected change to a general
        // side's list is noticed right after the call that made it.
        const unsigned before3 = listLength(*q, 3);
        const unsigned before2 = listLength(*q, 2);
        // Set by the cases for copying and for handle edits. For every other operation the list
        // lengths of q have to stay the same, so a new case that edits lists must set it too.
        bool mayRelist = false;
        switch (in.range(0, 20)) {
            case 0:
                checkForward(*q, in);
                break;
            case 1: {
                const RBoxPoint p = readPoint(in);
                checkInverse(*q, p, in.byte());
                break;
            }
            case 2: {
                // The image of a source point: the usual way a host reaches the search.
                RBoxPoint p = readPoint(in);
                q->xform(p);
                checkInverse(*q, p, in.byte());
                break;
            }
            case 3: {
                // Takes one of the envelope's own handles as the point. Corners are of interest
                // because they lie at the ends of s and t, where the strict comparisons of inside
                // decide.
                const int k = in.range(0, 7);
                checkInverse(*q, q->getHandles()[k], in.byte());
                break;
            }
            case 4:
                checkHit(*q, in);
                break;
            case 5:
                checkHitSide(*q, in);
                break;
            case 6:
                checkForgedToken(*q, in);
                break;
            case 7:
                checkMoverel(*q, in);
                break;
            case 8:
                checkTransform(*q, in);
                break;
            case 9:
                checkSourceRects(*q, *other, in);
                break;
            case 10:
                checkApplyScale(*q, in);
                break;
            case 11:
                checkResetOriginalSpace(*q, in);
                break;
            case 12:
                checkScaleData(*q, in);
                break;
            case 13:
                checkResetMidHandles(*q);
                break;
            case 14:
                checkXformEnvelope(*q, *other, in);
                break;
            case 15:
                checkCopy(*q, *other, in);
                mayRelist = true;
                break;
            case 16:
                checkWrite(*q, *other);
                break;
            case 17:
                checkSides(*q, in);
                break;
            case 18:
                moveHandles(*q, in);
                mayRelist = true;
                break;
            case 19: {
                const int side = in.range(0, 4);
                checkSideHandleLookup(*q, side, in.smallSigned());
                break;
            }
            default:
                checkMoveBox(values, in);
                break;
        }
        if (!mayRelist) {
            FUZZ_CHECK(listLength(*q, 3) == before3 && listLength(*q, 2) == before2,
                       "an operation changed a general side's handle count");
        }
        // A list starts with at most eight handles and grows through edits only while it is
        // shorter than 40, so 64 leaves room above any length that should occur.
        FUZZ_CHECK(listLength(*q, 3) <= 64 && listLength(*q, 2) <= 64, "list length bound");
    }
    // Reset explicitly so that the destructors run within a budget. Left to the end of the scope,
    // their work would not be measured.
    within(plainBudget(*q), "destructor", [&] { q.reset(); });
    within(plainBudget(*other), "destructor", [&] { other.reset(); });
    return 0;
}
