// SPDX-License-Identifier: MIT
// The envelope editor's view of the library, bound for the page's JavaScript with embind.
//
// One Editor holds the envelope being edited, the move-only box around it, the artwork's
// outlines as cubic subpaths in the document's root user space, and the last bend. The page
// talks to it through web/src/engine.js only, so that how an edit or a bend is carried out
// here can change without touching the page.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Quadrix.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

namespace {

// The envelope with the two protected steps an editor needs: rebuilding the sides with new
// side codes (init), and bringing the curved sides' middle handles along after the corners
// moved (reSetMidPoints).
class EditableQuadrix : public RQuadrix {
public:
    using RQuadrix::init;
    using RQuadrix::reSetMidPoints;
};

// The middle handles a side of this code carries: one for an arc, the code for a general
// side, none for a straight side.
int handleCount(int code) {
    if (code == 1 || code == -1) {
        return 1;
    }
    return code >= 2 ? code : 0;
}

// The most middle handles a side may have in a record the page reads, as the tool's default.
constexpr int kMostHandles = 256;
// A record's fixed part and the size of one stored middle handle.
constexpr std::size_t kRecordFixed = 102;
constexpr std::size_t kRecordHandle = 16;
// Where a record keeps its two side codes (little-endian int16).
constexpr std::size_t kCode3Offset = 66;
constexpr std::size_t kCode2Offset = 68;

bool finite(const RCoord<double>& p) {
    return std::isfinite(p.xval()) && std::isfinite(p.yval());
}

// The library's own fold test, when this version of the library has one.
template <class Q>
auto libraryValidity(Q& q, double& s, double& t, unsigned& flags, int)
    -> decltype(q.checkValidity(s, t), bool()) {
    flags = static_cast<unsigned>(q.checkValidity(s, t));
    return true;
}
template <class Q>
bool libraryValidity(Q&, double&, double&, unsigned&, long) {
    return false;
}

emscripten::val float64Copy(const std::vector<double>& v) {
    return emscripten::val::global("Float64Array")
        .new_(emscripten::typed_memory_view(v.size(), v.data()));
}

// What lies under the pointer, as the page sees it.
enum class Grab { None = 0, Corner, MiddleHandle, SideMidpoint, Side, MoveBox };

class Editor {
public:
    Editor() { refreshMoveBox(); }

    /// The artwork's box (root user units, y down): the source rectangle of presets and the
    /// rectangle a loaded record is fitted onto.
    void setBox(double x, double y, double w, double h) {
        box_[0] = x;
        box_[1] = y;
        box_[2] = w;
        box_[3] = h;
    }

    /// The named preset over the box; 0, or -1 (unchanged) for an unknown name or a box the
    /// library refuses.
    int preset(const std::string& name, double amount) {
        RQuadrixPreset style = RQuadrixPreset::Flat;
        if (presetFromName(name.c_str(), &style) != 0) {
            return -1;
        }
        if (makePresetQuadrix(q_, style, amount, box_[0], box_[1], box_[2], box_[3]) != 0) {
            return -1;
        }
        changed();
        return 0;
    }

    /// [code3, code2, corner 0 to 3 (x, y), handles 4 to 7 (x, y), n3, side 3's middle
    /// handles, n2, side 2's middle handles, source origin x, y, width, height].
    emscripten::val state() {
        std::vector<double> v;
        int code3 = 0, code2 = 0;
        q_.getBridgeFlags(code3, code2);
        v.push_back(code3);
        v.push_back(code2);
        for (int i = 0; i < 8; ++i) {
            const RBoxPoint* h = q_.getCornerHandle(i);
            v.push_back(h->xval());
            v.push_back(h->yval());
        }
        for (int side : {3, 2}) {
            const int n = handleCount(side == 3 ? code3 : code2);
            v.push_back(n);
            for (int k = 0; k < n; ++k) {
                const RBoxPoint* m = q_.getSideHandle(side, k);
                v.push_back(m ? m->xval() : std::nan(""));
                v.push_back(m ? m->yval() : std::nan(""));
            }
        }
        RBoxPoint* handles = nullptr;
        double ox = 0, oy = 0, w = 0, h = 0;
        q_.getData(&handles, ox, oy, w, h);
        v.insert(v.end(), {ox, oy, w, h});
        return float64Copy(v);
    }

