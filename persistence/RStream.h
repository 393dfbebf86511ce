// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "geometry/RApi.h"

/**
 * A byte stream, as the envelope's record code sees it. Hosts derive from it.
 * read and write return the number of bytes moved; a transfer that cannot move all count
 * bytes turns the stream bad, and isGood() then stays 0. The record code asks isGood()
 * after every transfer and never uses the transfer results.
 */
class QUADRIX_API RStream {
public:
    virtual ~RStream();
    /// Non-zero while the stream is good.
    virtual int isGood() = 0;
    /// Takes the next count bytes into buffer; returns the bytes moved.
    virtual int read(void* buffer, unsigned count) = 0;
    /// Puts count bytes from buffer after what was written so far; returns the bytes moved.
    virtual int write(const void* buffer, unsigned count) = 0;
};

/**
 * A growable byte buffer with a read position, or a read-only view over bytes the caller
 * keeps alive. A read past the end moves nothing and turns the stream bad; a write to a view
 * moves nothing and turns it bad.
 */
class QUADRIX_API RMemoryStream : public RStream {
public:
    /// An empty, writable buffer.
    RMemoryStream();
    /// A read-only view over size bytes at data; the bytes must outlive the stream.
    RMemoryStream(const void* data, std::size_t size);
    ~RMemoryStream() override;

    int isGood() override;
    int read(void* buffer, unsigned count) override;
    int write(const void* buffer, unsigned count) override;

    /// The bytes written so far (a view: the bytes it was built over).
    const unsigned char* data() const;
    /// The number of bytes held.
    std::size_t size() const;
    /// The read position.
    std::size_t position() const { return pos_; }
    /// Read position back to 0 and the stream good again.
    void rewind();

private:
    std::vector<unsigned char> own_;
    const unsigned char* view_;
    std::size_t viewSize_;
    std::size_t pos_;
    bool good_;
};

/**
 * A stream over a file opened for reading or for writing (truncating). A failed open leaves
 * the stream bad; any short transfer turns it bad. The file is closed with the stream.
 */
class QUADRIX_API RFileStream : public RStream {
public:
    enum Mode { Read, Write };
    RFileStream(const std::string& path, Mode mode);
    RFileStream(const RFileStream&) = delete;
    RFileStream& operator=(const RFileStream&) = delete;
    ~RFileStream() override;

    int isGood() override;
    int read(void* buffer, unsigned count) override;
    int write(const void* buffer, unsigned count) override;
    /// Flushes and closes the file; 0 on success, -1 if anything failed (the stream is then
    /// bad). Called by the destructor if not before.
    int close();

private:
    std::FILE* file_;
    Mode mode_;
    bool good_;
};
