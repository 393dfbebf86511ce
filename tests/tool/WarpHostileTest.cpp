// SPDX-License-Identifier: MIT
// quadrix-warp on files and command lines built to break it. Each case runs the program in a
// scratch directory of its own, bounded in time and address space, and must end either with
// a clear error (status 2, the file or option named, no output and no temporary file left)
// or with the right result. The big inputs are generated here.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "WarpError.h"
#include "WarpOptions.h"
#include "WarpToolSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

// AddressSanitizer reserves terabytes of address space for its shadow memory, so the
// address-space bound is left off, and its allocator's overhead makes peak memory no measure
// of the program's own.
#if defined(__SANITIZE_ADDRESS__)
#define WARP_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test sits in an inner #if because a preprocessor that lacks __has_feature could not parse
// the call, even behind a false condition on the same line.
#define WARP_TEST_ASAN 1
#endif
#endif
#ifndef WARP_TEST_ASAN
// Defined as 0 rather than left undefined, so that the constant below can use it in an ordinary
// expression.
#define WARP_TEST_ASAN 0
#endif

namespace {

using warp_test::exists;
using warp_test::readFile;
using warp_test::writeFile;

// Being a constant and not a macro, this lets both branches of each use compile in every build.
constexpr bool kSanitized = WARP_TEST_ASAN != 0;
constexpr std::size_t kMegabyte = std::size_t(1) << 20;
// The address space a run may take (not under AddressSanitizer).
constexpr rlim_t kAddressSpace = rlim_t(2) << 30;
// Instrumented code runs several times slower; every time bound stretches by this.
constexpr double kSlowdown = kSanitized ? 6.0 : 1.0;

// The tag is left open so that each case can add attributes such as viewBox before writing the
// closing bracket itself.
const char* const kSvgOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\"";

// What a bounded run of the program left.
struct RunOutcome {
    // The two fields exclude each other: a run that a signal ended has status -1, and one that
    // exited has signal 0.
    int status = -1;  // exit status, -1 when it did not exit normally
    int signal = 0;   // the signal that ended it
    // Set only when runBounded killed the program itself. The signal then reads SIGKILL, so a
    // caller should look at this field first.
    bool timedOut = false;
    double seconds = 0;
    // In kilobytes, as Linux reports it, so the bounds compared with it must be in kilobytes too.
    long peakKb = 0;  // peak resident memory
    std::string err;
};

// Runs the program with args (no shell), stdout and stderr into files in logs, under the
// address-space bound, killed after timeout seconds; its peak memory comes from wait4. The
// figure includes what this process had resident when it forked (a few MB: the inputs are
// written and freed before).
RunOutcome runBounded(const std::vector<std::string>& args, const std::string& logs,
                      double timeout) {
    // The logs go to a directory that must not be the one whose entries a test compares, or they
    // would show up as stray files during the run.
    const std::string errPath = logs + "/stderr.txt";
    const std::string outPath = logs + "/stdout.txt";
    std::vector<std::string> all{warp_test::toolPath()};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of all, which must therefore stay unchanged until execv.
    // The list is built before the fork, so the child need not allocate for it. execv expects the
    // closing null pointer.
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    // The child leaves through _exit on every failure. A plain exit would run this process's exit
    // handlers a second time and flush its copied output buffers twice.
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        // 126 here and 127 after a failed execv are statuses that no case accepts, so a run that
        // never started cannot pass for a refusal.
        if (out < 0 || err < 0 || in < 0) {
            _exit(126);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Set in the child, after the fork, so the limit binds the program under test and not the
        // test itself. Limits survive execv. An allocation beyond 2 GB then fails in the program
        // instead of exhausting the machine.
        if (!kSanitized) {
            const rlimit limit{kAddressSpace, kAddressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        // execv takes the path as it stands, with no search and no shell, so arguments may hold
        // spaces or quotes. It returns only when it fails.
        execv(argv[0], argv.data());
        _exit(127);
    }
    RunOutcome r;
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return r;
    }
    int raw = 0;
    rusage usage{};
    // Polling without blocking lets one loop watch both the child and the clock. The pause of 5 ms
    // keeps it from spinning and makes the measured time at most slightly too long.
    for (;;) {
        const pid_t done = wait4(pid, &raw, WNOHANG, &usage);
        if (done == pid) {
            break;
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeout) {
            r.timedOut = true;
            // After the kill a second, blocking wait is needed. It reaps the child, so that no
            // zombie stays, and fills raw and usage for the fields below.
            kill(pid, SIGKILL);
            wait4(pid, &raw, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = usage.ru_maxrss;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    r.err = readFile(errPath);
    // The message is already in r.err, so the logs can go and leave the scratch directory holding
    // just what the case made.
    std::remove(errPath.c_str());
    std::remove(outPath.c_str());
    return r;
}

// Lists names only, one level deep and without following links, so a file made inside a
// subdirectory does not show. A directory that cannot be opened gives an empty set.
std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                names.insert(e->d_name);
            }
        }
        ::closedir(d);
    }
    return names;
}

// lstat looks at the link itself, where stat would follow it. A missing path gives false, so this
// also tells whether a link was replaced or removed.
bool isLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Like isLink it does not follow links: a link that leads to a FIFO gives false, and the caller
// must name the FIFO itself.
bool isFifo(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

std::string lower(std::string s) {
    for (char& c : s) {
        // std::tolower is undefined for negative values, which plain char can hold for bytes above
        // 127, hence the cast by way of unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string gzip(const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
    z_stream z{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer in place of its own.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives room for the worst case, so one call with Z_FINISH is enough and must
    // return Z_STREAM_END. The string is then cut to the bytes really written.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// gzip data of head, then count bytes of filler, then tail, made without holding it whole.
std::string gzipRun(const std::string& head, char filler, std::size_t count,
                    const std::string& tail) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out;
    // Only this buffer of 64 KB, one block of filler and the compressed result are in memory.
    // Holding the whole text would raise this process's resident size, which the peak measured for
    // the forked program includes.
    std::vector<unsigned char> buf(1 << 16);
    const std::string block(kMegabyte, filler);
    // deflate may have more output than the buffer takes. A completely filled buffer means that
    // there may be more, so the loop runs until some room is left over, and by then the input is
    // used up as well.
    auto feed = [&](const std::string& bytes, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z.avail_in = static_cast<uInt>(bytes.size());
        do {
            z.next_out = buf.data();
            z.avail_out = static_cast<uInt>(buf.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(buf.data()), buf.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    for (std::size_t done = 0; done < count; done += block.size()) {
        // The last block is cut to what remains, so that count need not be a multiple of a
        // megabyte.
        feed(block.substr(0, std::min(block.size(), count - done)), Z_NO_FLUSH);
    }
    // Z_FINISH flushes what zlib still holds and writes the trailer. Without it the data would be
    // a truncated stream.
    feed(tail, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// Reads a single gzip member: the loop ends at the first Z_STREAM_END, and whatever follows it is
// not read. Damaged or cut data ends the loop with another code, which the check after it reports.
std::string gunzip(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[65536];
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    EXPECT_EQ(rc, Z_STREAM_END);
    return out;
}

// An envelope record over the square (0, 0)-(100, 100): corners, the two side codes, the
// source rectangle, then each curved side's middle handles spread along it and bowed out,
// in the current layout (doubles after a leading word of 1) or the older single-precision
// one (floats after a precision word of 1). handles false stops after the fixed part.
std::string record(int code3, int code2, bool single = false, bool handles = true) {
    std::string b;
    // Sixteen bits, low byte first. A negative code comes out in two's complement, so -1 is
    // written as FF FF.
    auto word = [&](int v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>((v >> 8) & 0xFF);
    };
    // The value's bits are copied into an integer and taken apart by shifts, so the bytes are in
    // little-endian order whatever the machine's own order is.
    auto real = [&](double v) {
        unsigned char bytes[8];
        if (single) {
            const float f = static_cast<float>(v);
            std::uint32_t u = 0;
            std::memcpy(&u, &f, 4);
            for (int i = 0; i < 4; ++i) {
                bytes[i] = static_cast<unsigned char>(u >> (8 * i));
            }
        } else {
            std::uint64_t u = 0;
            std::memcpy(&u, &v, 8);
            for (int i = 0; i < 8; ++i) {
                bytes[i] = static_cast<unsigned char>(u >> (8 * i));
            }
        }
        b.append(reinterpret_cast<const char*>(bytes), single ? 4 : 8);
    };
    // The fixed part takes 2 + 8 * 8 + 2 * 2 + 4 * 8 = 102 bytes with doubles and 2 + 8 * 4 + 2 *
    // 2 + 4 * 4 = 54 with floats. Each handle adds two more reals.
    word(1);
    // Corners 2, 3, 0, 1: the source origin goes to corner 2, side 3 runs from 2 to 3.
    for (const double xy : {0.0, 0.0, 100.0, 0.0, 0.0, 100.0, 100.0, 100.0}) {
        real(xy);
    }
    word(code3);
    word(code2);
    // The source rectangle has the same extent as the corners, so with both codes 0 the record
    // describes a square with straight sides.
    for (const double v : {100.0, 100.0, 0.0, 0.0}) {
        real(v);
    }
    if (handles) {
        for (const auto& side : {std::make_pair(code3, -10.0), std::make_pair(code2, 110.0)}) {
            // Codes 1 and -1 both stand for one handle here, a larger code for that many, and 0 or
            // any other negative code for none.
            const int n = side.first == 1 || side.first == -1 ? 1 : std::max(side.first, 0);
            for (int i = 0; i < n; ++i) {
                // The handles divide the side evenly. With code 3 they lie at x = 25, 50 and 75;
                // with code 1 at 50. The first side bows to y = -10 and the other to y = 110, each
                // 10 outside the square.
                real(100.0 * (i + 1) / (n + 1));
                real(side.second);
            }
        }
    }
    return b;
}

// Width and height of a PNG file, from its header chunk.
bool pngSize(const std::string& png, unsigned& w, unsigned& h) {
    // A PNG opens with an 8-byte signature, then the header chunk's length and type, 4 bytes each,
    // so the width is at byte 16 and the height at 20. At least 24 bytes are needed. On failure w
    // and h are left as they were.
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) {
        return false;
    }
    // PNG stores numbers high byte first. Each char goes through unsigned char, or a byte above
    // 127 would be sign-extended and spoil the bits above it.
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    w = be32(16);
    h = be32(20);
    return true;
}

// The d attribute of the element with id in the SVG file at path ("" when there is none).
std::string pathDataOf(const std::string& svg, const char* id) {
    // svg is the document's text, not a file name. Text that does not parse, an unknown id and an
    // element without a d all give the empty string, so a test that compares two results should
    // make sure that one of them is known to be filled.
    pugi::xml_document doc;
    if (!doc.load_string(svg.c_str())) {
        return "";
    }
    // The id is pasted between single quotes in the XPath, so it must not contain one itself.
    const pugi::xml_node n = doc.select_node(("//*[@id='" + std::string(id) + "']").c_str()).node();
    return n.attribute("d").value();
}

// The context a case is built in and checked against.
struct Scene {
    // The listing of this directory is compared before and after the run, so helpers put their own
    // files beside it and not in it.
    std::string work;  // where the case's files are, and nothing else
    // Handed to the program as they stand, without a shell, so paths need no quoting.
    std::vector<std::string> args;
    // Checked only when the run ends with status 2. A case that may go either way can fill both
    // this and outputs.
    std::vector<std::string> mentions;  // what stderr names when the run is refused
    // A name that was there before the run makes no difference to the comparison, and output that
    // lands in a subdirectory through a link does not belong here.
    std::set<std::string> outputs;      // names a successful run adds to work
    // Left at 0 it switches the memory bound off, even for a case whose factor is set.
    std::size_t inputBytes = 0;         // for the memory bound
    // Checks after the run, whatever its outcome (inputs left alone, links kept).
    std::function<void(const Scene&, const RunOutcome&)> after;
    std::string file(const std::string& name) const { return work + "/" + name; }
};

// The outcome decides which exit status is accepted. What must be true of the files and the
// message then follows from the status itself, so an Either run is held to the full rules of
// whichever way it ended.
enum class Outcome {
    Refused,   // status 2 and nothing written
    Succeeds,  // status 0 and the outputs written
    Either,    // one or the other (a cap with an error, or the full result)
};

struct HostileCase {
    const char* name;
    Outcome outcome;
    double seconds;       // time bound (stretched under the sanitizers)
    // With a factor of 30 and an input of 1 MB the program may peak at 30 + 64 = 94 MB. The fixed
    // part covers what any run needs, so small inputs are not judged by their size alone.
    double memoryFactor;  // peak memory bound: factor times the input, plus 64 MB; 0: none
    // Makes the files and fills the Scene. It runs inside the test, so a big input exists only
    // while its own case needs it.
    std::function<void(Scene&)> build;
};

// Made anew on each call with the same bytes, so a case can write it as its input and later
// compare the file with it to see that nothing touched it.
std::string plainSvg() {
    return std::string(kSvgOpen) + " viewBox=\"0 0 100 100\"><rect id=\"ok\" x=\"10\" y=\"20\" " +
           "width=\"30\" height=\"40\" fill=\"#48c\"/></svg>\n";
}

// The bent d of the plain rectangle alone: what a normal shape must come out as.
std::string referenceRect(const std::string& work) {
    // The directory lies beside work, where it cannot disturb the listing. The paths are quoted
    // because here the arguments go to the program as one command line.
    const std::string dir = work + "/../reference";
    std::system(("mkdir -p '" + dir + "'").c_str());
    writeFile(dir + "/plain.svg", plainSvg());
    EXPECT_EQ(warp_test::runTool("'" + dir + "/plain.svg' -o '" + dir + "/plain.out.svg'").status,
              0);
    // An exact string comparison with this result is a strict test: were the fit widened by a
    // neighbouring shape, the arch would have another size and the numbers would differ.
    return pathDataOf(readFile(dir + "/plain.out.svg"), "ok");
}

// Writes a plain input and sets the common arguments: in.svg -o out.svg.
void plainInput(Scene& s) {
    // Cases add options to the end of args or replace args[2], the output path, so the order of
    // these three entries matters.
    writeFile(s.file("in.svg"), plainSvg());
    s.args = {s.file("in.svg"), "-o", s.file("out.svg")};
    s.outputs = {"out.svg"};
}

// Two of the program's paths naming one file: refused, naming both options, the input and
// any existing file untouched.
HostileCase collision(const char* name, std::function<void(Scene&)> build) {
    // build is captured by value, since the parameter is gone by the time that the test calls the
    // lambda.
    return {name, Outcome::Refused, 10, 0, [build](Scene& s) {
                plainInput(s);
                s.mentions.push_back("name the same file");
                s.after = [](const Scene& sc, const RunOutcome&) {
                    EXPECT_EQ(readFile(sc.file("in.svg")), plainSvg());
                };
                // Called last, so that a case can append to the arguments and mentions or replace
                // the check in after.
                build(s);
            }};
}

// Putting the list together makes no files and no big strings; that is left to each build. The
// name of a case becomes part of its test's name, so it must be unique and hold only letters and
// digits.
std::vector<HostileCase> cases() {
    std::vector<HostileCase> c;

    // Entities. One 1 MB entity referenced 2,000 times would make 2 GB.
    c.push_back({"EntityOf1MBUsed2000Times", Outcome::Refused, 10, 30, [](Scene& s) {
                     // The declaration is about 1 MB and the 2,000 references add just 10,000
                     // bytes, so the input stays small while its expansion would be 2 GB. With a
                     // factor of 30 the peak may reach about 94 MB, which forces the program to
                     // refuse before it has expanded much.
                     const std::string svg =
                         "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY big \"" +
                         std::string(kMegabyte, 'x') + "\">]>\n" + kSvgOpen + "><desc>";
                     std::string refs;
                     for (int i = 0; i < 2000; ++i) {
                         refs += "&big;";
                     }
                     writeFile(s.file("in.svg"),
                               svg + refs + "</desc><rect width=\"10\" height=\"5\"/></svg>\n");
                     s.inputBytes = svg.size() + refs.size();
                     s.args = {s.file("in.svg"), "-o", s.file("out.svg")};
                     s.mentions = {s.file("in.svg"), "entities"};
                 }});
    // 80,000 entities, each used once in text and once in an attribute: 160,000 uses, linear.
    c.push_back(
        {"EightyThousandEntitiesUsedEightyThousandTimes", Outcome::Succeeds, 10, 30, [](Scene& s) {
             // The text uses the entities in reverse order of declaration and the attribute in
             // forward order, so a lookup that scans the declarations from either end would show
             // up as quadratic time.
             const int n = 80000;
             std::string decl, text, attr;
             for (int i = 0; i < n; ++i) {
                 // Each value ends in a semicolon, which keeps neighbours such as v1 and v10 apart
                 // and lets the check count the expanded values.
                 decl += "<!ENTITY e" + std::to_string(i) + " \"v" + std::to_string(i) + ";\">";
                 text += "&e" + std::to_string(n - 1 - i) + ";";
                 attr += "&e" + std::to_string(i) + ";";
             }
             const std::string svg = "<!DOCTYPE svg [" + decl + "]>\n" + kSvgOpen +
                                     "><desc id=\"d\" class=\"" + attr + "\">" + text +
                                     "</desc><rect width=\"10\" height=\"5\"/></svg>\n";
             writeFile(s.file("in.svg"), svg);
             s.inputBytes = svg.size();
             s.args = {s.file("in.svg"), "-o", s.file("out.svg")};
             s.outputs = {"out.svg"};
             // n is captured by value because build has returned long before this check runs.
             s.after = [n](const Scene& sc, const RunOutcome& r) {
                 if (r.status != 0) {
                     return;
                 }
                 pugi::xml_document doc;
                 ASSERT_TRUE(doc.load_file(sc.file("out.svg").c_str()));
                 const pugi::xml_node d = doc.select_node("//*[@id='d']").node();
                 const std::string text = d.text().get();
                 const std::string attr = d.attribute("class").value();
                 EXPECT_EQ(text.compare(0, 16, "v79999;v79998;v7"), 0) << text.substr(0, 40);
                 EXPECT_EQ(attr.compare(0, 12, "v0;v1;v2;v3;"), 0) << attr.substr(0, 40);
                 EXPECT_EQ(text.find('&'), std::string::npos);
                 // One semicolon for each entity shows that none was lost or used twice over the
                 // whole length, where the prefix tests see only the beginning.
                 EXPECT_EQ(std::count(attr.begin(), attr.end(), ';'), n);
             };
         }});
    // Entities built from entities: each level's references stay as written, so nothing
    // grows past one level.
    c.push_back({"NestedEntitiesDoNotMultiply", Outcome::Succeeds, 10, 30, [](Scene& s) {
                     std::string decl = "<!ENTITY l0 \"ha\">";
                     // Each of the 11 levels above l0 holds ten references to the one below. Full
                     // expansion of l11 would give 10^11 copies of two letters, some 200 GB for
                     // each use.
                     for (int level = 1; level < 12; ++level) {
                         decl += "<!ENTITY l" + std::to_string(level) + " \"";
                         for (int k = 0; k < 10; ++k) {
                             decl += "&l" + std::to_string(level - 1) + ";";
                         }
                         decl += "\">";
                     }
                     const std::string svg = "<!DOCTYPE svg [" + decl + "]>\n" + kSvgOpen +
                                             "><desc>&l11;&l11;&amp;l0;</desc><rect width=\"10\" "
                                             "height=\"5\"/></svg>\n";
                     writeFile(s.file("in.svg"), svg);
                     s.inputBytes = svg.size();
                     s.args = {s.file("in.svg"), "-o", s.file("out.svg")};
                     s.outputs = {"out.svg"};
                     s.after = [](const Scene& sc, const RunOutcome& r) {
                         if (r.status == 0) {
                             pugi::xml_document doc;
                             ASSERT_TRUE(doc.load_file(sc.file("out.svg").c_str()));
                             // Twice l11's value, then &amp;l0; as the text "&l0;".
                             std::string expected;
                             // The text uses l11 twice and its value holds ten references to l10,
                             // which makes 20. They stay as literal text because a value's own
                             // references are not expanded again.
                             for (int k = 0; k < 20; ++k) {
                                 expected += "&l10;";
                             }
                             EXPECT_EQ(std::string(doc.select_node("//desc").node().text().get()),
                                       expected + "&l0;");
                         }
                     };
                 }});

    // Nesting 18,600 groups deep: a recursive walk overflows the stack.
    c.push_back({"EighteenThousandSixHundredNestedGroups", Outcome::Either, 20, 30, [](Scene& s) {
                     // Either result is accepted: a clear refusal that names the input, or a
                     // complete output. What must not happen is a crash, which the check on the
                     // ending signal would catch.
                     const int depth = 18600;
                     std::string svg = std::string(kSvgOpen) + ">";
                     for (int i = 0; i < depth; ++i) {
                         svg += "<g>";
                     }
                     // The only shape sits at the very bottom, so finding it turned into a path
                     // proves that the walk went through all the levels.
                     svg += "<rect id=\"deep\" width=\"10\" height=\"5\"/>";
                     for (int i = 0; i < depth; ++i) {
                         svg += "</g>";
                     }
                     svg += "</svg>\n";
                     writeFile(s.file("in.svg"), svg);
                     // The groups take about 130 KB, so the factor of 30 adds less than 4 MB to
                     // the fixed 64. Keeping much data for each level would break the bound.
                     s.inputBytes = svg.size();
                     s.args = {s.file("in.svg"), "-o", s.file("out.svg")};
                     s.outputs = {"out.svg"};
                     s.mentions = {s.file("in.svg")};
                     s.after = [](const Scene& sc, const RunOutcome& r) {
                         if (r.status == 0) {
                             const std::string out = readFile(sc.file("out.svg"));
                             pugi::xml_document doc;
                             ASSERT_TRUE(doc.load_string(out.c_str()));
                             const pugi::xml_node deep = doc.select_node("//*[@id='deep']").node();
                             EXPECT_STREQ(deep.name(), "path");
                             EXPECT_EQ(std::string(deep.attribute("d").value()).compare(0, 2, "M "),
                                       0);
                         }
                     };
                 }});

    // Numbers near the largest double beside a normal shape: nothing non-finite is written,
    // and the normal shape comes out as it does alone. The preview's image size stays in
    // range.
    c.push_back(
        {"HugeRadiiAndTranslationsBesideANormalShape", Outcome::Succeeds, 20, 30, [](Scene& s) {
             // The shapes overflow in different ways. Some have finite numbers that leave the
             // range once combined: scale(1e308) on a width of 10 gives 1e309, and the two
             // translations add up to 2e308, above the largest double of about 1.8e308. The line
             // from -1e308 to 1e308 has finite ends but an extent that is not.
             const std::string svg =
                 std::string(kSvgOpen) +
                 " viewBox=\"0 0 100 100\">\n"
                 "<path d=\"M 10 10 A 1e308 1e308 0 0 1 50 10\"/>\n"
                 "<path d=\"M 10 10 A 1e308 1e308 0 1 1 50 10\"/>\n"
                 "<rect width=\"10\" height=\"5\" transform=\"translate(1e308 1e308)\"/>\n"
                 "<rect width=\"10\" height=\"5\" transform=\"scale(1e308)\"/>\n"
                 "<path d=\"M -1e308 -1e308 L 1e308 1e308\"/>\n"
                 "<g transform=\"translate(1e308 0) translate(1e308 0)\"><rect "
                 "width=\"1\" height=\"1\"/></g>\n"
                 "<rect id=\"ok\" x=\"10\" y=\"20\" width=\"30\" height=\"40\" "
                 "fill=\"#48c\"/></svg>\n";
             writeFile(s.file("in.svg"), svg);
             s.inputBytes = svg.size();
             s.args = {s.file("in.svg"), "-o", s.file("out.svg"), "--preview", s.file("out.png")};
             s.outputs = {"out.svg", "out.png"};
             s.after = [](const Scene& sc, const RunOutcome& r) {
                 if (r.status != 0) {
                     return;
                 }
                 const std::string out = readFile(sc.file("out.svg"));
                 // The text is lowered first, so that any spelling such as NaN or INF is found.
                 EXPECT_EQ(lower(out).find("nan"), std::string::npos) << out;
                 EXPECT_EQ(lower(out).find("inf"), std::string::npos) << out;
                 // Equality with the run of the rectangle alone shows that the huge shapes neither
                 // widened the fit nor changed the numbers of the normal one.
                 EXPECT_EQ(pathDataOf(out, "ok"), referenceRect(sc.work));
                 unsigned w = 0, h = 0;
                 ASSERT_TRUE(pngSize(readFile(sc.file("out.png")), w, h));
                 // The preview's size must stay small and at least one pixel each way. A division
                 // by an infinite extent would otherwise give 0 or a meaningless number here.
                 EXPECT_TRUE(w >= 1 && w <= 1002 && h >= 1 && h <= 1002) << w << "x" << h;
             };
         }});
    // The widest finite artwork: the preview's size is computed without overflow.
    c.push_back(
        {"PreviewOfAnArtworkAsWideAsTheDoublesGo", Outcome::Either, 20, 30, [](Scene& s) {
             // Each edge is finite, but the artwork runs from -1e308 to 1.7e308, and the
             // difference of 2.7e308 overflows. Taking right minus left directly would give
             // infinity.
             const std::string svg = std::string(kSvgOpen) +
                                     "><rect width=\"1.7e308\" height=\"1e308\"/>"
                                     "<rect x=\"-1e308\" width=\"1\" height=\"1\"/></svg>\n";
             writeFile(s.file("in.svg"), svg);
             s.inputBytes = svg.size();
             s.args = {s.file("in.svg"), "-o", s.file("out.svg"), "--preview", s.file("out.png")};
             s.outputs = {"out.svg", "out.png"};
             s.mentions = {s.file("in.svg")};
             s.after = [](const Scene& sc, const RunOutcome& r) {
                 // The run may refuse the artwork. If it accepts it, the output must be free of
                 // nan and the image size within the same limits as in the case above.
                 if (r.status == 0) {
                     EXPECT_EQ(lower(readFile(sc.file("out.svg"))).find("nan"), std::string::npos);
                     unsigned w = 0, h = 0;
                     ASSERT_TRUE(pngSize(readFile(sc.file("out.png")), w, h));
                     EXPECT_TRUE(w >= 1 && w <= 1002 && h >= 1 && h <= 1002);
                 }
             };
         }});

    // A view a few denormals wide: the widened view and its size stay finite (and the
    // count of decimals for them is taken in range).
    c.push_back({"ViewOfDenormalSize", Outcome::Either, 10, 30, [](Scene& s) {
                     // 1e-320 lies below the smallest normal double, about 2.2e-308. Dividing the
                     // size of 100 by it gives 1e322, which overflows, so a scale computed that
                     // way would be infinite.
                     const std::string svg = std::string(kSvgOpen) +
                                             " viewBox=\"0 0 1e-320 1e-320\" width=\"100\" "
                                             "height=\"100\"><rect width=\"1e-320\" "
                                             "height=\"1e-320\"/></svg>\n";
                     writeFile(s.file("in.svg"), svg);
                     s.inputBytes = svg.size();
                     s.args = {s.file("in.svg"), "-o", s.file("out.svg")};
                     s.outputs = {"out.svg"};
                     s.mentions = {s.file("in.svg")};
                     s.after = [](const Scene& sc, const RunOutcome& r) {
                         if (r.status == 0) {
                             const std::string out = lower(readFile(sc.file("out.svg")));
                             EXPECT_EQ(out.find("nan"), std::string::npos) << out;
                             EXPECT_EQ(out.find("inf"), std::string::npos) << out;
                         }
                     };
                 }});

    // Paths that name one file twice.
    c.push_back(collision("PreviewNamesTheOutput", [](Scene& s) {
        // The output does not exist yet, so the clash can be seen only from the two paths. Both
        // options must be named for the user to know which to change.
        s.args.insert(s.args.end(), {"--preview", s.file("out.svg")});
        s.mentions.insert(s.mentions.end(), {"-o", "--preview"});
    }));
    // Saving the record would write over the artwork that is being read, so the input's unchanged
    // bytes matter most here.
    c.push_back(collision("SavedEnvelopeNamesTheInput", [](Scene& s) {
        s.args.insert(s.args.end(), {"--save-envelope", s.file("in.svg")});
        s.mentions.insert(s.mentions.end(), {"INPUT", "--save-envelope"});
    }));
    c.push_back(collision("PreviewReachesTheInputThroughASymlink", [](Scene& s) {
        // A relative target counts from the directory of the link, so look.png leads to the input
        // in work. Comparing the spelled paths would not reveal it.
        ASSERT_EQ(::symlink("in.svg", s.file("look.png").c_str()), 0);
        s.args.insert(s.args.end(), {"--preview", s.file("look.png")});
        s.mentions.insert(s.mentions.end(), {"INPUT", "--preview"});
    }));
    c.push_back(collision("OutputIsAHardLinkToTheInput", [](Scene& s) {
        // Both names belong to one file with one inode, and neither is a link that could be
        // resolved. Only the file's identity tells that they are the same.
        ASSERT_EQ(::link(s.file("in.svg").c_str(), s.file("same.svg").c_str()), 0);
        s.args[2] = s.file("same.svg");
        s.mentions.insert(s.mentions.end(), {"INPUT", "-o"});
    }));
    c.push_back(collision("OutputSpelledAnotherWay", [](Scene& s) {
        // Neither path exists yet, so there is no inode to compare. The spelling has to be brought
        // to a common form before "/./out.svg" is seen to equal "/out.svg".
        s.args.insert(s.args.end(), {"--save-envelope", s.work + "/./out.svg"});
        s.mentions.insert(s.mentions.end(), {"-o", "--save-envelope"});
    }));
    c.push_back(collision("TwoNewFilesThroughADanglingLink", [](Scene& s) {
        // The link leads to out.svg, which is not there until the run writes it. Following the
        // link must therefore work even when its target is missing.
        ASSERT_EQ(::symlink("out.svg", s.file("record.qdx").c_str()), 0);
        s.args.insert(s.args.end(), {"--save-envelope", s.file("record.qdx")});
        s.mentions.insert(s.mentions.end(), {"-o", "--save-envelope"});
    }));
    c.push_back(collision("EnvelopeReadAndSavedToOneRecord", [](Scene& s) {
        // A record with straight sides is valid on its own, so the refusal can come only from the
        // clash of the two paths.
        writeFile(s.file("env.qdx"), record(0, 0));
        s.args.insert(s.args.end(),
                      {"--envelope", s.file("env.qdx"), "--save-envelope", s.file("env.qdx")});
        s.mentions.insert(s.mentions.end(), {"--envelope", "--save-envelope"});
        // This replaces the check that collision set, so it looks at the input again as well as at
        // the record.
        s.after = [](const Scene& sc, const RunOutcome&) {
            EXPECT_EQ(readFile(sc.file("in.svg")), plainSvg());
            EXPECT_EQ(readFile(sc.file("env.qdx")), record(0, 0));
        };
    }));

    // Targets that are not regular files.
    c.push_back({"OutputIsAFifo", Outcome::Refused, 10, 0, [](Scene& s) {
                     plainInput(s);
                     // Opening a FIFO for writing blocks until a reader appears, and here none
                     // does. A program that simply opened its output would hang and run into the
                     // time limit.
                     ASSERT_EQ(::mkfifo(s.file("out.svg").c_str(), 0644), 0);
                     s.mentions = {s.file("out.svg"), "FIFO"};
                     s.after = [](const Scene& sc, const RunOutcome&) {
                         // Writing through a temporary file and renaming it would put a regular
                         // file in the FIFO's place; this shows that it is still there.
                         EXPECT_TRUE(isFifo(sc.file("out.svg")));
                     };
                 }});
    c.push_back({"PreviewIsASymlinkToAFifo", Outcome::Refused, 10, 0, [](Scene& s) {
                     plainInput(s);
                     // The FIFO is reached through a link, so the kind of the target counts and
                     // not that of the named path. The message must still use the path that the
                     // user gave.
                     ASSERT_EQ(::mkfifo(s.file("pipe").c_str(), 0644), 0);
                     ASSERT_EQ(::symlink("pipe", s.file("look.png").c_str()), 0);
                     s.args.insert(s.args.end(), {"--preview", s.file("look.png")});
                     s.mentions = {s.file("look.png"), "FIFO"};
                     s.after = [](const Scene& sc, const RunOutcome&) {
                         EXPECT_TRUE(isFifo(sc.file("pipe")));
                         EXPECT_TRUE(isLink(sc.file("look.png")));
                     };
                 }});
    c.push_back({"OutputIsADirectory", Outcome::Refused, 10, 0, [](Scene& s) {
                     plainInput(s);
                     // The directory is part of the listing taken before the run, so it must also
                     // be there afterwards.
                     ASSERT_EQ(::mkdir(s.file("out.svg").c_str(), 0755), 0);
                     s.mentions = {s.file("out.svg"), "directory"};
                 }});
    // plainInput is not used here, since the input's name has to belong to the directory.
    c.push_back({"InputIsADirectory", Outcome::Refused, 10, 0, [](Scene& s) {
                     ASSERT_EQ(::mkdir(s.file("in.svg").c_str(), 0755), 0);
                     s.args = {s.file("in.svg"), "-o", s.file("out.svg")};
                     s.mentions = {s.file("in.svg"), "directory"};
                 }});
    // A symlink as the output: the link stays and the file it leads to gets the output.
    c.push_back({"OutputIsASymlink", Outcome::Succeeds, 10, 0, [](Scene& s) {
                     plainInput(s);
                     ASSERT_EQ(::mkdir(s.file("sub").c_str(), 0755), 0);
                     // The old content and the unusual mode make it possible to see that the file
                     // was really rewritten and that its permissions were kept.
                     writeFile(s.file("sub/real.svg"), "before");
                     ::chmod(s.file("sub/real.svg").c_str(), 0640);
                     ASSERT_EQ(::symlink("sub/real.svg", s.file("out.svg").c_str()), 0);
                     // The link and the subdirectory are there before the run, so nothing new may
                     // appear in work itself.
                     s.outputs = {};
                     s.after = [](const Scene& sc, const RunOutcome& r) {
                         EXPECT_TRUE(isLink(sc.file("out.svg")));
                         if (r.status == 0) {
                             EXPECT_NE(pathDataOf(readFile(sc.file("sub/real.svg")), "ok"), "");
                             // work's listing does not reach into sub, so this looks there for a
                             // temporary file left beside the real target.
                             EXPECT_EQ(entries(sc.file("sub")), std::set<std::string>{"real.svg"});
                             struct stat st;
                             ASSERT_EQ(::stat(sc.file("sub/real.svg").c_str(), &st), 0);
                             // 0640 must survive. A new file made with default permissions and
                             // renamed into place would usually have others.
                             EXPECT_EQ(st.st_mode & 0777, 0640u);
                         }
                     };
                 }});
    // Links in a chain, relative to each link's own directory, ending nowhere yet.
    c.push_back({"OutputIsAChainOfLinksToANewFile", Outcome::Succeeds, 10, 0, [](Scene& s) {
                     plainInput(s);
                     ASSERT_EQ(::mkdir(s.file("sub").c_str(), 0755), 0);
                     // out.svg leads to sub/next.svg, and that link's target "new.svg" counts from
                     // sub. The output must therefore land in sub/new.svg; resolving it from work
                     // would create new.svg there, which the comparison of listings would report.
                     ASSERT_EQ(::symlink("sub/next.svg", s.file("out.svg").c_str()), 0);
                     ASSERT_EQ(::symlink("new.svg", s.file("sub/next.svg").c_str()), 0);
                     s.outputs = {};
                     s.after = [](const Scene& sc, const RunOutcome& r) {
                         EXPECT_TRUE(isLink(sc.file("out.svg")));
                         EXPECT_TRUE(isLink(sc.file("sub/next.svg")));
                         if (r.status == 0) {
                             EXPECT_NE(pathDataOf(readFile(sc.file("sub/new.svg")), "ok"), "");
                         }
                     };
                 }});
    c.push_back({"OutputIsALoopOfLinks", Outcome::Refused, 10, 0, [](Scene& s) {
                     plainInput(s);
                     // Each link leads to the other, so following them never ends on its own. The
                     // program has to stop and say so within the time bound.
                     ASSERT_EQ(::symlink("loop.svg", s.file("out.svg").c_str()), 0);
                     ASSERT_EQ(::symlink("out.svg", s.file("loop.svg").c_str()), 0);
                     s.mentions = {s.file("out.svg"), "symbolic links"};
                 }});

    // Envelope records.
    c.push_back({"EnvelopeWithSideCodes32767", Outcome::Refused, 5, 10, [](Scene& s) {
                     plainInput(s);
                     // 32767 is the largest value that a signed 16-bit word holds. Two such sides
                     // would need 65,534 handles of 16 bytes, about 1 MB, while the file has just
                     // 2,048 bytes after padding. The message must name the code and the option
                     // that limits it.
                     std::string r = record(32767, 32767, false, false);
                     r.resize(2048, '\0');
                     writeFile(s.file("env.qdx"), r);
                     s.args.insert(s.args.end(), {"--envelope", s.file("env.qdx")});
                     s.mentions = {s.file("env.qdx"), "32767", "--max-handles"};
                 }});
    c.push_back(
        {"EnvelopeAboveALoweredMaxHandles", Outcome::Refused, 5, 10, [](Scene& s) {
             plainInput(s);
             // One side has 20 handles, one more than the limit of 19, while the other has a
             // single handle. This tests the edge of the limit and that each side is held to it.
             writeFile(s.file("env.qdx"), record(1, 20));
             s.args.insert(s.args.end(), {"--envelope", s.file("env.qdx"), "--max-handles", "19"});
             s.mentions = {s.file("env.qdx"), "20", "--max-handles"};
         }});
    c.push_back(
        {"EnvelopeWith256HandlesAtTheDefaultLimit", Outcome::Succeeds, 20, 30, [](Scene& s) {
             plainInput(s);
             // The record is complete with 102 + 512 * 16 = 8,294 bytes. 256 handles on each side
             // are accepted without --max-handles, so a default below that would fail this case.
             writeFile(s.file("env.qdx"), record(256, 256));
             s.args.insert(s.args.end(), {"--envelope", s.file("env.qdx")});
         }});
    c.push_back(
        {"OlderSinglePrecisionRecordWithSideCodes32767", Outcome::Refused, 5, 10, [](Scene& s) {
             plainInput(s);
             // The same extreme codes in the layout with floats, padded with zeros past its fixed
             // part of 54 bytes. Here just the file's name is required in the message.
             std::string r = record(32767, 32767, true, false);
             r.resize(2048, '\0');
             writeFile(s.file("env.qdx"), r);
             s.args.insert(s.args.end(), {"--envelope", s.file("env.qdx")});
             s.mentions = {s.file("env.qdx")};
         }});
    // The older layout's floats hold these values exactly: the same bend as the current one.
    c.push_back({"OlderSinglePrecisionRecordBendsLikeTheCurrentOne", Outcome::Succeeds, 10, 30,
                 [](Scene& s) {
                     plainInput(s);
                     // The handles fall on 25, 50, 75, -10, 50 and 110. All of these, like the
                     // corners, are whole numbers that a float holds exactly.
                     writeFile(s.file("old.qdx"), record(3, 1, true));
                     s.args.insert(s.args.end(), {"--envelope", s.file("old.qdx")});
                     s.after = [](const Scene& sc, const RunOutcome& r) {
                         if (r.status != 0) {
                             return;
                         }
                         // The second run writes beside work and reads the same input, so the
                         // layout of the record is the only difference between the two.
                         const std::string dir = sc.work + "/../current";
                         std::system(("mkdir -p '" + dir + "'").c_str());
                         writeFile(dir + "/new.qdx", record(3, 1));
                         ASSERT_EQ(warp_test::runTool("'" + sc.file("in.svg") + "' -o '" + dir +
                                                      "/out.svg' --envelope '" + dir + "/new.qdx'")
                                       .status,
                                   0);
                         // The files are compared byte for byte, which is fair only because no
                         // value was rounded on its way through single precision.
                         EXPECT_EQ(readFile(sc.file("out.svg")), readFile(dir + "/out.svg"));
                     };
                 }});

    // A 20 MB path of short waves: memory in proportion to the input (its bent data is about
    // three times as long, in absolute numbers).
    c.push_back({"PathDataOf20MB", Outcome::Succeeds, 100, 16, [](Scene& s) {
                     // The sanitized build gets a tenth of the size, since it runs several times
                     // slower and the whole test has a fixed time limit.
                     const std::size_t bytes = (kSanitized ? 2 : 20) * kMegabyte;
                     std::string d = "M 0 0";
                     // One round of the loop adds 38 characters, so the string ends at most 37
                     // past bytes. The reserve of 64 covers that, and the string is never moved
                     // while it grows.
                     d.reserve(bytes + 64);
                     while (d.size() < bytes) {
                         // Both curves are relative and each moves 5 to the right, so the wave
                         // goes on for millions of units while its text stays short. In absolute
                         // numbers the same points need many more digits.
                         d += " c 1.5 2 3.5 2 5 0 c 1.5 -2 3.5 -2 5 0";
                     }
                     const std::string svg =
                         std::string(kSvgOpen) + "><path id=\"p\" d=\"" + d + "\"/></svg>\n";
                     writeFile(s.file("in.svg"), svg);
                     // At a factor of 16 the limit for 20 MB is 16 * 20 + 64 = 384 MB. A tree of
                     // objects for each curve point or several full copies of the output would
                     // exceed it.
                     s.inputBytes = svg.size();
                     s.args = {s.file("in.svg"), "-o", s.file("out.svg")};
                     s.outputs = {"out.svg"};
                     s.after = [](const Scene& sc, const RunOutcome& r) {
                         if (r.status == 0) {
                             // Only the first 255 bytes are read, since the output is large and
                             // the path's beginning is enough. The zeroed array leaves the last
                             // byte as the terminator that strstr needs.
                             std::FILE* f = std::fopen(sc.file("out.svg").c_str(), "rb");
                             ASSERT_NE(f, nullptr);
                             char head[256] = {};
                             std::fread(head, 1, sizeof head - 1, f);
                             std::fclose(f);
                             EXPECT_NE(std::strstr(head, "d=\"M "), nullptr) << head;
                         }
                     };
                 }});

    // Compressed files.
    c.push_back(
        {"CompressedRoundTrip", Outcome::Succeeds, 10, 30, [](Scene& s) {
             const std::string logo = readFile(warp_test::artworkDir() + "/logo.svg");
             // An ASSERT inside a build ends only the lambda. The test looks for a fatal failure
             // afterwards and stops there.
             ASSERT_FALSE(logo.empty());
             writeFile(s.file("logo.svg"), logo);
             // Two members in a row, as gzip writes for concatenated files.
             writeFile(s.file("logo.svgz"), gzip(logo.substr(0, 100)) + gzip(logo.substr(100)));
             // The size of the uncompressed text, not of the file, because memory use follows what
             // the program holds after inflating.
             s.inputBytes = logo.size();
             s.args = {s.file("logo.svgz"), "-o", s.file("out.svgz")};
             s.outputs = {"out.svgz"};
             // The uncompressed drawing is run through the program as well, and its output is the
             // reference for both checks below.
             s.after = [](const Scene& sc, const RunOutcome& r) {
                 if (r.status != 0) {
                     return;
                 }
                 const std::string dir = sc.work + "/../plain";
                 std::system(("mkdir -p '" + dir + "'").c_str());
                 ASSERT_EQ(
                     warp_test::runTool("'" + sc.file("logo.svg") + "' -o '" + dir + "/out.svg'")
                         .status,
                     0);
                 const std::string packed = readFile(sc.file("out.svgz"));
                 ASSERT_GE(packed.size(), 2u);
                 // 1f 8b are the two bytes that open every gzip file, so an output named .svgz
                 // must really be compressed.
                 EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
                 EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
                 // Compression must change nothing but the packing: inflated again, the output
                 // equals the plain run's byte for byte. It also shows that both members were
                 // read, as the first holds only 100 bytes of the drawing.
                 EXPECT_EQ(gunzip(packed), readFile(dir + "/out.svg"));
                 // Compressed input is known by its bytes, whatever its name.
                 writeFile(dir + "/named.svg", readFile(sc.file("logo.svgz")));
                 ASSERT_EQ(
                     warp_test::runTool("'" + dir + "/named.svg' -o '" + dir + "/named.out.svg'")
                         .status,
                     0);
                 // The input here is compressed under a plain name and the output is plain, so
                 // each file's treatment is decided separately.
                 EXPECT_EQ(readFile(dir + "/named.out.svg"), readFile(dir + "/out.svg"));
             };
         }});
    // 256 MB of white space packed into a few hundred KB: stopped long before the end.
    c.push_back({"GzipBomb", Outcome::Refused, 20, 0, [](Scene& s) {
                     // Head and tail form a valid document, so nothing but the inflated size can
                     // be the reason for the refusal.
                     const std::string packed =
                         gzipRun(std::string(kSvgOpen) + "><desc>", ' ', 256 * kMegabyte,
                                 "</desc><rect width=\"10\" height=\"5\"/></svg>\n");
                     writeFile(s.file("in.svgz"), packed);
                     s.inputBytes = packed.size();
                     s.args = {s.file("in.svgz"), "-o", s.file("out.svg")};
                     s.mentions = {s.file("in.svgz"), "inflates past"};
                     s.after = [](const Scene&, const RunOutcome& r) {
                         // Far below the 256 MB a full inflation holds.
                         if (!kSanitized) {
                             // The peak is measured against a fixed 128 MB, as a bound in
                             // proportion to the small packed file would say little. Inflating
                             // first and checking the size afterwards would need at least twice as
                             // much.
                             EXPECT_LT(r.peakKb, 128 * 1024);
                         }
                     };
                 }});
    c.push_back({"TruncatedGzip", Outcome::Refused, 10, 0, [](Scene& s) {
                     const std::string packed = gzip(plainSvg());
                     // Cutting the file in half removes the trailer and part of the data, so the
                     // stream stops without an end marker. That must be an error, and not be taken
                     // for a shorter document.
                     writeFile(s.file("in.svgz"), packed.substr(0, packed.size() / 2));
                     s.args = {s.file("in.svgz"), "-o", s.file("out.svg")};
                     s.mentions = {s.file("in.svgz"), "ends early"};
                 }});
    return c;
}

// Named in messages by its name, not its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class WarpHostile : public ::testing::TestWithParam<HostileCase> {};

// The order is fixed: build makes the inputs, the listing is taken, the program runs, the status
// and files are judged, and after looks at the rest. A listing taken earlier would count the
// inputs as output.
TEST_P(WarpHostile, EndsWithAClearErrorOrTheRightResult) {
    const HostileCase& hc = GetParam();
    const std::string dir = warp_test::freshScratch();
    Scene s;
    // One level below the scratch directory, so that the logs and the reference runs have a place
    // beside it.
    s.work = dir + "/work";
    ASSERT_EQ(::mkdir(s.work.c_str(), 0755), 0);
    hc.build(s);
    // A failed ASSERT in build returns only from build, so without this check the program would
    // run on a half-made case and report misleading failures.
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    const std::set<std::string> before = entries(s.work);
    // Within the 120 s that CTest gives each test.
    const double timeout = std::min(hc.seconds * kSlowdown, 110.0);
    const RunOutcome r = runBounded(s.args, dir, timeout);
    std::printf("[ hostile  ] %s: status %d, %.2f s, peak %.1f MB\n", hc.name, r.status, r.seconds,
                r.peakKb / 1024.0);
    RecordProperty("seconds", std::to_string(r.seconds));
    RecordProperty("peak_kb", std::to_string(r.peakKb));

    // Checked before the signal, because a run stopped for time also ends by SIGKILL and would
    // otherwise be reported as a crash.
    ASSERT_FALSE(r.timedOut) << "still running after " << timeout << " s";
    ASSERT_EQ(r.signal, 0) << "killed by signal " << r.signal << "\n" << r.err;
    const bool refused = r.status == 2;
    if (hc.outcome == Outcome::Refused) {
        EXPECT_EQ(r.status, 2) << r.err;
    } else if (hc.outcome == Outcome::Succeeds) {
        EXPECT_EQ(r.status, 0) << r.err;
    } else {
        EXPECT_TRUE(r.status == 0 || r.status == 2) << r.status << "\n" << r.err;
    }
    if (refused) {
        // The prefix has 21 characters, the trailing space included, and must be the very start of
        // stderr: nothing may be printed ahead of the error.
        EXPECT_EQ(r.err.compare(0, 21, "quadrix-warp: error: "), 0) << r.err;
        for (const std::string& m : s.mentions) {
            EXPECT_NE(r.err.find(m), std::string::npos) << "stderr does not name " << m << "\n"
                                                        << r.err;
        }
        // No output, and no temporary file left behind.
        EXPECT_EQ(entries(s.work), before);
    } else if (r.status == 0) {
        // The sets must be equal, so a missing output and an extra file, such as a temporary one,
        // both fail. A name in outputs that existed before changes nothing.
        std::set<std::string> expected = before;
        expected.insert(s.outputs.begin(), s.outputs.end());
        EXPECT_EQ(entries(s.work), expected);
    }
    if (hc.memoryFactor > 0 && s.inputBytes > 0 && !kSanitized) {
        // The bound is worked out in bytes and divided by 1024, as peakKb is in kilobytes.
        const double boundKb = (hc.memoryFactor * s.inputBytes + 64.0 * kMegabyte) / 1024.0;
        EXPECT_LE(r.peakKb, boundKb)
            << "peak " << r.peakKb / 1024 << " MB for an input of " << s.inputBytes / 1024 << " KB";
    }
    if (s.after) {
        // Runs last, so that checks which start the program again cannot affect the listings or
        // the measured memory. It also runs when an EXPECT above has failed.
        s.after(s, r);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WarpHostile, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and no two may be alike.
                             return std::string(info.param.name);
                         });

// Warnings come once per kind, the first message standing for the rest.
TEST(WarpWarnings, EachKindOnceWithACountOfTheRest) {
    // Three warnings of the kind "text" are mixed with others, so grouping has to go by kind and
    // not by neighbours.
    const std::vector<warp::Warning> warnings = {
        {"text", "a.svg:3: <text>: left as it is"}, {"image", "a.svg:4: <image>: not bent"},
        {"text", "a.svg:9: <text>: left as it is"}, {"text", "a.svg:12: <text>: left as it is"},
        {"clip", "a.svg:20: <g>: clipped"},
    };
    // The order is that of each kind's first appearance. Three "text" warnings give the first
    // message plus "2 more like it", and a kind that appears once gets no count.
    EXPECT_EQ(warp::summarizeWarnings(warnings),
              (std::vector<std::string>{"a.svg:3: <text>: left as it is (2 more like it)",
                                        "a.svg:4: <image>: not bent", "a.svg:20: <g>: clipped"}));
    // No warnings give an empty list and not a line that says there were none.
    EXPECT_TRUE(warp::summarizeWarnings({}).empty());
}

}  // namespace
