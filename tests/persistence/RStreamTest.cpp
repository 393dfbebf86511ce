// SPDX-License-Identifier: MIT
#include "persistence/RStream.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "RTestSupport.h"

#include <gtest/gtest.h>

using quadrix_test::bytesEqual;

namespace {

using Bytes = std::vector<unsigned char>;

// Copies everything from data() to data() + size(), so the result stays as it is when a later
// write changes the stream.
Bytes held(const RMemoryStream& s) {
    return Bytes(s.data(), s.data() + s.size());
}

// Each call draws a new random number, so that runs sharing the temporary directory don't meet in
// one file. A test that reopens its file must therefore keep the returned string.
std::string tempPath(const char* name) {
    return ::testing::TempDir() + "quadrix_stream_" + name + "_" +
           std::to_string(static_cast<unsigned long>(std::random_device()())) + ".bin";
}

}  // namespace

TEST(RMemoryStream, BytesComeBackInTheOrderWritten) {
    RMemoryStream s;
    const unsigned char a[2] = {0x01, 0x02};
    const unsigned char b[3] = {0x03, 0x04, 0x05};
    EXPECT_EQ(2, s.write(a, 2));
    EXPECT_EQ(3, s.write(b, 3));
    EXPECT_EQ(1, s.isGood());
    EXPECT_TRUE(bytesEqual(Bytes({1, 2, 3, 4, 5}), held(s)));

    unsigned char out[4] = {0, 0, 0, 0};
    EXPECT_EQ(4, s.read(out, 4));
    EXPECT_TRUE(bytesEqual(Bytes({1, 2, 3, 4}), Bytes(out, out + 4)));
    EXPECT_EQ(4u, s.position());
    // Writing appends after what was written, whatever the read position.
    EXPECT_EQ(1, s.write(a, 1));
    // Four of the five bytes are consumed, so this read spans both writes: the leftover 0x05, then
    // the 0x01 just appended.
    EXPECT_EQ(2, s.read(out, 2));
    EXPECT_EQ(0x05, out[0]);
    EXPECT_EQ(0x01, out[1]);
    EXPECT_EQ(1, s.isGood());
}

TEST(RMemoryStream, ReadPastTheEndMovesNothingAndTurnsBad) {
    const unsigned char data[3] = {0xA1, 0xA2, 0xA3};
    RMemoryStream s(data, sizeof data);
    unsigned char out[4] = {0, 0, 0, 0};
    EXPECT_EQ(2, s.read(out, 2));
    EXPECT_EQ(0, s.read(out + 2, 2));  // one byte left: none is taken
    EXPECT_EQ(0, s.isGood());
    EXPECT_EQ(2u, s.position());
    // Still the initial zero: a partial copy would have put 0xA3 here.
    EXPECT_EQ(0x00, out[2]);
    // Bad stays bad, even for a read that would fit.
    EXPECT_EQ(0, s.read(out, 1));
    EXPECT_EQ(0, s.isGood());

    // Rewinding clears the bad state as well as the position, so all three bytes can be read
    // again.
    s.rewind();
    EXPECT_EQ(1, s.isGood());
    EXPECT_EQ(0u, s.position());
    EXPECT_EQ(3, s.read(out, 3));
    EXPECT_EQ(0xA3, out[2]);
}

TEST(RMemoryStream, ViewIsReadOnly) {
    const unsigned char data[2] = {0x10, 0x20};
    RMemoryStream s(data, sizeof data);
    // The same pointer, not a copy: the caller's array has to outlive the view.
    EXPECT_EQ(data, s.data());
    EXPECT_EQ(0, s.write(data, 1));
    EXPECT_EQ(0, s.isGood());
    EXPECT_EQ(2u, s.size());
}

