// SPDX-License-Identifier: MIT
// RQuadrix's record members live here, beside the record layout, rather than in RQuadrix.cpp.
#include "persistence/RRecordLayout.h"
#include "persistence/RStream.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RSideKind.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

using namespace quadrix_record;

namespace {

// Each helper makes exactly one transfer and asks isGood() right after it; a value is stored
// only when its transfer succeeded. What the stream's read and write return is never used: a
// host stream may return anything while it stays good.

bool putWord(RStream& stream, int value) {
    unsigned char b[kWordSize] = {0, 0};
    encodeInt16(value, b);
    stream.write(b, kWordSize);
    return stream.isGood() != 0;
}

bool putDouble(RStream& stream, double value) {
    unsigned char b[kDoubleSize] = {0, 0, 0, 0, 0, 0, 0, 0};
    encodeDouble(value, b);
    stream.write(b, kDoubleSize);
    return stream.isGood() != 0;
}

bool getWord(RStream& stream, short* out) {
    unsigned char b[kWordSize] = {0, 0};
    stream.read(b, kWordSize);
    if (stream.isGood() == 0) {
        return false;
    }
    *out = decodeInt16(b);
    return true;
}

bool getDouble(RStream& stream, double* out) {
    unsigned char b[kDoubleSize] = {0, 0, 0, 0, 0, 0, 0, 0};
    stream.read(b, kDoubleSize);
    if (stream.isGood() == 0) {
        return false;
    }
    *out = decodeDouble(b);
    return true;
}

bool getFloat(RStream& stream, double* out) {
    unsigned char b[kFloatSize] = {0, 0, 0, 0};
    stream.read(b, kFloatSize);
    if (stream.isGood() == 0) {
        return false;
    }
    *out = decodeFloat(b);
    return true;
}

// One coordinate of a middle handle in the older layout's precision.
bool getReal(RStream& stream, short precision, double* out) {
    return precision == kSinglePrecisionWord ? getFloat(stream, out) : getDouble(stream, out);
}

bool putHandle(RStream& stream, const RBoxPoint& p) {
    return putDouble(stream, p.xval()) && putDouble(stream, p.yval());
}

// What a record cannot hold faithfully: a code that does not survive 16 bits, or a general
// side whose list was lengthened or shortened so that the reader, which reads as many handles
// as the code says, would misread every later field.
bool recordable(int code, RBaseXForm* side) {
    if (code < kCodeMin || code > kCodeMax) {
        return false;
    }
    if (sideKind(code) == RSideKind::General) {
        return static_cast<RGenXForm*>(side)->getMidPointNum() == code;
    }
    return true;
}

// The side data of one curved side, chosen by the side's own code (the code decides the
// side's class).
bool putSide(RStream& stream, int code, RBaseXForm* side) {
    if (sideKind(code) == RSideKind::Arc) {
        return putHandle(stream, static_cast<RCirXForm*>(side)->middle());
    }
    if (sideKind(code) == RSideKind::General) {
        RList<RBoxPoint>& list = static_cast<RGenXForm*>(side)->middle();
        const unsigned n = list.length();
        for (unsigned i = 0; i < n; ++i) {
            if (!putHandle(stream, list[i])) {
                return false;
            }
        }
    }
    return true;
}

// The fixed part of a record, zeroed before any read fills it.
struct FixedFields {
    double x2 = 0.0, y2 = 0.0, x3 = 0.0, y3 = 0.0, x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    short code3 = 0, code2 = 0;
    double width = 0.0, height = 0.0, originX = 0.0, originY = 0.0;
};

// An arc side's middle handle: x, then y; the handle moves only once both have arrived.
bool readArcHandle(RStream& stream, short precision, RCirXForm* side) {
    double x = 0.0;
    double y = 0.0;
    if (!getReal(stream, precision, &x) || !getReal(stream, precision, &y)) {
        return false;
    }
    side->middle().moveabs(x, y);
    return true;
}

// A general side's middle handles in list order. The count comes from the side as init built
// it, never from a fixed table: a record may ask for 32,767 handles. The ascending loop keeps
// list access at one node per step. A failure leaves the handles before it as just read.
bool readGeneralHandles(RStream& stream, short precision, RGenXForm* side) {
    const int n = side->getMidPointNum();
    RList<RBoxPoint>& list = side->middle();
    for (int i = 0; i < n; ++i) {
        double x = 0.0;
        double y = 0.0;
        if (!getReal(stream, precision, &x) || !getReal(stream, precision, &y)) {
            return false;
        }
        list[static_cast<unsigned>(i)].moveabs(x, y);
    }
    return true;
}

// The side data of a side rebuilt from stored code t: the code decides the side's class.
bool readSideData(RStream& stream, short precision, int t, RBaseXForm* side) {
    if (t == 1 || t == -1) {
        return readArcHandle(stream, precision, static_cast<RCirXForm*>(side));
    }
    if (t >= 2) {
        return readGeneralHandles(stream, precision, static_cast<RGenXForm*>(side));
    }
    return true;
}

}  // namespace

