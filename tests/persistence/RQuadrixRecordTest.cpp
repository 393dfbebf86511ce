// SPDX-License-Identifier: MIT
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "RRecordTestSupport.h"
#include "RTestSupport.h"
#include "persistence/RStream.h"
#include "quadrix/RQuadrix.h"

#include <gtest/gtest.h>

using namespace record_test;
using quadrix_test::bytesEqual;

namespace {

// Fixed fields shared by the golden envelopes: every value has a short exact hex form except
// the origin x 0.1, whose full mantissa shows the byte order.
void initFixed(TestQuadrix& q, int code3, int code2) {
    q.init(0.5, -1.5, 4.0, 0.25, -2.0, 3.0, 10.0, 1.0, code3, code2, 2.0, -0.75, 0.1, 1.0);
}

// The fixed part of initFixed's record with the two codes given as their hex bytes.
Bytes fixedPart(const char* code3, const char* code2) {
    return concat(concat(concat(hexBytes("01 00"                      // leading word
                                         "00 00 00 00 00 00 E0 3F"    // corner 2 x  0.5
                                         "00 00 00 00 00 00 F8 BF"    // corner 2 y -1.5
                                         "00 00 00 00 00 00 10 40"    // corner 3 x  4.0
                                         "00 00 00 00 00 00 D0 3F"    // corner 3 y  0.25
                                         "00 00 00 00 00 00 00 C0"    // corner 0 x -2.0
                                         "00 00 00 00 00 00 08 40"    // corner 0 y  3.0
                                         "00 00 00 00 00 00 24 40"    // corner 1 x 10.0
                                         "00 00 00 00 00 00 F0 3F"),  // corner 1 y  1.0
                                hexBytes(code3)),
                         hexBytes(code2)),
                  hexBytes("00 00 00 00 00 00 00 40"     // width   2.0
                           "00 00 00 00 00 00 E8 BF"     // height -0.75
                           "9A 99 99 99 99 99 B9 3F"     // origin x 0.1
                           "00 00 00 00 00 00 F0 3F"));  // origin y 1.0
}

// Side 3 an arc (code 1), side 2 general (code 3), all middle handles off their defaults.
void initBoth(TestQuadrix& q) {
    initFixed(q, 1, 3);
    arcSide(q, 3)->middle().moveabs(1.25, -0.5);
    RList<RBoxPoint>& list = generalSide(q, 2)->middle();
    list[0].moveabs(-1.0, 2.5);
    list[1].moveabs(3.5, 2.0);
    list[2].moveabs(7.0, 1.5);
}

const char* const kBothSideData =
    "00 00 00 00 00 00 F4 3F"   // side 3 middle x  1.25
    "00 00 00 00 00 00 E0 BF"   // side 3 middle y -0.5
    "00 00 00 00 00 00 F0 BF"   // side 2 handle 0 x -1.0
    "00 00 00 00 00 00 04 40"   // side 2 handle 0 y  2.5
    "00 00 00 00 00 00 0C 40"   // side 2 handle 1 x  3.5
    "00 00 00 00 00 00 00 40"   // side 2 handle 1 y  2.0
    "00 00 00 00 00 00 1C 40"   // side 2 handle 2 x  7.0
    "00 00 00 00 00 00 F8 3F";  // side 2 handle 2 y  1.5

// An envelope unlike initBoth's in every field, with handles 4 to 7 moved off init's places,
// to show what a failed read leaves behind.
void initOther(TestQuadrix& q) {
    q.init(-7.0, 8.0, 9.0, -10.0, 11.0, 12.0, -13.0, 14.0, 2, -1, 5.0, 6.0, -0.5, 0.5);
    generalSide(q, 3)->middle()[0].moveabs(100.0, 101.0);
    generalSide(q, 3)->middle()[1].moveabs(102.0, 103.0);
    arcSide(q, 2)->middle().moveabs(104.0, 105.0);
    for (int i = 4; i < 8; ++i) {
        q.getCornerHandle(i)->moveabs(200.0 + i, 300.0 + i);
    }
}

// Transfer sizes of initBoth's record: word, eight doubles, two codes, four doubles, then
// two doubles for each of the four middle handles.
std::vector<int> bothTransferSizes() {
    std::vector<int> sizes = {2, 8, 8, 8, 8, 8, 8, 8, 8, 2, 2, 8, 8, 8, 8};
    sizes.insert(sizes.end(), 8, 8);
    return sizes;
}

}  // namespace

