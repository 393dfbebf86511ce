// SPDX-License-Identifier: MIT
// Prints a stored envelope record field by field: offset, field, value, and the bytes of each
// real value in the order they are stored. With --legacy the record is decoded in the older
// layout, whose precision word 1 means 4-byte floats. Finally the library's own reader is run
// over the same bytes, so a dump also says whether the envelope can be rebuilt from them.
//
//   RecordDump [--legacy] FILE
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "persistence/RRecordLayout.h"
#include "persistence/RStream.h"
#include "quadrix/RQuadrix.h"

using namespace quadrix_record;

namespace {

// Walks the record once from front to back: each read checks that the field fits, decodes it at
// pos_, prints it and only then moves pos_. A read that fails leaves pos_ where it was, so callers
// must stop at the first false.
class Dumper {
public:
    explicit Dumper(const std::vector<unsigned char>& bytes)
        : bytes_(bytes) {}

    // Each returns false, after saying where, when the record ends inside the field.
    bool word(const char* field, int* value) {
        if (!fits(field, kWordSize)) {
            return false;
        }
        *value = decodeInt16(&bytes_[pos_]);
        // hex() reads at pos_ as well, so the print has to come before the advance.
        std::printf("%6zu  %-26s %d  (%s)\n", pos_, field, *value, hex(kWordSize).c_str());
        pos_ += kWordSize;
        return true;
    }

    bool real(const char* field, bool single) {
        const unsigned size = single ? kFloatSize : kDoubleSize;
        if (!fits(field, size)) {
            return false;
        }
        const double v = single ? decodeFloat(&bytes_[pos_]) : decodeDouble(&bytes_[pos_]);
        // Seventeen significant digits tell any two doubles apart. A float is widened first and
        // shows its stored value: 0.1f prints as 0.10000000149011612.
        std::printf("%6zu  %-26s %.17g  (%s)\n", pos_, field, v, hex(size).c_str());
        pos_ += size;
        return true;
    }

    bool handle(const std::string& name, bool single) {
        // The && keeps x before y, and skips y when the record ends inside x.
        return real((name + " x").c_str(), single) && real((name + " y").c_str(), single);
    }

    std::size_t position() const { return pos_; }

private:
    bool fits(const char* field, unsigned size) {
        // pos_ moves only past bytes that passed this check, so it never exceeds the size and the
        // unsigned subtraction cannot wrap. With 5 bytes left, an 8-byte real is refused as "5 of
        // 8 bytes".
        if (bytes_.size() - pos_ < size) {
            std::printf("%6zu  %-26s record ends here (%zu of %u bytes)\n", pos_, field,
                        bytes_.size() - pos_, size);
            return false;
        }
        return true;
    }

    std::string hex(unsigned size) const {
        std::string out;
        // Room for a space, two hex digits and the terminating null, the longest piece written
        // here.
        char b[4];
        for (unsigned i = 0; i < size; ++i) {
            std::snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", bytes_[pos_ + i]);
            out += b;
        }
        return out;
    }

    // A reference, not a copy: the vector must outlive the Dumper and keep its contents meanwhile.
    const std::vector<unsigned char>& bytes_;
    std::size_t pos_ = 0;
};

// Prints the handles that a side's code calls for. Codes of 2 and up number them from 0, lower
// ones label them "middle"; a count of zero prints nothing and succeeds.
bool sideData(Dumper& d, const char* side, int code, bool single) {
    const long n = handleCount(code);
    for (long i = 0; i < n; ++i) {
        const std::string name = std::string(side) + (code >= 2 ? " handle " + std::to_string(i)
                                                                : std::string(" middle"));
        if (!d.handle(name, single)) {
            return false;
        }
    }
    return true;
}

bool dump(Dumper& d, bool legacy) {
    int word = 0;
    if (!d.word(legacy ? "precision word" : "leading word", &word)) {
        return false;
    }
    // Only the older layout takes the value size from this word; in the current one it is printed
    // and the reals are read as doubles.
    const bool single = legacy && word == kSinglePrecisionWord;
    if (legacy) {
        std::printf("        (%s values)\n", single ? "4-byte float" : "8-byte double");
    }
    const char* const corners[4] = {"corner 2", "corner 3", "corner 0", "corner 1"};
    for (const char* c : corners) {
        if (!d.handle(c, single)) {
            return false;
        }
    }
    // Both codes are stored ahead of the source rectangle but size the handle lists after it, so
    // they are kept until the end.
    int code3 = 0;
    int code2 = 0;
    if (!d.word("side 3 code", &code3) || !d.word("side 2 code", &code2)) {
        return false;
    }
    const char* const rect[4] = {"source width", "source height", "source origin x",
                                 "source origin y"};
    for (const char* r : rect) {
        if (!d.real(r, single)) {
            return false;
        }
    }
    // Side 3's handles come before side 2's, the same order as their codes.
    return sideData(d, "side 3", code3, single) && sideData(d, "side 2", code2, single);
}

}  // namespace

int main(int argc, char** argv) {
    bool legacy = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--legacy") == 0) {
            legacy = true;
        } else if (path == nullptr && argv[i][0] != '-') {
            path = argv[i];
        } else {
            // An unknown option or a second file name clears the path, so both end in the usage
            // message and status 2.
            path = nullptr;
            break;
        }
    }
    if (path == nullptr) {
        std::fprintf(stderr,
                     "usage: %s [--legacy] FILE\n"
                     "  prints a stored envelope record field by field;\n"
                     "  --legacy decodes the older layout (precision word 1: floats)\n",
                     argv[0]);
        return 2;
    }

    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], path);
        return 1;
    }
    std::vector<unsigned char> bytes;
    unsigned char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.insert(bytes.end(), buf, buf + n);
    }
    // fread returns 0 at the end of the file and on an error alike; the stream must be asked which
    // before it is closed.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path);
        return 1;
    }

    std::printf("%s: %zu bytes, %s layout\n", path, bytes.size(), legacy ? "older" : "current");
    Dumper d(bytes);
    const bool complete = dump(d, legacy);
    // Leftover bytes are reported but do not change the exit status by themselves.
    if (complete && d.position() < bytes.size()) {
        std::printf("%6zu  %zu bytes after the record\n", d.position(),
                    bytes.size() - d.position());
    }

    // The reader gets its own stream from byte 0, even after an incomplete dump. Status 0 needs
    // both a complete walk and a return of 0 from the reader.
    RQuadrix q;
    RMemoryStream in(bytes.data(), bytes.size());
    const int rc = legacy ? q.readLgc(in) : q.read(in);
    std::printf("%s: %d\n", legacy ? "readLgc" : "read", rc);
    return complete && rc == 0 ? 0 : 1;
}
