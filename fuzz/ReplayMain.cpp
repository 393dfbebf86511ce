// SPDX-License-Identifier: MIT
// A main() for builds without libFuzzer: feeds each file named on the command line, or every
// file of a named directory, to the target's LLVMFuzzerTestOneInput. The committed corpus and
// every input that once crashed thus run through the same checks in ordinary builds. A
// broken check aborts; the exit status is 0 only when every input ran and at least one did.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool runFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", path.string().c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::fprintf(stderr, "running %s (%zu bytes)\n", path.string().c_str(), bytes.size());
    // A copy of exactly the file's size, so that a read past the end is caught by a sanitizer
    // build as it would be under libFuzzer.
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    int ran = 0;
    bool ok = true;
    for (const auto& f : files) {
        if (runFile(f)) {
            ++ran;
        } else {
            ok = false;
        }
    }
    std::printf("%d inputs replayed\n", ran);
    return ok && ran > 0 ? 0 : 1;
}