TEST(RQuadrixRecordWrite, StraightSidesGiveTheFixedPartOnly) {
    TestQuadrix q;
    initFixed(q, 0, 0);
    EXPECT_TRUE(bytesEqual(fixedPart("00 00", "00 00"), written(q)));
}

TEST(RQuadrixRecordWrite, ArcHandleBeforeTheGeneralSidesHandles) {
    TestQuadrix q;
    initBoth(q);
    const Bytes expected = concat(fixedPart("01 00", "03 00"), hexBytes(kBothSideData));
    ASSERT_EQ(166u, expected.size());
    EXPECT_TRUE(bytesEqual(expected, written(q)));
}

TEST(RQuadrixRecordWrite, NegativeArcCodeIsWrittenAsTwosComplementWithItsHandle) {
    TestQuadrix q;
    initFixed(q, -1, 0);
    arcSide(q, 3)->middle().moveabs(1.25, -0.5);
    const Bytes expected = concat(fixedPart("FF FF", "00 00"), hexBytes("00 00 00 00 00 00 F4 3F"
                                                                        "00 00 00 00 00 00 E0 BF"));
    EXPECT_TRUE(bytesEqual(expected, written(q)));

    TestQuadrix back;
    RMemoryStream in(expected.data(), expected.size());
    ASSERT_EQ(0, back.read(in));
    EXPECT_TRUE(sameState(snapshot(q), snapshot(back)));
    int code3 = 0, code2 = 0;
    back.getBridgeFlags(code3, code2);
    EXPECT_EQ(-1, code3);
}

TEST(RQuadrixRecordWrite, StraightCodesOtherThanZeroCarryNoSideData) {
    // -2 and below build straight sides: the code is stored, nothing follows it.
    TestQuadrix q;
    initFixed(q, -2, -32768);
    EXPECT_TRUE(bytesEqual(fixedPart("FE FF", "00 80"), written(q)));
}

TEST(RQuadrixRecordWrite, EveryTransferIsFollowedByItsStateTest) {
    TestQuadrix q;
    initBoth(q);
    ScriptedStream s;
    ASSERT_EQ(0, q.write(s));
    EXPECT_EQ(ScriptedStream::expectedLog(bothTransferSizes()), s.log);
    EXPECT_EQ(23, s.transfers);
}

TEST(RQuadrixRecordWrite, StopsAtTheFirstFailedTransfer) {
    TestQuadrix q;
    initBoth(q);
    const std::vector<int> sizes = bothTransferSizes();
    for (int k = 1; k <= static_cast<int>(sizes.size()); ++k) {
        SCOPED_TRACE(k);
        ScriptedStream s(Bytes(), k);
        EXPECT_EQ(-1, q.write(s));
        EXPECT_EQ(k, s.transfers);
        EXPECT_EQ(ScriptedStream::expectedLog(std::vector<int>(sizes.begin(), sizes.begin() + k)),
                  s.log);
    }
}

TEST(RQuadrixRecordWrite, LeavesTheEnvelopeAsItWas) {
    TestQuadrix q;
    initBoth(q);
    const Snapshot before = snapshot(q);
    ScriptedStream ok;
    ASSERT_EQ(0, q.write(ok));
    ScriptedStream failing(Bytes(), 17);
    ASSERT_EQ(-1, q.write(failing));
    EXPECT_TRUE(sameState(before, snapshot(q)));
}