    /// Side side (0 to 3) as samples + 1 points from its start handle to its end handle
    /// (two points for a straight side).
    emscripten::val sidePoints(int side, int samples) {
        RBaseXForm* s = q_.getASide(side);
        std::vector<double> v;
        const int n = s->getType() == 1 ? 1 : std::max(1, samples);
        for (int k = 0; k <= n; ++k) {
            const RBoxPoint& p = s->eval(static_cast<double>(k) / n);
            v.push_back(p.xval());
            v.push_back(p.yval());
        }
        return float64Copy(v);
    }

    /// The move-only box's corners 2, 3, 1, 0 (x, y), a closed outline.
    emscripten::val moveBoxOutline() {
        std::vector<double> v;
        for (int i : {2, 3, 1, 0}) {
            const RBoxPoint* h = moveBox_.getCornerHandle(i);
            v.push_back(h->xval());
            v.push_back(h->yval());
        }
        return float64Copy(v);
    }

    /**
     * What lies at (x, y) for a pointer tolerance of tol user units: the library's handle
     * hit test first, then its side hit test (whose tolerance is in envelope parameters: tol
     * over the length of the sides across which the parameter runs), then the move-only box.
     * The answer is kept for grab(). Returns {grab, which, index}.
     */
    emscripten::val probe(double x, double y, double tol) {
        probe_ = Grab::None;
        probeToken_ = RQuadrixHitToken();
        const RQuadrixHitToken h = q_.hit(x, y, tol);
        if (h.isHit()) {
            probeToken_ = h;
            probe_ = h.kind == 3   ? Grab::Corner
                     : h.kind == 2 ? Grab::MiddleHandle
                                   : Grab::SideMidpoint;
        } else {
            // s runs along the curved sides, t along the straight ones.
            const double along = std::max(chord(2), chord(3));
            const double across = std::max(chord(0), chord(1));
            RBoxPoint p(x, y);
            int which = -1;
            const RQuadrixHitToken sOnly = q_.hitSide(p, tol / std::max(along, 1e-12), &which);
            if (sOnly.isHit() && (sOnly.which == 0 || sOnly.which == 1)) {
                probeToken_ = sOnly;
                probe_ = Grab::Side;
            } else {
                const RQuadrixHitToken tOnly = q_.hitSide(p, tol / std::max(across, 1e-12), &which);
                if (tOnly.isHit() && (tOnly.which == 2 || tOnly.which == 3)) {
                    probeToken_ = tOnly;
                    probe_ = Grab::Side;
                } else {
                    RBoxPoint b(x, y);
                    if (moveBox_.inside(b)) {
                        probe_ = Grab::MoveBox;
                    }
                }
            }
        }
        emscripten::val out = emscripten::val::object();
        out.set("grab", static_cast<int>(probe_));
        out.set("which", probeToken_.which);
        out.set("index", probeToken_.midIndex);
        return out;
    }

    /// Takes hold of what the last probe found; returns its grab code (0: nothing).
    int grab() {
        grabbed_ = probe_;
        grabbedToken_ = probeToken_;
        return static_cast<int>(grabbed_);
    }
    void release() { grabbed_ = Grab::None; }

