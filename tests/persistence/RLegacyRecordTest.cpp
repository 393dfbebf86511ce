// SPDX-License-Identifier: MIT
#include <cstdint>
#include <string>
#include <vector>

#include "RRecordTestSupport.h"
#include "RTestSupport.h"
#include "persistence/RStream.h"
#include "quadrix/RQuadrix.h"

#include <gtest/gtest.h>

using namespace record_test;

namespace {

// The single-precision fixed part with the two codes given as their hex bytes. Corner 3 y is
// the float nearest 0.1.
Bytes floatFixedPart(const char* code3, const char* code2) {
    return concat(concat(concat(hexBytes("01 00"          // precision word: floats
                                         "00 00 00 3F"    // corner 2 x  0.5
                                         "00 00 C0 BF"    // corner 2 y -1.5
                                         "00 00 80 40"    // corner 3 x  4.0
                                         "CD CC CC 3D"    // corner 3 y  0.1f
                                         "00 00 00 C0"    // corner 0 x -2.0
                                         "00 00 40 40"    // corner 0 y  3.0
                                         "00 00 20 41"    // corner 1 x 10.0
                                         "00 00 80 3F"),  // corner 1 y  1.0
                                hexBytes(code3)),
                         hexBytes(code2)),
                  hexBytes("00 00 00 40"     // width   2.0
                           "00 00 40 BF"     // height -0.75
                           "00 00 80 3E"     // origin x 0.25
                           "00 00 80 3F"));  // origin y 1.0
}

const char* const kFloatBothSideData =
    "00 00 A0 3F"   // side 3 middle x  1.25
    "00 00 00 BF"   // side 3 middle y -0.5
    "00 00 80 BF"   // side 2 handle 0 x -1.0
    "00 00 20 40"   // side 2 handle 0 y  2.5
    "00 00 60 40"   // side 2 handle 1 x  3.5
    "00 00 00 40"   // side 2 handle 1 y  2.0
    "00 00 E0 40"   // side 2 handle 2 x  7.0
    "00 00 C0 3F";  // side 2 handle 2 y  1.5

const double kFloatTenth = 0.10000000149011612;

// What floatFixedPart describes, built directly.
void initFloatFixed(TestQuadrix& q, int code3, int code2) {
    q.init(0.5, -1.5, 4.0, kFloatTenth, -2.0, 3.0, 10.0, 1.0, code3, code2, 2.0, -0.75, 0.25, 1.0);
}

void initFloatBoth(TestQuadrix& q) {
    initFloatFixed(q, 1, 3);
    arcSide(q, 3)->middle().moveabs(1.25, -0.5);
    RList<RBoxPoint>& list = generalSide(q, 2)->middle();
    list[0].moveabs(-1.0, 2.5);
    list[1].moveabs(3.5, 2.0);
    list[2].moveabs(7.0, 1.5);
}

Bytes floatBothRecord() {
    return concat(floatFixedPart("01 00", "03 00"), hexBytes(kFloatBothSideData));
}

// Unlike the records above in every field, handles 4 to 7 moved off init's places.
void initOther(TestQuadrix& q) {
    q.init(-7.0, 8.0, 9.0, -10.0, 11.0, 12.0, -13.0, 14.0, 2, -1, 5.0, 6.0, -0.5, 0.5);
    generalSide(q, 3)->middle()[0].moveabs(100.0, 101.0);
    arcSide(q, 2)->middle().moveabs(104.0, 105.0);
    for (int i = 4; i < 8; ++i) {
        q.getCornerHandle(i)->moveabs(200.0 + i, 300.0 + i);
    }
}

}  // namespace

TEST(RQuadrixLegacyRead, SinglePrecisionFixedPart) {
    const Bytes bytes = floatFixedPart("00 00", "00 00");
    ASSERT_EQ(54u, bytes.size());
    TestQuadrix q;
    initOther(q);
    RMemoryStream in(bytes.data(), bytes.size());
    ASSERT_EQ(0, q.readLgc(in));
    EXPECT_EQ(54u, in.position());

    TestQuadrix expected;
    initFloatFixed(expected, 0, 0);
    EXPECT_TRUE(sameState(snapshot(expected), snapshot(q)));
    // The float's own value, widened exactly, not the double nearest 0.1.
    EXPECT_EQ(quadrix_test::bits(kFloatTenth), quadrix_test::bits(q.getCornerHandle(3)->yval()));
    EXPECT_NE(0.1, q.getCornerHandle(3)->yval());
}

TEST(RQuadrixLegacyRead, SinglePrecisionSideData) {
    const Bytes bytes = floatBothRecord();
    ASSERT_EQ(86u, bytes.size());
    TestQuadrix q;
    RMemoryStream in(bytes.data(), bytes.size());
    ASSERT_EQ(0, q.readLgc(in));
    EXPECT_EQ(86u, in.position());

    TestQuadrix expected;
    initFloatBoth(expected);
    EXPECT_TRUE(sameState(snapshot(expected), snapshot(q)));
}

