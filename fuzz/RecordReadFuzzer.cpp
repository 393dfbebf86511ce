// SPDX-License-Identifier: MIT
// Any byte sequence, given to RQuadrix::read and to RQuadrix::readLgc: a reader either
// rebuilds an envelope that writes and reads back to itself, or fails exactly when the bytes
// run out, leaving the envelope as the failure rules say. Every int16 side code is accepted;
// the work of a read is bounded by the codes (at most 65,534 handles), and the work done with
// a successfully read envelope by the input's length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzEnvelope.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzWork.h"
#include "persistence/RStream.h"
#include "quadrix/RQuadrix.h"

using namespace quadrix_fuzz;

namespace {

// Record sizes: fixed part and bytes per middle handle, double and single precision.
constexpr std::size_t kFixed = 102;
constexpr std::size_t kHandle = 16;
constexpr std::size_t kFloatFixed = 54;
constexpr std::size_t kFloatHandle = 8;

int int16At(const std::uint8_t* data, std::size_t offset) {
    const unsigned u =
        static_cast<unsigned>(data[offset]) | (static_cast<unsigned>(data[offset + 1]) << 8);
    return u >= 0x8000u ? static_cast<int>(u) - 0x10000 : static_cast<int>(u);
}

// Middle handles a record carries for a side code: 1 for an arc, the code for a general side.
std::size_t handlesOf(int code) {
    if (code == 1 || code == -1) {
        return 1;
    }
    return code >= 2 ? static_cast<std::size_t>(code) : 0;
}

// A record's length as its fixed part declares it; 0 when the fixed part itself is cut.
std::size_t declaredLength(const std::uint8_t* data, std::size_t size, std::size_t fixed,
                           std::size_t handle, std::size_t codeOffset) {
    if (size < fixed) {
        return 0;
    }
    return fixed + handle * (handlesOf(int16At(data, codeOffset)) +
                             handlesOf(int16At(data, codeOffset + 2)));
}

// Fields of a record: the leading word, eight corner values, two codes, four rectangle
// values, then two values per middle handle. One transfer per field is the stream's bound.
std::size_t fieldsOf(std::size_t handles) {
    return 15 + 2 * handles;
}

// Edges a read or a write may take: a constant part (rebuilding the envelope) and a part per
// middle handle (building, reading or writing it). A record whose codes ask for 32,767
// handles on each side takes under two million edges.
constexpr std::uint64_t kRecordBase = 100000;
constexpr std::uint64_t kRecordPerHandle = 200;

std::uint64_t recordBudget(std::size_t handles) {
    return kRecordBase + kRecordPerHandle * handles;
}

// A memory stream that counts its transfers.
class CountingStream : public RMemoryStream {
public:
    CountingStream() = default;
    CountingStream(const void* data, std::size_t size)
        : RMemoryStream(data, size) {}
    int read(void* buffer, unsigned count) override {
        ++transfers;
        return RMemoryStream::read(buffer, count);
    }
    int write(const void* buffer, unsigned count) override {
        ++transfers;
        return RMemoryStream::write(buffer, count);
    }
    std::size_t transfers = 0;
};

// Middle handles the codes of a fixed part ask for; 0 when the fixed part is cut.
std::size_t declaredHandles(const std::uint8_t* data, std::size_t size, std::size_t fixed,
                            std::size_t codeOffset) {
    if (size < fixed) {
        return 0;
    }
    return handlesOf(int16At(data, codeOffset)) + handlesOf(int16At(data, codeOffset + 2));
}

// An envelope that is not what any record rebuilds to, so that "unchanged" is visible.
RQuadrix makeWitness() {
    RQuadrix q(-3.5, 2.25, 7.0, 1.0, -4.0, 9.0, 8.5, 10.0, 1, 3, 0.5, -0.5, 12.0, 11.0);
    static_cast<RCirXForm*>(q.getASide(3))->middle().moveabs(1.75, -2.0);
    static_cast<RGenXForm*>(q.getASide(2))->middle()(1).moveabs(2.0, 12.5);
    return q;
}

// write, then read into a fresh envelope: the record's promise. write may refuse only an
// envelope that no record holds faithfully, which a read never builds.
void checkRoundTrip(RQuadrix& q) {
    const EnvelopeState a(q);
    const std::size_t handles = a.middle3.size() + a.middle2.size();
    CountingStream out;
    const int rc = within(recordBudget(handles), "write", [&] { return q.write(out); });
    FUZZ_CHECK(rc == 0, "write refused an envelope that read had built");
    const std::size_t expected = kFixed + kHandle * handles;
    FUZZ_CHECK(out.size() == expected, "write's record length");
    FUZZ_CHECK(out.transfers <= fieldsOf(handles), "write made more transfers than fields");

    RQuadrix b = makeWitness();
    CountingStream in(out.data(), out.size());
    const int back = within(recordBudget(handles), "read", [&] { return b.read(in); });
    FUZZ_CHECK(back == 0, "a written record did not read back");
    FUZZ_CHECK(in.transfers <= fieldsOf(handles), "read made more transfers than fields");
    FUZZ_CHECK(in.position() == out.size(), "read did not consume exactly the record");
    const EnvelopeState bs(b);
    const bool exact = !a.initRewritesRectangle();
    FUZZ_CHECK(sameEnvelope(a, bs, exact, false), "write then read changed the envelope");

    if (exact) {
        RMemoryStream again;
        const int rc2 = within(recordBudget(handles), "write", [&] { return b.write(again); });
        FUZZ_CHECK(rc2 == 0, "second write refused");
        FUZZ_CHECK(
            again.size() == out.size() && std::memcmp(again.data(), out.data(), out.size()) == 0,
            "write, read, write is not byte-identical");
    }
}

// A little work on the rebuilt envelope, bounded by the input: only when the record's
// handles were all present in the input.
void exercise(RQuadrix& q) {
    const EnvelopeState a(q);
    if (a.middle3.size() + a.middle2.size() > 64) {
        return;
    }
    RBoxPoint centre(a.originX + 0.5 * a.width, a.originY + 0.5 * a.height);
    within(plainBudget(q), "xform(point)", [&] { q.xform(centre); });
    double s = 0.0;
    double t = 0.0;
    countedInverse(q, centre, s, t);
    countedInverse(q, a.handles[0], s, t);
}

void checkRead(const std::uint8_t* data, std::size_t size) {
    RQuadrix q = makeWitness();
    const EnvelopeState before(q);
    CountingStream in(data, size);
    const std::size_t handles = declaredHandles(data, size, kFixed, 66);
    const int rc = within(recordBudget(handles), "read", [&] { return q.read(in); });
    FUZZ_CHECK(in.transfers <= fieldsOf(handles), "read made more transfers than fields");
    const std::size_t need = declaredLength(data, size, kFixed, kHandle, 66);
    if (need == 0) {
        FUZZ_CHECK(rc == -1, "read accepted a cut fixed part");
        FUZZ_CHECK(sameEnvelope(before, EnvelopeState(q), true, true),
                   "a failed read of the fixed part changed the envelope");
        return;
    }
    FUZZ_CHECK((rc == 0) == (size >= need), "read's result does not follow the bytes present");
    int code3 = 0;
    int code2 = 0;
    q.getBridgeFlags(code3, code2);
    FUZZ_CHECK(code3 == int16At(data, 66) && code2 == int16At(data, 68),
               "read did not rebuild from the stored codes");
    if (rc != 0) {
        return;
    }
    FUZZ_CHECK(in.position() == need, "read consumed more or less than its record");
    checkRoundTrip(q);
    exercise(q);
}

void checkReadLgc(const std::uint8_t* data, std::size_t size) {
    RQuadrix q = makeWitness();
    const EnvelopeState before(q);
    CountingStream in(data, size);
    const bool single = size >= 2 && int16At(data, 0) == 1;
    const std::size_t handles = single ? declaredHandles(data, size, kFloatFixed, 34)
                                       : declaredHandles(data, size, kFixed, 66);
    const int rc = within(recordBudget(handles), "readLgc", [&] { return q.readLgc(in); });
    FUZZ_CHECK(in.transfers <= fieldsOf(handles), "readLgc made more transfers than fields");
    const std::size_t need = size < 2 ? 0
                             : single ? declaredLength(data, size, kFloatFixed, kFloatHandle, 34)
                                      : declaredLength(data, size, kFixed, kHandle, 66);
    if (need == 0) {
        FUZZ_CHECK(rc == -1, "readLgc accepted a cut fixed part");
        FUZZ_CHECK(sameEnvelope(before, EnvelopeState(q), true, true),
                   "a failed readLgc of the fixed part changed the envelope");
        return;
    }
    FUZZ_CHECK((rc == 0) == (size >= need), "readLgc's result does not follow the bytes present");
    if (rc != 0) {
        return;
    }
    FUZZ_CHECK(in.position() == need, "readLgc consumed more or less than its record");
    if (!single) {
        // The double form is a current record as well, and both readers rebuild it alike.
        RQuadrix r = makeWitness();
        RMemoryStream again(data, size);
        const int rc2 = within(recordBudget(handles), "read", [&] { return r.read(again); });
        FUZZ_CHECK(rc2 == 0, "read refused readLgc's double-form record");
        FUZZ_CHECK(sameEnvelope(EnvelopeState(q), EnvelopeState(r), true, true),
                   "read and readLgc rebuilt a double-form record differently");
    }
    checkRoundTrip(q);
    exercise(q);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkRead(data, size);
    checkReadLgc(data, size);
    return 0;
}
