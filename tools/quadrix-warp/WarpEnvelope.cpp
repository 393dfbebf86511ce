// SPDX-License-Identifier: MIT
#include "WarpEnvelope.h"

#include <cmath>

#include "WarpError.h"
#include "geometry/R2DTrans.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "persistence/RStream.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixPreset.h"

namespace warp {
namespace {

bool finitePoint(const RBoxPoint* p) {
    return p != nullptr && std::isfinite(p->xval()) && std::isfinite(p->yval());
}

// Corners and every middle handle the codes give: a record's values are not checked by the
// reader, and a NaN handle would bend the artwork into nothing.
bool finiteHandles(RQuadrix& q) {
    for (int i = 0; i < 4; ++i) {
        if (!finitePoint(q.getCornerHandle(i))) {
            return false;
        }
    }
    for (const RBoxPoint* p : middleHandles(q)) {
        if (!finitePoint(p)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<const RBoxPoint*> middleHandles(RQuadrix& q) {
    std::vector<const RBoxPoint*> out;
    int code3 = 0, code2 = 0;
    q.getBridgeFlags(code3, code2);
    const int sides[2] = {3, 2};
    const int codes[2] = {code3, code2};
    for (int k = 0; k < 2; ++k) {
        const int n = codes[k] == 1 || codes[k] == -1 ? 1 : (codes[k] >= 2 ? codes[k] : 0);
        for (int i = 0; i < n; ++i) {
            out.push_back(q.getSideHandle(sides[k], i));
        }
    }
    return out;
}

std::string presetNameList() {
    std::string names;
    for (int i = 0; i < kQuadrixPresetCount; ++i) {
        if (i > 0) {
            names += ", ";
        }
        names += presetName(static_cast<RQuadrixPreset>(i));
    }
    return names;
}

void presetEnvelope(RQuadrix& q, const std::string& name, double amount, const Box& box) {
    RQuadrixPreset style = RQuadrixPreset::Flat;
    if (presetFromName(name.c_str(), &style) != 0) {
        throw WarpError("unknown preset '" + name + "' (presets: " + presetNameList() + ")");
    }
    if (makePresetQuadrix(q, style, amount, box.x, box.y, box.w, box.h) != 0) {
        throw WarpError("the artwork's box cannot carry an envelope");
    }
}

void loadEnvelope(RQuadrix& q, const std::string& path, const Box& box) {
    // Read and re-based in place: a copy would pass through the constructor's rules again,
    // which take an origin of exactly (-1, -1) as "use corner 2".
    RQuadrix& stored = q;
    {
        RFileStream in(path, RFileStream::Read);
        if (!in.isGood()) {
            throw WarpError(path + ": cannot open the envelope record");
        }
        if (stored.read(in) != 0) {
            throw WarpError(path + ": not an envelope record: it ends inside the record");
        }
        unsigned char extra = 0;
        in.read(&extra, 1);
        if (in.isGood()) {
            throw WarpError(path + ": not an envelope record: more bytes follow the record");
        }
    }
    double ox = 0, oy = 0, w = 0, h = 0;
    RBoxPoint* handles = nullptr;
    stored.getData(&handles, ox, oy, w, h);
    if (!finiteHandles(stored) || !std::isfinite(ox) || !std::isfinite(oy) || !std::isfinite(w) ||
        !std::isfinite(h)) {
        throw WarpError(path + ": the envelope record holds values that are not finite");
    }
    if (!(std::fabs(w) >= 1e-8) || !(std::fabs(h) >= 1e-8)) {
        throw WarpError(path + ": the envelope record's source rectangle has no area");
    }
    // The scale and shift taking the stored source rectangle onto box; a negative height
    // (y growing up in the record's frame) flips, so that side 3 lands on the box's top.
    const double kx = box.w / w;
    const double ky = box.h / h;
    const R2DTrans onto(kx, 0, 0, ky, box.x - kx * ox, box.y - ky * oy);
    stored.transform(onto, RCoord<double>(0, 0));
    stored.setSourceRect(RCoord<double>(box.x, box.y),
                         RCoord<double>(box.x + box.w, box.y + box.h));
    // Handles 4 to 7 are where the reader's constructor put them, from single corners.
    q.resetMidHandles();
}

void saveEnvelope(RQuadrix& q, const AtomicFile& file) {
    RFileStream out(file.tempPath(), RFileStream::Write);
    if (!out.isGood() || q.write(out) != 0 || out.close() != 0) {
        throw WarpError(file.target() + ": cannot store the envelope record");
    }
}

}  // namespace warp