// Without the refusal, a code that does not fit in 16 bits was stored as its low 16 bits:
// 65535 became -1 and the general side was written as an arc, 65536 became 0 and its handles
// were lost, 65538 wrote 65538 handles under code 2 and every later field was misread.
TEST(RQuadrixRecordRefusal, CodesOutsideSixteenBitsWriteNothing) {
    const int codes[] = {65535, -65535, 65536, 65538, 32768, -32769, INT_MIN};
    for (int code : codes) {
        for (int side : {3, 2}) {
            SCOPED_TRACE("code " + std::to_string(code) + " on side " + std::to_string(side));
            TestQuadrix q;
            initFixed(q, side == 3 ? code : 0, side == 2 ? code : 0);
            ScriptedStream s;
            EXPECT_EQ(-1, q.write(s));
            EXPECT_EQ(0, s.transfers);
            EXPECT_TRUE(s.output.empty());
        }
    }
}

// Without the refusal, a general side whose list no longer matched its code wrote as many
// handles as the list held, and the reader, which reads as many as the code says, rebuilt
// wrong handles and shifted every following record.
TEST(RQuadrixRecordRefusal, GeneralSideWhoseListDisagreesWithItsCodeWritesNothing) {
    struct Case {
        const char* name;
        int side;
        bool lengthen;
    };
    const Case cases[] = {{"side 2 lengthened", 2, true},
                          {"side 2 shortened", 2, false},
                          {"side 3 lengthened", 3, true},
                          {"side 3 shortened", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestQuadrix q;
        initFixed(q, 4, 3);
        RList<RBoxPoint>& list = generalSide(q, c.side)->middle();
        if (c.lengthen) {
            list.add(RBoxPoint(9.0, 9.0));
        } else {
            list.remove(0);
        }
        ScriptedStream s;
        EXPECT_EQ(-1, q.write(s));
        EXPECT_EQ(0, s.transfers);
    }
}

TEST(RQuadrixRecordRead, RebuildsTheWrittenEnvelopeBitForBit) {
    TestQuadrix q;
    initBoth(q);
    const Bytes bytes = written(q);

    TestQuadrix back;
    initOther(back);
    RMemoryStream in(bytes.data(), bytes.size());
    ASSERT_EQ(0, back.read(in));
    EXPECT_EQ(bytes.size(), in.position());
    EXPECT_TRUE(sameState(snapshot(q), snapshot(back)));
}

TEST(RQuadrixRecordRead, MakesExactlyTheRecordsTransfers) {
    TestQuadrix q;
    initBoth(q);
    const Bytes bytes = written(q);
    // Bytes past the record stay unread.
    ScriptedStream s(concat(bytes, hexBytes("AA BB")));
    TestQuadrix back;
    ASSERT_EQ(0, back.read(s));
    EXPECT_EQ(ScriptedStream::expectedLog(bothTransferSizes()), s.log);
    EXPECT_EQ(bytes.size(), s.pos);
}

TEST(RQuadrixRecordRead, StopsAtTheFirstFailedTransfer) {
    TestQuadrix q;
    initBoth(q);
    const Bytes bytes = written(q);
    const std::vector<int> sizes = bothTransferSizes();
    for (int k = 1; k <= static_cast<int>(sizes.size()); ++k) {
        SCOPED_TRACE(k);
        ScriptedStream s(bytes, k);
        TestQuadrix back;
        EXPECT_EQ(-1, back.read(s));
        EXPECT_EQ(k, s.transfers);
        EXPECT_EQ(ScriptedStream::expectedLog(std::vector<int>(sizes.begin(), sizes.begin() + k)),
                  s.log);
    }
}

TEST(RQuadrixRecordRead, LeadingWordIsNotLookedAt) {
    TestQuadrix q;
    initBoth(q);
    const Bytes bytes = written(q);
    TestQuadrix reference;
    RMemoryStream refIn(bytes.data(), bytes.size());
    ASSERT_EQ(0, reference.read(refIn));

    const char* const words[] = {"00 00", "07 00", "FF FF"};
    for (const char* word : words) {
        SCOPED_TRACE(word);
        Bytes patched = bytes;
        const Bytes w = hexBytes(word);
        patched[0] = w[0];
        patched[1] = w[1];
        TestQuadrix back;
        RMemoryStream in(patched.data(), patched.size());
        ASSERT_EQ(0, back.read(in));
        EXPECT_TRUE(sameState(snapshot(reference), snapshot(back)));
    }
}

TEST(RQuadrixRecordRead, BreakAtEveryOffset) {
    TestQuadrix source;
    initBoth(source);
    const Bytes bytes = written(source);
    ASSERT_EQ(166u, bytes.size());
    const RBoxPoint stored[4] = {RBoxPoint(1.25, -0.5), RBoxPoint(-1.0, 2.5), RBoxPoint(3.5, 2.0),
                                 RBoxPoint(7.0, 1.5)};

    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE("record cut after " + std::to_string(cut) + " bytes");
        TestQuadrix q;
        initOther(q);
        const Snapshot before = snapshot(q);
        RMemoryStream in(bytes.data(), cut);
        EXPECT_EQ(-1, q.read(in));
        if (cut < 102) {
            // The fixed part did not arrive: nothing changed, handles 4 to 7 included.
            EXPECT_TRUE(sameState(before, snapshot(q)));
            continue;
        }
        // Rebuilt from the fixed part, with only the handles that arrived whole in place.
        TestQuadrix expected;
        initFixed(expected, 1, 3);
        for (std::size_t k = 0; k < 4; ++k) {
            if (102 + 16 * (k + 1) > cut) {
                break;
            }
            RBoxPoint& h =
                k == 0 ? arcSide(expected, 3)->middle() : generalSide(expected, 2)->middle()[k - 1];
            h = stored[k];
        }
        EXPECT_TRUE(sameState(snapshot(expected), snapshot(q)));
    }
}