TEST(RMemoryStream, EmptyAndNullViews) {
    struct Case {
        const char* name;
        const void* data;
        std::size_t size;
    };
    const unsigned char byte = 0x7F;
    const Case cases[] = {
        {"empty view", &byte, 0}, {"null view", nullptr, 0}, {"null view with a size", nullptr, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RMemoryStream s(c.data, c.size);
        // A null pointer overrides the size given with it, so the claimed 8 bytes count as 0.
        EXPECT_EQ(0u, s.size());
        EXPECT_EQ(1, s.isGood());
        unsigned char out = 0;
        EXPECT_EQ(0, s.read(&out, 1));
        EXPECT_EQ(0, s.isGood());
        // Clears the failure left by the read; otherwise the last check would hold even if the
        // write left the stream good.
        s.rewind();
        EXPECT_EQ(0, s.write(&byte, 1));
        EXPECT_EQ(0, s.isGood());
    }
}

TEST(RMemoryStream, ZeroCountTransfersChangeNothing) {
    RMemoryStream s;
    // Here 0 is a complete transfer, not a failure; only isGood() tells the two apart.
    EXPECT_EQ(0, s.write(nullptr, 0));
    EXPECT_EQ(0, s.read(nullptr, 0));
    EXPECT_EQ(1, s.isGood());
    EXPECT_EQ(0u, s.size());
}

TEST(RFileStream, WriteCloseAndReadBack) {
    const std::string path = tempPath("roundtrip");
    const unsigned char data[5] = {0x00, 0xFF, 0x0A, 0x0D, 0x1A};  // bytes text mode would alter
    {
        RFileStream out(path, RFileStream::Write);
        ASSERT_EQ(1, out.isGood());
        EXPECT_EQ(5, out.write(data, 5));
        // A stream opened for writing cannot be read.
        unsigned char b = 0;
        EXPECT_EQ(0, out.read(&b, 1));
        EXPECT_EQ(0, out.isGood());
        // The refused read made the stream bad, so close() reports failure although all five bytes
        // were accepted.
        EXPECT_EQ(-1, out.close());
    }
    {
        // Opening for writing again replaces the old contents: appending would leave ten bytes,
        // and the 8-byte read below would not stop at 5.
        RFileStream out(path, RFileStream::Write);
        EXPECT_EQ(5, out.write(data, 5));
        EXPECT_EQ(0, out.close());
        // After close nothing moves, and the stream turns bad.
        EXPECT_EQ(0, out.write(data, 1));
        EXPECT_EQ(0, out.isGood());
    }
    {
        RFileStream in(path, RFileStream::Read);
        ASSERT_EQ(1, in.isGood());
        unsigned char out[8] = {0};
        EXPECT_EQ(5, in.read(out, 5));
        EXPECT_TRUE(bytesEqual(Bytes(data, data + 5), Bytes(out, out + 5)));
        EXPECT_EQ(1, in.isGood());
        EXPECT_EQ(0, in.write(data, 1));
        EXPECT_EQ(0, in.isGood());
    }
    {
        // A short read at the end of the file turns the stream bad.
        RFileStream in(path, RFileStream::Read);
        unsigned char out[8] = {0};
        // Unlike the memory stream, which takes nothing when too little is left, the file stream
        // delivers the 5 bytes there are out of 8.
        EXPECT_EQ(5, in.read(out, 8));
        EXPECT_EQ(0, in.isGood());
        EXPECT_EQ(-1, in.close());
    }
    // Runs after the blocks have destroyed their streams, since some platforms refuse to remove an
    // open file.
    std::remove(path.c_str());
}

TEST(RFileStream, FailedOpenIsBad) {
    struct Case {
        const char* name;
        std::string path;
        RFileStream::Mode mode;
    };
    // Writing can create a missing file, so the write case needs a missing parent directory to
    // fail.
    const Case cases[] = {
        {"missing file", tempPath("missing"), RFileStream::Read},
        {"missing directory", tempPath("nodir") + "/record.bin", RFileStream::Write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RFileStream s(c.path, c.mode);
        EXPECT_EQ(0, s.isGood());
        unsigned char b = 0;
        EXPECT_EQ(0, s.read(&b, 1));
        EXPECT_EQ(0, s.write(&b, 1));
        EXPECT_EQ(-1, s.close());
    }
}