int RQuadrix::write(RStream& stream) const {
    // Refuse before the first byte, so that a refused record leaves no partial record behind.
    if (!recordable(code3_, side3_) || !recordable(code2_, side2_)) {
        return -1;
    }
    // Corners in record order: 2, 3, 0, 1.
    static const int kCornerOrder[4] = {2, 3, 0, 1};
    if (!putWord(stream, kLeadingWord)) {
        return -1;
    }
    for (int k : kCornerOrder) {
        if (!putHandle(stream, handles_[k])) {
            return -1;
        }
    }
    if (!putWord(stream, code3_) || !putWord(stream, code2_)) {
        return -1;
    }
    if (!putDouble(stream, width_) || !putDouble(stream, height_) || !putDouble(stream, originX_) ||
        !putDouble(stream, originY_)) {
        return -1;
    }
    if (!putSide(stream, code3_, side3_) || !putSide(stream, code2_, side2_)) {
        return -1;
    }
    return 0;
}

int RQuadrix::readDouble(RStream& stream, double* x2, double* y2, double* x3, double* y3,
                         double* x0, double* y0, double* x1, double* y1, short* code3, short* code2,
                         double* width, double* height, double* originX, double* originY) {
    const bool ok = getDouble(stream, x2) && getDouble(stream, y2) && getDouble(stream, x3) &&
                    getDouble(stream, y3) && getDouble(stream, x0) && getDouble(stream, y0) &&
                    getDouble(stream, x1) && getDouble(stream, y1) && getWord(stream, code3) &&
                    getWord(stream, code2) && getDouble(stream, width) &&
                    getDouble(stream, height) && getDouble(stream, originX) &&
                    getDouble(stream, originY);
    return ok ? 0 : -1;
}

int RQuadrix::readFloat(RStream& stream, double* x2, double* y2, double* x3, double* y3, double* x0,
                        double* y0, double* x1, double* y1, short* code3, short* code2,
                        double* width, double* height, double* originX, double* originY) {
    const bool ok = getFloat(stream, x2) && getFloat(stream, y2) && getFloat(stream, x3) &&
                    getFloat(stream, y3) && getFloat(stream, x0) && getFloat(stream, y0) &&
                    getFloat(stream, x1) && getFloat(stream, y1) && getWord(stream, code3) &&
                    getWord(stream, code2) && getFloat(stream, width) && getFloat(stream, height) &&
                    getFloat(stream, originX) && getFloat(stream, originY);
    return ok ? 0 : -1;
}

int RQuadrix::readLgcCirXForm(RStream& stream, short precision, RCirXForm* side) {
    return readArcHandle(stream, precision, side) ? 0 : -1;
}

int RQuadrix::readLgcGenXForm(RStream& stream, short precision, RGenXForm* side) {
    return readGeneralHandles(stream, precision, side) ? 0 : -1;
}

int RQuadrix::read(RStream& stream) {
    // The leading word is read and not looked at.
    short word = 0;
    if (!getWord(stream, &word)) {
        return -1;
    }
    FixedFields f;
    if (readDouble(stream, &f.x2, &f.y2, &f.x3, &f.y3, &f.x0, &f.y0, &f.x1, &f.y1, &f.code3,
                   &f.code2, &f.width, &f.height, &f.originX, &f.originY) != 0) {
        return -1;
    }
    // Up to here the envelope is untouched; from here on it is the record's, and a failure in
    // the side data leaves it rebuilt with the handles read so far in place.
    const int t3 = f.code3;
    const int t2 = f.code2;
    init(f.x2, f.y2, f.x3, f.y3, f.x0, f.y0, f.x1, f.y1, t3, t2, f.width, f.height, f.originX,
         f.originY);
    // The current record's side data is the older layout's double form.
    if (!readSideData(stream, kDoublePrecisionWord, t3, getASide(3)) ||
        !readSideData(stream, kDoublePrecisionWord, t2, getASide(2))) {
        return -1;
    }
    return 0;
}

int RQuadrix::readLgc(RStream& stream) {
    short precision = 0;
    if (!getWord(stream, &precision)) {
        return -1;
    }
    FixedFields f;
    const int rc =
        precision == kSinglePrecisionWord
            ? readFloat(stream, &f.x2, &f.y2, &f.x3, &f.y3, &f.x0, &f.y0, &f.x1, &f.y1, &f.code3,
                        &f.code2, &f.width, &f.height, &f.originX, &f.originY)
            : readDouble(stream, &f.x2, &f.y2, &f.x3, &f.y3, &f.x0, &f.y0, &f.x1, &f.y1, &f.code3,
                         &f.code2, &f.width, &f.height, &f.originX, &f.originY);
    if (rc != 0) {
        return -1;
    }
    const int t3 = f.code3;
    const int t2 = f.code2;
    init(f.x2, f.y2, f.x3, f.y3, f.x0, f.y0, f.x1, f.y1, t3, t2, f.width, f.height, f.originX,
         f.originY);
    if (!readSideData(stream, precision, t3, getASide(3)) ||
        !readSideData(stream, precision, t2, getASide(2))) {
        return -1;
    }
    return 0;
}
