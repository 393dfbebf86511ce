// SPDX-License-Identifier: MIT
// Helpers shared by the record tests: protected access, a scripted host stream, hex bytes and
// a bit-exact snapshot of everything an envelope holds.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "RTestSupport.h"
#include "persistence/RStream.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

namespace record_test {

using Bytes = std::vector<unsigned char>;

/// Reaches the protected builder and readers.
class TestQuadrix : public RQuadrix {
public:
    using RQuadrix::init;
    using RQuadrix::readDouble;
    using RQuadrix::readFloat;
    using RQuadrix::readLgcCirXForm;
    using RQuadrix::readLgcGenXForm;
    using RQuadrix::RQuadrix;
};

/// Bytes from hex digit pairs; blanks between them are ignored.
inline Bytes hexBytes(const char* text) {
    Bytes out;
    int high = -1;
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isspace(c)) {
            continue;
        }
        const int v = std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/**
 * A host stream that serves input for reads, collects writes, logs every call and turns bad
 * at transfer number failAt (1-based; 0 never). Its transfers return -7 whatever happens, so
 * a reader that trusted the results would go wrong.
 */
class ScriptedStream : public RStream {
public:
    explicit ScriptedStream(Bytes in = Bytes(), int failAtTransfer = 0)
        : input(std::move(in))
        , failAt(failAtTransfer) {}

    int isGood() override {
        log.push_back(0);
        return good ? 1 : 0;
    }
    int read(void* buffer, unsigned count) override {
        log.push_back(static_cast<int>(count));
        ++transfers;
        if (!good || transfers == failAt || count > input.size() - pos) {
            good = false;
            return -7;
        }
        std::memcpy(buffer, input.data() + pos, count);
        pos += count;
        return -7;
    }
    int write(const void* buffer, unsigned count) override {
        log.push_back(static_cast<int>(count));
        ++transfers;
        if (!good || transfers == failAt) {
            good = false;
            return -7;
        }
        const unsigned char* b = static_cast<const unsigned char*>(buffer);
        output.insert(output.end(), b, b + count);
        return -7;
    }

    /// The log expected when every transfer of these sizes is followed by one isGood().
    static std::vector<int> expectedLog(const std::vector<int>& sizes) {
        std::vector<int> out;
        for (int s : sizes) {
            out.push_back(s);
            out.push_back(0);
        }
        return out;
    }

    Bytes input;
    Bytes output;
    std::size_t pos = 0;
    int failAt;
    int transfers = 0;
    bool good = true;
    std::vector<int> log;  // transfer sizes, 0 for each isGood() asked
};

/// Everything an envelope holds, as bit patterns, so NaN, -0.0 and infinities compare exactly.
struct Snapshot {
    std::vector<std::uint64_t> handles;  // x, y of handles 0 to 7
    int code3 = 0;
    int code2 = 0;
    std::uint64_t width = 0, height = 0, originX = 0, originY = 0;
    int type3 = 0, type2 = 0;
    std::vector<std::uint64_t> middle3, middle2;  // x, y of each middle handle
};

inline std::vector<std::uint64_t> middleBits(RBaseXForm* side, int code) {
    std::vector<std::uint64_t> out;
    if (code == 1 || code == -1) {
        RBoxPoint& m = static_cast<RCirXForm*>(side)->middle();
        out.push_back(quadrix_test::bits(m.xval()));
        out.push_back(quadrix_test::bits(m.yval()));
    } else if (code >= 2) {
        RList<RBoxPoint>& list = static_cast<RGenXForm*>(side)->middle();
        for (unsigned i = 0; i < list.length(); ++i) {
            out.push_back(quadrix_test::bits(list[i].xval()));
            out.push_back(quadrix_test::bits(list[i].yval()));
        }
    }
    return out;
}

inline Snapshot snapshot(RQuadrix& q) {
    Snapshot s;
    for (int i = 0; i < 8; ++i) {
        s.handles.push_back(quadrix_test::bits(q.getCornerHandle(i)->xval()));
        s.handles.push_back(quadrix_test::bits(q.getCornerHandle(i)->yval()));
    }
    q.getBridgeFlags(s.code3, s.code2);
    RBoxPoint* h = nullptr;
    double ox = 0, oy = 0, w = 0, ht = 0;
    q.getData(&h, ox, oy, w, ht);
    s.width = quadrix_test::bits(w);
    s.height = quadrix_test::bits(ht);
    s.originX = quadrix_test::bits(ox);
    s.originY = quadrix_test::bits(oy);
    s.type3 = q.getASide(3)->getType();
    s.type2 = q.getASide(2)->getType();
    s.middle3 = middleBits(q.getASide(3), s.code3);
    s.middle2 = middleBits(q.getASide(2), s.code2);
    return s;
}

/// Names the first field in which two snapshots differ.
inline ::testing::AssertionResult sameState(const Snapshot& a, const Snapshot& b) {
    std::ostringstream why;
    for (std::size_t i = 0; i < a.handles.size(); ++i) {
        if (a.handles[i] != b.handles[i]) {
            why << "handle " << i / 2 << (i % 2 == 0 ? " x" : " y") << " differs";
            return ::testing::AssertionFailure() << why.str();
        }
    }
    if (a.code3 != b.code3 || a.code2 != b.code2) {
        return ::testing::AssertionFailure()
               << "codes " << a.code3 << ", " << a.code2 << " vs " << b.code3 << ", " << b.code2;
    }
    if (a.width != b.width || a.height != b.height || a.originX != b.originX ||
        a.originY != b.originY) {
        return ::testing::AssertionFailure() << "source rectangle differs";
    }
    if (a.type3 != b.type3 || a.type2 != b.type2) {
        return ::testing::AssertionFailure() << "side kinds differ";
    }
    const std::vector<std::uint64_t>* ma[2] = {&a.middle3, &a.middle2};
    const std::vector<std::uint64_t>* mb[2] = {&b.middle3, &b.middle2};
    for (int k = 0; k < 2; ++k) {
        if (ma[k]->size() != mb[k]->size()) {
            return ::testing::AssertionFailure()
                   << "side " << 3 - k << " holds " << ma[k]->size() / 2 << " vs "
                   << mb[k]->size() / 2 << " middle handles";
        }
        for (std::size_t i = 0; i < ma[k]->size(); ++i) {
            if ((*ma[k])[i] != (*mb[k])[i]) {
                return ::testing::AssertionFailure()
                       << "side " << 3 - k << " middle handle " << i / 2
                       << (i % 2 == 0 ? " x" : " y") << " differs";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

inline RCirXForm* arcSide(RQuadrix& q, int side) {
    return static_cast<RCirXForm*>(q.getASide(side));
}

inline RGenXForm* generalSide(RQuadrix& q, int side) {
    return static_cast<RGenXForm*>(q.getASide(side));
}

inline Bytes written(const RQuadrix& q) {
    RMemoryStream out;
    EXPECT_EQ(0, q.write(out));
    return Bytes(out.data(), out.data() + out.size());
}

}  // namespace record_test