TEST(RQuadrixRecordRead, EverySixteenBitCodeSurvives) {
    // Codes above 28 too: the record keeps any general side its code can name.
    const int codes[][2] = {{-32768, -32767}, {-3, 3},  {-2, 2}, {-1, 1},
                            {0, 29},          {28, -1}, {300, 0}};
    for (const auto& c : codes) {
        SCOPED_TRACE(std::to_string(c[0]) + ", " + std::to_string(c[1]));
        TestQuadrix q;
        initFixed(q, c[0], c[1]);
        const Bytes bytes = written(q);
        TestQuadrix back;
        RMemoryStream in(bytes.data(), bytes.size());
        ASSERT_EQ(0, back.read(in));
        EXPECT_TRUE(sameState(snapshot(q), snapshot(back)));
        EXPECT_TRUE(bytesEqual(bytes, written(back)));
    }
}

// A record may ask for 32,767 handles: the side must take them all, not a fixed table's worth.
TEST(RQuadrixRecordRead, LargestGeneralSideRoundTrips) {
    TestQuadrix q;
    initFixed(q, 32767, 0);
    RList<RBoxPoint>& list = generalSide(q, 3)->middle();
    ASSERT_EQ(32767u, list.length());
    for (unsigned i = 0; i < list.length(); ++i) {
        list[i].moveabs(i * 0.5, -static_cast<double>(i));
    }
    const Bytes bytes = written(q);
    ASSERT_EQ(102u + 16u * 32767u, bytes.size());

    TestQuadrix back;
    RMemoryStream in(bytes.data(), bytes.size());
    ASSERT_EQ(0, back.read(in));
    EXPECT_TRUE(sameState(snapshot(q), snapshot(back)));
}