    /// Moves what is held by (dx, dy) user units. Corners and straight sides bring the
    /// curved sides' middle handles along; a curved side moves with its middle handles; the
    /// move-only box moves the whole envelope. Returns 0, or -1 when nothing is held.
    int dragBy(double dx, double dy) {
        switch (grabbed_) {
            case Grab::None:
                return -1;
            case Grab::Corner: {
                RBoxPoint old[4];
                saveCorners(old);
                RBoxPoint* c = q_.getHandleHit(grabbedToken_);
                if (c == nullptr) {
                    return -1;
                }
                c->move(dx, dy);
                q_.reSetMidPoints(old);
                break;
            }
            case Grab::MiddleHandle: {
                RBoxPoint* m = q_.getHandleHit(grabbedToken_);
                if (m == nullptr) {
                    return -1;
                }
                m->move(dx, dy);
                break;
            }
            case Grab::SideMidpoint:
            case Grab::Side: {
                RBaseXForm* side = q_.getSideHit(grabbedToken_);
                if (side == nullptr) {
                    return -1;
                }
                RBoxPoint old[4];
                saveCorners(old);
                side->moverel(dx, dy);
                if (grabbedToken_.which == 0 || grabbedToken_.which == 1) {
                    q_.reSetMidPoints(old);
                }
                break;
            }
            case Grab::MoveBox:
                q_.moverel(dx, dy);
                moveBox_.moverel(dx, dy);
                q_.resetMidHandles();
                return 0;
        }
        changed();
        return 0;
    }

    /**
     * Makes curved side 2 or 3 straight (code 0), an arc (code 1) or general with code
     * middle handles (code >= 2), keeping its shape as far as the new kind can: the new
     * middle handles are taken from the side's current curve. Returns 0, or -1 (unchanged)
     * for another side or code.
     */
    int setSideCode(int side, int code) {
        if ((side != 2 && side != 3) || code < 0 || code > kMostHandles) {
            return -1;
        }
        std::vector<RCoord<double>> mids;
        RBaseXForm* s = q_.getASide(side);
        const int n = handleCount(code);
        for (int k = 0; k < n; ++k) {
            const double t = n == 1 ? 0.5 : static_cast<double>(k + 1) / (n + 1);
            mids.push_back(s->eval(t));
        }
        return rebuild(side, code, mids);
    }

    /// A middle handle for general side 2 or 3 at (x, y), placed in the list by where it
    /// lies along the side's chord. Returns its list index, or -1 (unchanged) when the side
    /// is not general or is full.
    int addHandle(int side, double x, double y) {
        const int code = codeOf(side);
        if (code < 2 || code >= kMostHandles) {
            return -1;
        }
        std::vector<RCoord<double>> mids = middles(side, code);
        RBaseXForm* s = q_.getASide(side);
        const RBoxPoint& a = s->startPoint();
        const RBoxPoint& b = s->endPoint();
        const double cx = b.xval() - a.xval(), cy = b.yval() - a.yval();
        auto along = [&](const RCoord<double>& p) {
            return (p.xval() - a.xval()) * cx + (p.yval() - a.yval()) * cy;
        };
        const RCoord<double> p(x, y);
        std::size_t at = 0;
        while (at < mids.size() && along(mids[at]) < along(p)) {
            ++at;
        }
        mids.insert(mids.begin() + static_cast<std::ptrdiff_t>(at), p);
        if (rebuild(side, code + 1, mids) != 0) {
            return -1;
        }
        return static_cast<int>(at);
    }

    /// Removes middle handle index of general side 2 or 3; a general side keeps at least
    /// two. Returns 0, or -1 (unchanged).
    int removeHandle(int side, int index) {
        const int code = codeOf(side);
        if (code <= 2 || index < 0 || index >= code) {
            return -1;
        }
        std::vector<RCoord<double>> mids = middles(side, code);
        mids.erase(mids.begin() + index);
        return rebuild(side, code - 1, mids);
    }

    /// The envelope as a record (the library's write), or null if it cannot be stored.
    emscripten::val record() {
        RMemoryStream out;
        if (q_.write(out) != 0) {
            return emscripten::val::null();
        }
        return emscripten::val::global("Uint8Array")
            .new_(emscripten::typed_memory_view(out.size(), out.data()));
    }

