// SPDX-License-Identifier: MIT
#include "persistence/RStream.h"

#include <climits>
#include <cstring>

// Out of line on purpose: the destructor is the key function, so RStream's vtable and typeinfo
// are emitted once, in this library, for every host stream derived from it.
RStream::~RStream() {}

namespace {

// A view built over a null pointer still needs a non-null address to tell it from a writable
// buffer; it views zero bytes.
const unsigned char kNoBytes[1] = {0};

// The transfers report the bytes moved as an int; a count beyond that cannot be reported, so
// such a transfer is refused as one that could not be completed.
bool reportable(unsigned count) {
    return count <= static_cast<unsigned>(INT_MAX);
}

}  // namespace

RMemoryStream::RMemoryStream()
    : view_(nullptr)
    , viewSize_(0)
    , pos_(0)
    , good_(true) {}

RMemoryStream::RMemoryStream(const void* data, std::size_t size)
    : view_(data != nullptr ? static_cast<const unsigned char*>(data) : kNoBytes)
    , viewSize_(data != nullptr ? size : 0)
    , pos_(0)
    , good_(true) {}

RMemoryStream::~RMemoryStream() {}

int RMemoryStream::isGood() {
    return good_ ? 1 : 0;
}

int RMemoryStream::read(void* buffer, unsigned count) {
    // Once bad, the stream stays bad until rewind; a read that does not fit moves nothing.
    if (!good_ || !reportable(count) || count > size() - pos_) {
        good_ = false;
        return 0;
    }
    if (count == 0) {
        return 0;
    }
    std::memcpy(buffer, data() + pos_, count);
    pos_ += count;
    return static_cast<int>(count);
}

int RMemoryStream::write(const void* buffer, unsigned count) {
    if (!good_ || view_ != nullptr || !reportable(count)) {
        good_ = false;
        return 0;
    }
    if (count == 0) {
        return 0;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    own_.insert(own_.end(), bytes, bytes + count);
    return static_cast<int>(count);
}

const unsigned char* RMemoryStream::data() const {
    return view_ != nullptr ? view_ : own_.data();
}

std::size_t RMemoryStream::size() const {
    return view_ != nullptr ? viewSize_ : own_.size();
}

void RMemoryStream::rewind() {
    pos_ = 0;
    good_ = true;
}

RFileStream::RFileStream(const std::string& path, Mode mode)
    : file_(std::fopen(path.c_str(), mode == Read ? "rb" : "wb"))
    , mode_(mode)
    , good_(file_ != nullptr) {}

RFileStream::~RFileStream() {
    close();
}

int RFileStream::isGood() {
    return good_ ? 1 : 0;
}

int RFileStream::read(void* buffer, unsigned count) {
    // A closed file, a file opened for writing, or an earlier failure: nothing moves.
    if (!good_ || file_ == nullptr || mode_ != Read || !reportable(count)) {
        good_ = false;
        return 0;
    }
    if (count == 0) {
        return 0;
    }
    const std::size_t moved = std::fread(buffer, 1, count, file_);
    if (moved != count) {
        good_ = false;
    }
    return static_cast<int>(moved);
}

int RFileStream::write(const void* buffer, unsigned count) {
    if (!good_ || file_ == nullptr || mode_ != Write || !reportable(count)) {
        good_ = false;
        return 0;
    }
    if (count == 0) {
        return 0;
    }
    const std::size_t moved = std::fwrite(buffer, 1, count, file_);
    if (moved != count) {
        good_ = false;
    }
    return static_cast<int>(moved);
}

int RFileStream::close() {
    if (file_ != nullptr) {
        // fwrite may only have filled the buffer: a full disk shows at the flush. Flushing is
        // defined for output streams only.
        if (mode_ == Write && std::fflush(file_) != 0) {
            good_ = false;
        }
        if (std::ferror(file_) != 0) {
            good_ = false;
        }
        if (std::fclose(file_) != 0) {
            good_ = false;
        }
        file_ = nullptr;
    }
    return good_ ? 0 : -1;
}