namespace {

double anyBits(std::mt19937& rng) {
    const std::uint64_t u = (static_cast<std::uint64_t>(rng()) << 32) | rng();
    double v = 0.0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// A finite size of magnitude 1e-8 or more and not -1: init keeps it as it is.
double keptSize(std::mt19937& rng) {
    for (;;) {
        const double v = anyBits(rng);
        if (std::isfinite(v) && std::fabs(v) >= 1e-8 && v != -1.0) {
            return v;
        }
    }
}

}  // namespace

TEST(RQuadrixRecordRoundTrip, RandomEnvelopesComeBackBitForBit) {
    // Corners and middle handles take every bit pattern (NaN payloads, infinities, -0.0,
    // subnormals); the source rectangle stays clear of init's special values.
    std::mt19937& rng = quadrix_test::rng();
    const int codes[] = {-5, -1, 0, 1, 2, 3, 7};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        double v[8];
        for (double& x : v) {
            x = anyBits(rng);
        }
        const int code3 = codes[rng() % 7];
        const int code2 = codes[rng() % 7];
        const double width = keptSize(rng);
        const double height = keptSize(rng);
        double ox = anyBits(rng);
        const double oy = anyBits(rng);
        if (ox == -1.0 && oy == -1.0) {
            ox = 0.0;
        }
        TestQuadrix q;
        q.init(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], code3, code2, width, height, ox, oy);
        for (int side : {3, 2}) {
            const int code = side == 3 ? code3 : code2;
            if (code == 1 || code == -1) {
                arcSide(q, side)->middle().moveabs(anyBits(rng), anyBits(rng));
            } else if (code >= 2) {
                RList<RBoxPoint>& list = generalSide(q, side)->middle();
                for (unsigned i = 0; i < list.length(); ++i) {
                    list[i].moveabs(anyBits(rng), anyBits(rng));
                }
            }
        }

        const Bytes bytes = written(q);
        TestQuadrix back;
        initOther(back);
        RMemoryStream in(bytes.data(), bytes.size());
        ASSERT_EQ(0, back.read(in));
        EXPECT_TRUE(sameState(snapshot(q), snapshot(back)));
        EXPECT_TRUE(bytesEqual(bytes, written(back)));
    }
}

TEST(RQuadrixRecordRoundTrip, HandlesFourToSevenComeBackWhereInitPutsThem) {
    TestQuadrix q;
    initBoth(q);
    q.getCornerHandle(4)->moveabs(50.0, 50.0);
    q.getCornerHandle(7)->moveabs(-50.0, 50.0);
    const Bytes bytes = written(q);
    TestQuadrix back;
    RMemoryStream in(bytes.data(), bytes.size());
    ASSERT_EQ(0, back.read(in));
    TestQuadrix fresh;
    initBoth(fresh);
    EXPECT_TRUE(sameState(snapshot(fresh), snapshot(back)));
}

TEST(RQuadrixRecordRoundTrip, AnyBytesAreSafeToRead) {
    // Random records, short and long, with codes anywhere in 16 bits: each read either
    // succeeds or returns -1, and never runs past the bytes it was given.
    std::mt19937& rng = quadrix_test::rng();
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        Bytes bytes(rng() % 240);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(rng());
        }
        TestQuadrix q;
        RMemoryStream in(bytes.data(), bytes.size());
        const int rc = q.read(in);
        EXPECT_TRUE(rc == 0 || rc == -1);
        EXPECT_LE(in.position(), bytes.size());
        TestQuadrix legacy;
        RMemoryStream lin(bytes.data(), bytes.size());
        const int lrc = legacy.readLgc(lin);
        EXPECT_TRUE(lrc == 0 || lrc == -1);
    }
}

namespace {

std::string tempPath(const char* name) {
    return ::testing::TempDir() + "quadrix_record_" + name + "_" +
           std::to_string(static_cast<unsigned long>(std::random_device()())) + ".bin";
}

}  // namespace

TEST(RQuadrixRecordFile, RoundTripThroughAFile) {
    TestQuadrix q;
    initBoth(q);
    const std::string path = tempPath("roundtrip");
    {
        RFileStream out(path, RFileStream::Write);
        ASSERT_EQ(0, q.write(out));
        ASSERT_EQ(0, out.close());
    }
    TestQuadrix back;
    {
        RFileStream in(path, RFileStream::Read);
        ASSERT_EQ(0, back.read(in));
    }
    std::remove(path.c_str());
    EXPECT_TRUE(sameState(snapshot(q), snapshot(back)));
}

TEST(RQuadrixRecordFile, MissingFileReadsNothing) {
    TestQuadrix q;
    initBoth(q);
    const Snapshot before = snapshot(q);
    RFileStream in(tempPath("missing"), RFileStream::Read);
    EXPECT_EQ(0, in.isGood());
    EXPECT_EQ(-1, q.read(in));
    EXPECT_EQ(-1, q.readLgc(in));
    EXPECT_TRUE(sameState(before, snapshot(q)));
}