    /**
     * Replaces the envelope by a stored record, checked as the tool checks one: the side
     * codes first (at most 256 middle handles a side), the exact size, a complete read,
     * finite values and a source rectangle with area. With rebase, the record's source
     * rectangle is then fitted onto the box (its handles scaled and shifted with it), as the
     * tool's --envelope does. Returns "" on success, else what is wrong (envelope unchanged).
     */
    std::string readRecord(const std::string& bytes, bool rebase) {
        if (bytes.size() < kRecordFixed) {
            return "it is too short for an envelope record (" + std::to_string(bytes.size()) +
                   " bytes, a record has at least 102)";
        }
        auto code = [&](std::size_t at) {
            const auto lo = static_cast<unsigned char>(bytes[at]);
            const auto hi = static_cast<unsigned char>(bytes[at + 1]);
            return static_cast<int>(static_cast<std::int16_t>(lo | (hi << 8)));
        };
        const int code3 = code(kCode3Offset), code2 = code(kCode2Offset);
        if (handleCount(code3) > kMostHandles || handleCount(code2) > kMostHandles) {
            return "a side has more than 256 middle handles (side codes " + std::to_string(code3) +
                   " and " + std::to_string(code2) + ")";
        }
        const std::size_t size =
            kRecordFixed + kRecordHandle * (handleCount(code3) + handleCount(code2));
        if (bytes.size() != size) {
            return "its size (" + std::to_string(bytes.size()) +
                   " bytes) is not that of an envelope record with side codes " +
                   std::to_string(code3) + " and " + std::to_string(code2) + " (" +
                   std::to_string(size) + " bytes)";
        }
        EditableQuadrix probe;
        {
            RMemoryStream in(bytes.data(), bytes.size());
            if (probe.read(in) != 0) {
                return "the record ends early";
            }
        }
        RBoxPoint* handles = nullptr;
        double ox = 0, oy = 0, w = 0, h = 0;
        probe.getData(&handles, ox, oy, w, h);
        bool ok = std::isfinite(ox) && std::isfinite(oy) && std::isfinite(w) && std::isfinite(h);
        for (int i = 0; i < 4 && ok; ++i) {
            ok = finite(*probe.getCornerHandle(i));
        }
        for (int side : {3, 2}) {
            const int n = handleCount(side == 3 ? code3 : code2);
            for (int k = 0; k < n && ok; ++k) {
                const RBoxPoint* m = probe.getSideHandle(side, k);
                ok = m != nullptr && finite(*m);
            }
        }
        if (!ok) {
            return "the record holds values that are not finite";
        }
        if (!(std::fabs(w) >= 1e-8) || !(std::fabs(h) >= 1e-8)) {
            return "the record's source rectangle has no area";
        }
        // Read again into the envelope itself: a copy would pass through the constructor's
        // rules once more.
        RMemoryStream in(bytes.data(), bytes.size());
        q_.read(in);
        if (rebase) {
            const double kx = box_[2] / w;
            const double ky = box_[3] / h;
            const R2DTrans onto(kx, 0, 0, ky, box_[0] - kx * ox, box_[1] - ky * oy);
            q_.transform(onto, RCoord<double>(0, 0));
            q_.setSourceRect(RCoord<double>(box_[0], box_[1]),
                             RCoord<double>(box_[0] + box_[2], box_[1] + box_[3]));
        }
        changed();
        return "";
    }

