// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "WarpToolSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace warp_test {
namespace {

// main fills these three before RUN_ALL_TESTS and the helpers only read them, so they are still
// empty during static initialisation.
std::string gTool;
std::string gArtwork;
std::string gScratch;

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        // Nothing can be escaped inside single quotes, so an embedded one closes the string, adds
        // an escaped quote and reopens it: it's becomes 'it'\''s'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

void removeTree(const std::string& path) {
    std::system(("rm -rf " + quote(path)).c_str());
}

}  // namespace

const std::string& toolPath() {
    return gTool;
}
const std::string& artworkDir() {
    return gArtwork;
}

std::string freshScratch() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The suite and test name keep tests from sharing a directory. This works only inside a
    // running test, since current_test_info() is null elsewhere.
    const std::string dir = gScratch + "/" + info->test_suite_name() + "." + info->name();
    removeTree(dir);
    std::system(("mkdir -p " + quote(dir)).c_str());
    return dir;
}

RunResult runTool(const std::string& args) {
    // The capture files sit beside the per-test directories, not in them, so they do not disturb a
    // test's entryCount().
    const std::string stem = gScratch + "/run." + std::to_string(::getpid());
    const std::string cmd =
        quote(gTool) + " " + args + " >" + quote(stem + ".out") + " 2>" + quote(stem + ".err");
    const int raw = std::system(cmd.c_str());
    RunResult r;
    // WEXITSTATUS means something only after a normal exit; any other ending, or a failing
    // system() call, becomes -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(stem + ".out");
    r.err = readFile(stem + ".err");
    std::remove((stem + ".out").c_str());
    std::remove((stem + ".err").c_str());
    return r;
}

std::string readFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return "";
    }
    std::string out;
    char buf[8192];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
    }
    std::fclose(f);
    return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT_NE returns from this helper only: the failure is recorded, but the calling test runs
    // on.
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

int entryCount(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    // -1 keeps a directory that cannot be opened apart from an empty one, which gives 0.
    if (d == nullptr) {
        return -1;
    }
    int n = 0;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            ++n;
        }
    }
    ::closedir(d);
    return n;
}

}  // namespace warp_test

// The tests take their paths from the command line (--tool=, --artwork=, --scratch=), never
// from the working directory.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto take = [&](const char* key, std::string& into) {
            const std::size_t n = std::strlen(key);
            // A prefix test: "--tool=/x" stores "/x", and an argument shorter than the key cannot
            // match. When an option is repeated, the last one wins.
            if (a.compare(0, n, key) == 0) {
                into = a.substr(n);
            }
        };
        take("--tool=", warp_test::gTool);
        take("--artwork=", warp_test::gArtwork);
        take("--scratch=", warp_test::gScratch);
    }
    if (warp_test::gScratch.empty()) {
        warp_test::gScratch = "/tmp/warp_tool_tests";
    }
    // runTool() puts its capture files directly in this directory, so it must exist even for tests
    // that never call freshScratch().
    std::system(("mkdir -p " + warp_test::quote(warp_test::gScratch)).c_str());
    return RUN_ALL_TESTS();
}
