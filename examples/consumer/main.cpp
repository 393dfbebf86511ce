// SPDX-License-Identifier: MIT
// A small host: its own byte stream, an envelope with an arc side whose middle handle it
// drags, a spline deformed through the envelope, a list of mapped points and the stored
// envelope read back. Exits 0 when every step gives what it should.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "quadrix/RQuadrix.h"

#include <Quadrix.h>

namespace {

// The host's stream: a byte vector with a read position.
class VectorStream : public RStream {
public:
    int isGood() override { return good_ ? 1 : 0; }
    int read(void* buffer, unsigned count) override {
        if (!good_ || bytes_.size() - pos_ < count) {
            good_ = false;
            return 0;
        }
        std::memcpy(buffer, bytes_.data() + pos_, count);
        pos_ += count;
        return static_cast<int>(count);
    }
    int write(const void* buffer, unsigned count) override {
        const unsigned char* b = static_cast<const unsigned char*>(buffer);
        bytes_.insert(bytes_.end(), b, b + count);
        return static_cast<int>(count);
    }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<unsigned char> bytes_;
    std::size_t pos_ = 0;
    bool good_ = true;
};

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "consumer: %s\n", what);
        ++failures;
    }
}

bool near(double a, double b) {
    return std::fabs(a - b) < 1e-9;
}

}  // namespace

int main() {
    // A 100 x 50 envelope over the same source rectangle, side 3 (corner 2 to corner 3) an arc.
    RQuadrix envelope(0, 0, 100, 0, 0, 50, 100, 50, 1, 0, 0, 0, 100, 50);

    // Drag the arc's middle handle, found under the pointer, 20 units up.
    RBoxPoint* handle = envelope.hitGetPointer(50, 0, 2.0);
    check(handle != nullptr, "no handle under the pointer at (50, 0)");
    if (handle == nullptr) {
        return 1;
    }
    handle->move(0, -20);
    RBoxPoint top(50, 0);
    envelope.xform(top);
    check(near(top.xval(), 50) && near(top.yval(), -20), "the top middle does not follow");

    // A spline between two handles of the host's, deformed through the envelope.
    RBoxPoint a(10, 25), b(90, 25);
    RCirSpline spline(a, b);
    spline.middle().moveabs(50, 10);
    spline.deform(&envelope);
    RBezierCurve curve;
    spline.appendXBezier(curve, R2DTrans());
    check(curve.getSegments().length() > 0, "the deformed spline has no segments");

    // A whole outline through the outline deformation.
    RBezierCurve line, bent;
    line.getSegments().add(RBezier(RCoord<double>(0, 0), RCoord<double>(30, 0),
                                   RCoord<double>(70, 0), RCoord<double>(100, 0)));
    check(deformBezierCurve(envelope, line, 0.01, bent) == 0, "the outline missed its tolerance");

    // The points of a grid, mapped, in a list of the host's.
    RList<RBoxPoint> points;
    for (int i = 0; i <= 4; ++i) {
        RBoxPoint p(25.0 * i, 25);
        envelope.xform(p);
        points.add(p);
    }
    check(points.length() == 5, "the list does not hold five points");

    // The same envelope as an immutable snapshot: a batch mapped in place, one point
    // unmapped, an arc converted to cubics.
    const quadrix::Mapper mapper(envelope);
    quadrix::Point batch[3] = {{0, 0}, {50, 0}, {100, 50}};
    mapper.map(batch, 3, batch);
    check(std::fabs(batch[1].y + 20) < 1e-9, "the Mapper does not follow the dragged handle");
    quadrix::Point st{0, 0};
    check(mapper.unmap(batch[1], st) == RInverseStatus::Inside && std::fabs(st.x - 0.5) < 1e-9,
          "the Mapper's inverse misses");
    quadrix::Cubic cubics[4];
    check(quadrix::arcToCubics({1, 0}, {0, 1}, {-1, 0}, cubics) == 2,
          "a half circle is not two cubics");

    // A preset over the same rectangle.
    RQuadrix arch;
    check(makePresetQuadrix(arch, RQuadrixPreset::Arch, 0.5, 0, 0, 100, 50) == 0,
          "the arch preset was refused");

    // Stored in the host's stream (102 bytes and one middle handle) and read back.
    VectorStream stream;
    check(envelope.write(stream) == 0, "the envelope was not stored");
    check(stream.size() == 118, "the record is not 118 bytes long");
    RQuadrix back;
    check(back.read(stream) == 0, "the record was not read back");
    const RBoxPoint* middle = back.getSideHandle(3, 0);
    check(middle != nullptr && near(middle->yval(), -20), "the dragged handle did not come back");

    if (failures == 0) {
        std::printf("consumer: the installed Quadrix works\n");
    }
    return failures == 0 ? 0 : 1;
}
