// SPDX-License-Identifier: MIT
// Paths the tool tests get on their command line, and small helpers to run the tool.
#pragma once

#include <string>

namespace warp_test {

/// --tool=PATH: the quadrix-warp executable.
const std::string& toolPath();
/// --artwork=DIR: the sample artwork.
const std::string& artworkDir();
/// A fresh, empty directory for the running test, below --scratch=DIR.
std::string freshScratch();

/// What a run of the tool left: its exit status and what it wrote to stdout and stderr.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs the tool with args, a shell command line (quote paths in it).
RunResult runTool(const std::string& args);

/// The file's bytes, or "" when it cannot be read.
std::string readFile(const std::string& path);
/// Writes bytes to path.
void writeFile(const std::string& path, const std::string& bytes);
/// Whether anything exists at path.
bool exists(const std::string& path);
/// The names in dir (without . and ..).
int entryCount(const std::string& dir);

}  // namespace warp_test