TEST(RQuadrixLegacyRead, SideDataFollowsTheCodesSigns) {
    // -1 is an arc and reads one handle; 0 and -3 are straight and read none.
    const Bytes record = concat(floatFixedPart("FF FF", "FD FF"), hexBytes("00 00 A0 3F"
                                                                           "00 00 00 BF"));
    struct Case {
        const char* name;
        Bytes bytes;
        int code3, code2;
    };
    const Case cases[] = {
        {"arc -1 then straight -3", record, -1, -3},
        {"straight 0 then arc -1",
         concat(floatFixedPart("00 00", "FF FF"), hexBytes("00 00 A0 3F 00 00 00 BF")), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes past the record stay unread.
        const Bytes bytes = concat(c.bytes, hexBytes("EE EE EE EE"));
        TestQuadrix q;
        RMemoryStream in(bytes.data(), bytes.size());
        ASSERT_EQ(0, q.readLgc(in));
        EXPECT_EQ(62u, in.position());
        TestQuadrix expected;
        initFloatFixed(expected, c.code3, c.code2);
        arcSide(expected, c.code3 == -1 ? 3 : 2)->middle().moveabs(1.25, -0.5);
        EXPECT_TRUE(sameState(snapshot(expected), snapshot(q)));
    }
}

TEST(RQuadrixLegacyRead, SinglePrecisionTransfers) {
    std::vector<int> sizes = {2, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 4, 4, 4, 4};
    sizes.insert(sizes.end(), 8, 4);
    const Bytes bytes = floatBothRecord();
    {
        ScriptedStream s(bytes);
        TestQuadrix q;
        ASSERT_EQ(0, q.readLgc(s));
        EXPECT_EQ(ScriptedStream::expectedLog(sizes), s.log);
    }
    for (int k = 1; k <= static_cast<int>(sizes.size()); ++k) {
        SCOPED_TRACE(k);
        ScriptedStream s(bytes, k);
        TestQuadrix q;
        EXPECT_EQ(-1, q.readLgc(s));
        EXPECT_EQ(k, s.transfers);
    }
}

TEST(RQuadrixLegacyRead, BreakAtEveryOffset) {
    const Bytes bytes = floatBothRecord();
    const RBoxPoint stored[4] = {RBoxPoint(1.25, -0.5), RBoxPoint(-1.0, 2.5), RBoxPoint(3.5, 2.0),
                                 RBoxPoint(7.0, 1.5)};
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE("record cut after " + std::to_string(cut) + " bytes");
        TestQuadrix q;
        initOther(q);
        const Snapshot before = snapshot(q);
        RMemoryStream in(bytes.data(), cut);
        EXPECT_EQ(-1, q.readLgc(in));
        if (cut < 54) {
            EXPECT_TRUE(sameState(before, snapshot(q)));
            continue;
        }
        TestQuadrix expected;
        initFloatFixed(expected, 1, 3);
        for (std::size_t k = 0; k < 4 && 54 + 8 * (k + 1) <= cut; ++k) {
            RBoxPoint& h =
                k == 0 ? arcSide(expected, 3)->middle() : generalSide(expected, 2)->middle()[k - 1];
            h = stored[k];
        }
        EXPECT_TRUE(sameState(snapshot(expected), snapshot(q)));
    }
}

TEST(RQuadrixLegacyRead, OtherPrecisionWordsSelectDoubles) {
    // In the double form the older record is a current record, leading word aside, so both
    // readers rebuild the same envelope from it.
    TestQuadrix source;
    source.init(0.5, -1.5, 4.0, 0.1, -2.0, 3.0, 10.0, 1.0, 1, 3, 2.0, -0.75, 0.1, 1.0);
    arcSide(source, 3)->middle().moveabs(1.25, -0.5);
    generalSide(source, 2)->middle()[1].moveabs(3.5, 2.0);
    const Bytes bytes = written(source);

    const char* const words[] = {"00 00", "02 00", "FF FF"};
    for (const char* word : words) {
        SCOPED_TRACE(word);
        Bytes patched = bytes;
        const Bytes w = hexBytes(word);
        patched[0] = w[0];
        patched[1] = w[1];
        TestQuadrix legacy;
        RMemoryStream lin(patched.data(), patched.size());
        ASSERT_EQ(0, legacy.readLgc(lin));
        EXPECT_EQ(patched.size(), lin.position());
        TestQuadrix current;
        RMemoryStream cin(patched.data(), patched.size());
        ASSERT_EQ(0, current.read(cin));
        EXPECT_TRUE(sameState(snapshot(source), snapshot(legacy)));
        EXPECT_TRUE(sameState(snapshot(current), snapshot(legacy)));
    }
}

TEST(RQuadrixLegacyRead, CurrentRecordIsTakenForSinglePrecision) {
    // write puts the leading word 1, which the older reader takes to mean floats: it reads
    // 54 bytes, and corner 2 comes from the low and high halves of the double 0.5.
    TestQuadrix source;
    source.init(0.5, -1.5, 4.0, 0.25, -2.0, 3.0, 10.0, 1.0, 0, 0, 2.0, -0.75, 0.1, 1.0);
    const Bytes bytes = written(source);
    ASSERT_EQ(102u, bytes.size());

    TestQuadrix q;
    RMemoryStream in(bytes.data(), bytes.size());
    ASSERT_EQ(0, q.readLgc(in));
    EXPECT_EQ(54u, in.position());
    EXPECT_EQ(0.0, q.getCornerHandle(2)->xval());
    EXPECT_EQ(1.75, q.getCornerHandle(2)->yval());
    EXPECT_FALSE(sameState(snapshot(source), snapshot(q)));
}

TEST(RQuadrixLegacyRead, GeneralSideWithoutHandlesReadsNothing) {
    RBoxPoint start(0.0, 0.0);
    RBoxPoint end(4.0, 0.0);
    RGenXForm side(start, end, 0);
    ScriptedStream s(hexBytes("00 00 80 3F 00 00 80 3F"));
    EXPECT_EQ(0, TestQuadrix::readLgcGenXForm(s, 1, &side));
    EXPECT_EQ(0, s.transfers);
}
