// SPDX-License-Identifier: MIT
#include "WarpEnvelope.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "WarpError.h"
#include "geometry/R2DTrans.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "persistence/RStream.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixPreset.h"
#include "quadrix/RSideKind.h"

#include <sys/stat.h>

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

// The fixed part of a record through the record code's own readers, for its side codes.
class RecordHeader : public RQuadrix {
public:
    // The side codes of the record at path in the double or the single-precision form;
    // false when the file ends inside the fixed part.
    static bool codes(const std::string& path, bool singlePrecision, int& code3, int& code2,
                      bool& leadingOne) {
        RFileStream in(path, RFileStream::Read);
        unsigned char word[2] = {0, 0};
        in.read(word, 2);
        if (!in.isGood()) {
            return false;
        }
        leadingOne = word[0] == 1 && word[1] == 0;
        double x2, y2, x3, y3, x0, y0, x1, y1, w, h, ox, oy;
        short c3 = 0, c2 = 0;
        const int rc = singlePrecision ? readFloat(in, &x2, &y2, &x3, &y3, &x0, &y0, &x1, &y1, &c3,
                                                   &c2, &w, &h, &ox, &oy)
                                       : readDouble(in, &x2, &y2, &x3, &y3, &x0, &y0, &x1, &y1, &c3,
                                                    &c2, &w, &h, &ox, &oy);
        code3 = c3;
        code2 = c2;
        return rc == 0;
    }
};

// The middle handles a side of this code carries: one for an arc (either sign), the code
// itself for a general side, none for a straight side.
long handleCount(int code) {
    return middleHandleCount(code);
}

// One reading of a record's fixed part: its side codes, and the size they give the record.
struct Layout {
    bool read = false;
    int code3 = 0;
    int code2 = 0;
    long long size = 0;
    bool within(int maxHandles) const {
        return handleCount(code3) <= maxHandles && handleCount(code2) <= maxHandles;
    }
};

Layout readLayout(const std::string& path, bool singlePrecision, bool& leadingOne) {
    Layout l;
    l.read = RecordHeader::codes(path, singlePrecision, l.code3, l.code2, leadingOne);
    const long long fixed = singlePrecision ? 54 : 102;
    const long long handle = singlePrecision ? 8 : 16;
    l.size = fixed + handle * (handleCount(l.code3) + handleCount(l.code2));
    return l;
}

}  // namespace

std::vector<const RBoxPoint*> middleHandles(RQuadrix& q) {
    std::vector<const RBoxPoint*> out;
    int code3 = 0, code2 = 0;
    q.getBridgeFlags(code3, code2);
    const int sides[2] = {3, 2};
    const int codes[2] = {code3, code2};
    for (int k = 0; k < 2; ++k) {
        const int n = middleHandleCount(codes[k]);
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

void loadEnvelope(RQuadrix& q, const std::string& path, const Box& box, int maxHandles) {
    // Read and re-based in place: a copy would pass through the constructor's rules again,
    // which take an origin of exactly (-1, -1) as "use corner 2".
    RQuadrix& stored = q;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        throw WarpError(path + ": cannot open the envelope record: " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        throw WarpError(path + ": cannot open the envelope record: not a regular file");
    }
    const long long size = static_cast<long long>(st.st_size);
    // The side codes come first: a code of 32,767 would build that many handles, and
    // bending through them would take minutes.
    bool leadingOne = false;
    const Layout current = readLayout(path, false, leadingOne);
    bool single = false;
    if (!(current.read && current.within(maxHandles) && current.size == size) && leadingOne) {
        bool ignored = false;
        const Layout older = readLayout(path, true, ignored);
        single = older.read && older.within(maxHandles) && older.size == size;
    }
    if (!single && current.read && !current.within(maxHandles)) {
        const bool side3 = handleCount(current.code3) > maxHandles;
        throw WarpError(path + ": the envelope record's side " + (side3 ? "3" : "2") +
                        " has side code " + std::to_string(side3 ? current.code3 : current.code2) +
                        ", more middle handles than --max-handles allows (" +
                        std::to_string(maxHandles) + ")");
    }
    {
        RFileStream in(path, RFileStream::Read);
        if (!in.isGood()) {
            throw WarpError(path + ": cannot open the envelope record");
        }
        if ((single ? stored.readLgc(in) : stored.read(in)) != 0) {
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