    /// Room for the artwork: subpaths subpaths of segments cubic segments in all. Fill
    /// artworkStarts() (x, y per subpath), artworkCounts() (segments per subpath) and
    /// artworkSegments() (8 numbers per segment), then call commitArtwork().
    void reserveArtwork(int segments, int subpaths) {
        srcSegments_.assign(static_cast<std::size_t>(std::max(segments, 0)) * 8, 0.0);
        srcStarts_.assign(static_cast<std::size_t>(std::max(subpaths, 0)) * 2, 0.0);
        srcCounts_.assign(static_cast<std::size_t>(std::max(subpaths, 0)), 0);
        srcFrames_.assign(static_cast<std::size_t>(std::max(subpaths, 0)) * 6, 0.0);
        srcClosed_.assign(static_cast<std::size_t>(std::max(subpaths, 0)), 0);
    }
    emscripten::val artworkSegments() {
        return emscripten::val(
            emscripten::typed_memory_view(srcSegments_.size(), srcSegments_.data()));
    }
    emscripten::val artworkStarts() {
        return emscripten::val(emscripten::typed_memory_view(srcStarts_.size(), srcStarts_.data()));
    }
    emscripten::val artworkCounts() {
        return emscripten::val(emscripten::typed_memory_view(srcCounts_.size(), srcCounts_.data()));
    }
    /// Per subpath the map (a, b, c, d, e, f) from the root's user space to the frame its path
    /// data is written in, for bendPaths().
    emscripten::val artworkFrames() {
        return emscripten::val(emscripten::typed_memory_view(srcFrames_.size(), srcFrames_.data()));
    }
    /// Per subpath 1 when it ends with a closepath, for bendPaths().
    emscripten::val artworkClosed() {
        return emscripten::val(emscripten::typed_memory_view(srcClosed_.size(), srcClosed_.data()));
    }
    /// Builds the library's curves from what was filled in; -1 if the counts do not add up.
    int commitArtwork() {
        std::size_t total = 0;
        for (int n : srcCounts_) {
            if (n < 0) {
                return -1;
            }
            total += static_cast<std::size_t>(n);
        }
        if (total * 8 != srcSegments_.size()) {
            return -1;
        }
        curves_.clear();
        curves_.resize(srcCounts_.size());
        const double* p = srcSegments_.data();
        for (std::size_t i = 0; i < srcCounts_.size(); ++i) {
            RList<RBezier>& segs = curves_[i].getSegments();
            for (int k = 0; k < srcCounts_[i]; ++k, p += 8) {
                segs.add(RBezier(RCoord<double>(p[0], p[1]), RCoord<double>(p[2], p[3]),
                                 RCoord<double>(p[4], p[5]), RCoord<double>(p[6], p[7])));
            }
        }
        return 0;
    }

    /**
     * Bends every subpath through the envelope with the library's outline deformation, each
     * within tol of its exact image. The result is read through bentCounts() (segments per
     * subpath) and bentData() (per subpath its start x, y, then 6 numbers per segment: the
     * control points 1 to 3). Returns the number of subpaths that reached the deformation's
     * limits, or -1 for a tolerance it refuses.
     */
    int bend(double tol) {
        if (!(tol > 0) || !std::isfinite(tol)) {
            return -1;
        }
        bent_.clear();
        bentCounts_.assign(curves_.size(), 0);
        int limited = 0;
        // One snapshot of the envelope for the whole frame: the same segments as
        // deformBezierCurve on the envelope, without taking the snapshot once per subpath.
        const quadrix::Mapper mapper(q_);
        for (std::size_t i = 0; i < curves_.size(); ++i) {
            if (curves_[i].getSegments().length() == 0) {
                RBoxPoint p(srcStarts_[2 * i], srcStarts_[2 * i + 1]);
                q_.xform(p);
                bent_.push_back(p.xval());
                bent_.push_back(p.yval());
                continue;
            }
            // Into a vector kept from frame to frame: nothing is allocated per segment.
            cubics_.clear();
            const int rc = mapper.deform(curves_[i], tol, cubics_);
            if (rc < 0) {
                return -1;
            }
            limited += rc;
            bentCounts_[i] = static_cast<int>(cubics_.size());
            if (!cubics_.empty()) {
                bent_.push_back(cubics_[0].p[0].x);
                bent_.push_back(cubics_[0].p[0].y);
                for (const quadrix::Cubic& b : cubics_) {
                    for (int k = 1; k < 4; ++k) {
                        bent_.push_back(b.p[k].x);
                        bent_.push_back(b.p[k].y);
                    }
                }
            }
        }
        return limited;
    }
    /**
     * bend(tol), then the bent subpaths as path data ("M x y C ... Z", absolute, each point
     * mapped by its subpath's frame, numbers with at most decimals decimals), all in one
     * ASCII buffer: pathText(), with pathEnds() giving where each subpath's text ends. For
     * the live view, which rewrites every path on every frame. Returns what bend returns.
     */
    int bendPaths(double tol, int decimals) {
        const int rc = bend(tol);
        if (rc < 0) {
            return rc;
        }
        text_.clear();
        textEnds_.assign(curves_.size(), 0);
        const int places = std::clamp(decimals, 0, 9);
        double scale = 1;
        for (int k = 0; k < places; ++k) {
            scale *= 10;
        }
        const double* p = bent_.data();
        for (std::size_t i = 0; i < curves_.size(); ++i) {
            const double* m = &srcFrames_[6 * i];
            auto point = [&](const double* q) {
                text_ += ' ';
                appendNumber(m[0] * q[0] + m[2] * q[1] + m[4], scale, places);
                text_ += ' ';
                appendNumber(m[1] * q[0] + m[3] * q[1] + m[5], scale, places);
            };
            if (i > 0) {
                text_ += ' ';
            }
            text_ += 'M';
            point(p);
            p += 2;
            for (int k = 0; k < bentCounts_[i]; ++k, p += 6) {
                text_ += " C";
                point(p);
                point(p + 2);
                point(p + 4);
            }
            if (srcClosed_[i]) {
                text_ += " Z";
            }
            textEnds_[i] = static_cast<int>(text_.size());
        }
        return rc;
    }
    emscripten::val pathText() {
        return emscripten::val(emscripten::typed_memory_view(
            text_.size(), reinterpret_cast<const unsigned char*>(text_.data())));
    }
    emscripten::val pathEnds() {
        return emscripten::val(emscripten::typed_memory_view(textEnds_.size(), textEnds_.data()));
    }

    emscripten::val bentData() {
        return emscripten::val(emscripten::typed_memory_view(bent_.size(), bent_.data()));
    }
    emscripten::val bentCounts() {
        return emscripten::val(
            emscripten::typed_memory_view(bentCounts_.size(), bentCounts_.data()));
    }

    /// The forward mapping of one point: [x, y].
    emscripten::val map(double x, double y) {
        q_.xform(x, y);
        return float64Copy({x, y});
    }

    /**
     * Whether the envelope folds: {library, flags, s, t}. With the library's own check,
     * library is true and flags its answer (0 sound). Without it, a sampled check stands in:
     * the forward mapping on a 32 x 32 grid of the source rectangle, with the library's flag
     * values: 1 for an image that is not finite, 4 for a cell whose image turns the other
     * way round than most (the envelope folds over itself there), at the first such cell's
     * centre (s, t).
     */
    emscripten::val validity() {
        double s = 0, t = 0;
        unsigned flags = 0;
        const bool library = libraryValidity(q_, s, t, flags, 0);
        if (!library) {
            flags = sampledFolds(s, t);
        }
        emscripten::val out = emscripten::val::object();
        out.set("library", library);
        out.set("flags", flags);
        out.set("s", s);
        out.set("t", t);
        return out;
    }

private:
    // v rounded to places decimals, without trailing zeros and without "-0": digits of one
    // integer where it fits, the C library's formatting where it does not.
    void appendNumber(double v, double scale, int places) {
        const double r = std::round(v * scale);
        if (!(std::fabs(r) < 9e15)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*f", places, v);
            text_ += buf;
            return;
        }
        auto n = static_cast<long long>(r);
        if (n == 0) {
            text_ += '0';
            return;
        }
        if (n < 0) {
            text_ += '-';
            n = -n;
        }
        char digits[24];
        int len = 0;
        while (n > 0) {
            digits[len++] = static_cast<char>('0' + n % 10);
            n /= 10;
        }
        int frac = places;
        int skip = 0;  // trailing zeros of the fraction
        while (skip < frac && digits[skip] == '0') {
            ++skip;
        }
        for (int k = len - 1; k >= frac; --k) {
            text_ += digits[k];
        }
        if (len <= frac) {
            text_ += '0';
        }
        if (skip < frac) {
            text_ += '.';
            for (int k = frac - 1; k >= skip; --k) {
                text_ += k < len ? digits[k] : '0';
            }
        }
    }

    void changed() {
        q_.resetMidHandles();
        refreshMoveBox();
    }

    void saveCorners(RBoxPoint old[4]) {
        for (int i = 0; i < 4; ++i) {
            old[i] = *q_.getCornerHandle(i);
        }
    }

    double chord(int side) {
        RBaseXForm* s = q_.getASide(side);
        return s->startPoint().distance(s->endPoint());
    }

    int codeOf(int side) {
        int code3 = 0, code2 = 0;
        q_.getBridgeFlags(code3, code2);
        return side == 3 ? code3 : side == 2 ? code2 : 0;
    }

    std::vector<RCoord<double>> middles(int side, int code) {
        std::vector<RCoord<double>> mids;
        for (int k = 0; k < handleCount(code); ++k) {
            const RBoxPoint* m = q_.getSideHandle(side, k);
            mids.push_back(m ? RCoord<double>(m->xval(), m->yval()) : RCoord<double>());
        }
        return mids;
    }

    // Rebuilds the sides with side's code replaced, the corners and source rectangle kept,
    // side's middle handles set to mids and the other curved side's kept.
    int rebuild(int side, int code, const std::vector<RCoord<double>>& mids) {
        if (static_cast<int>(mids.size()) != handleCount(code)) {
            return -1;
        }
        int code3 = 0, code2 = 0;
        q_.getBridgeFlags(code3, code2);
        const int other = side == 3 ? 2 : 3;
        const std::vector<RCoord<double>> otherMids = middles(other, other == 3 ? code3 : code2);
        (side == 3 ? code3 : code2) = code;
        RBoxPoint c[4];
        saveCorners(c);
        RBoxPoint* handles = nullptr;
        double ox = 0, oy = 0, w = 0, h = 0;
        q_.getData(&handles, ox, oy, w, h);
        q_.init(c[2].xval(), c[2].yval(), c[3].xval(), c[3].yval(), c[0].xval(), c[0].yval(),
                c[1].xval(), c[1].yval(), code3, code2, w, h, ox, oy);
        auto place = [&](int s, const std::vector<RCoord<double>>& pts) {
            for (std::size_t k = 0; k < pts.size(); ++k) {
                if (RBoxPoint* m = q_.getSideHandle(s, static_cast<int>(k))) {
                    *m = pts[k];
                }
            }
        };
        place(side, mids);
        place(other, otherMids);
        changed();
        return 0;
    }

    // The move-only box: the axis-parallel box around the envelope's sides.
    void refreshMoveBox() {
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
        double x1 = -x0, y1 = -x0;
        for (int side = 0; side < 4; ++side) {
            RBaseXForm* s = q_.getASide(side);
            const int n = s->getType() == 1 ? 1 : 64;
            for (int k = 0; k <= n; ++k) {
                const RBoxPoint& p = s->eval(static_cast<double>(k) / n);
                if (finite(p)) {
                    x0 = std::min(x0, p.xval());
                    y0 = std::min(y0, p.yval());
                    x1 = std::max(x1, p.xval());
                    y1 = std::max(y1, p.yval());
                }
            }
        }
        if (!(x0 <= x1) || !(y0 <= y1)) {
            x0 = y0 = 0;
            x1 = y1 = 1;
        }
        moveBox_ = RMoveBox(x0, y0, x1, y0, x0, y1, x1, y1, 0, 0, x0, y0, x1 - x0, y1 - y0);
    }

    unsigned sampledFolds(double& s, double& t) {
        constexpr int kGrid = 32;
        RBoxPoint* handles = nullptr;
        double ox = 0, oy = 0, w = 0, h = 0;
        q_.getData(&handles, ox, oy, w, h);
        std::vector<double> xs((kGrid + 1) * (kGrid + 1)), ys(xs.size());
        for (int j = 0; j <= kGrid; ++j) {
            for (int i = 0; i <= kGrid; ++i) {
                double x = ox + w * i / kGrid;
                double y = oy + h * j / kGrid;
                q_.xform(x, y);
                if (!std::isfinite(x) || !std::isfinite(y)) {
                    s = static_cast<double>(i) / kGrid;
                    t = 1.0 - static_cast<double>(j) / kGrid;
                    return 1;
                }
                xs[j * (kGrid + 1) + i] = x;
                ys[j * (kGrid + 1) + i] = y;
            }
        }
        // The signed area of each cell's image; a fold turns some cells the other way round.
        std::vector<double> areas;
        areas.reserve(kGrid * kGrid);
        double largest = 0;
        for (int j = 0; j < kGrid; ++j) {
            for (int i = 0; i < kGrid; ++i) {
                const int a = j * (kGrid + 1) + i, b = a + 1, c = a + kGrid + 2, d = a + kGrid + 1;
                const double area =
                    (xs[a] * ys[b] - xs[b] * ys[a]) + (xs[b] * ys[c] - xs[c] * ys[b]) +
                    (xs[c] * ys[d] - xs[d] * ys[c]) + (xs[d] * ys[a] - xs[a] * ys[d]);
                areas.push_back(area);
                largest = std::max(largest, std::fabs(area));
            }
        }
        int positive = 0;
        for (double a : areas) {
            positive += a > 0 ? 1 : 0;
        }
        const double sign = positive * 2 >= static_cast<int>(areas.size()) ? 1.0 : -1.0;
        for (std::size_t k = 0; k < areas.size(); ++k) {
            if (areas[k] * sign < -1e-9 * largest || areas[k] == 0.0) {
                s = (static_cast<double>(k % kGrid) + 0.5) / kGrid;
                t = 1.0 - (static_cast<double>(k / kGrid) + 0.5) / kGrid;
                return 4;
            }
        }
        return 0;
    }

    EditableQuadrix q_;
    RMoveBox moveBox_;
    double box_[4] = {0, 0, 1, 1};
    Grab probe_ = Grab::None;
    RQuadrixHitToken probeToken_;
    Grab grabbed_ = Grab::None;
    RQuadrixHitToken grabbedToken_;
    std::vector<double> srcSegments_;
    std::vector<double> srcStarts_;
    std::vector<int> srcCounts_;
    std::vector<double> srcFrames_;
    std::vector<int> srcClosed_;
    std::vector<RBezierCurve> curves_;
    std::vector<quadrix::Cubic> cubics_;
    std::vector<double> bent_;
    std::vector<int> bentCounts_;
    std::string text_;
    std::vector<int> textEnds_;
};

std::string presetNames() {
    std::string names;
    for (int i = 0; i < kQuadrixPresetCount; ++i) {
        if (i > 0) {
            names += ',';
        }
        names += presetName(static_cast<RQuadrixPreset>(i));
    }
    return names;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quadrix_editor) {
    emscripten::function("presetNames", &presetNames);
    emscripten::class_<Editor>("Editor")
        .constructor<>()
        .function("setBox", &Editor::setBox)
        .function("preset", &Editor::preset)
        .function("state", &Editor::state)
        .function("sidePoints", &Editor::sidePoints)
        .function("moveBoxOutline", &Editor::moveBoxOutline)
        .function("probe", &Editor::probe)
        .function("grab", &Editor::grab)
        .function("release", &Editor::release)
        .function("dragBy", &Editor::dragBy)
        .function("setSideCode", &Editor::setSideCode)
        .function("addHandle", &Editor::addHandle)
        .function("removeHandle", &Editor::removeHandle)
        .function("record", &Editor::record)
        .function("readRecord", &Editor::readRecord)
        .function("reserveArtwork", &Editor::reserveArtwork)
        .function("artworkSegments", &Editor::artworkSegments)
        .function("artworkStarts", &Editor::artworkStarts)
        .function("artworkCounts", &Editor::artworkCounts)
        .function("commitArtwork", &Editor::commitArtwork)
        .function("bend", &Editor::bend)
        .function("bentData", &Editor::bentData)
        .function("bendPaths", &Editor::bendPaths)
        .function("pathText", &Editor::pathText)
        .function("pathEnds", &Editor::pathEnds)
        .function("artworkFrames", &Editor::artworkFrames)
        .function("artworkClosed", &Editor::artworkClosed)
        .function("bentCounts", &Editor::bentCounts)
        .function("map", &Editor::map)
        .function("validity", &Editor::validity);
}
