// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace warp {

/// Bad input or a failed write: the message names the file and what is wrong. The program
/// reports it on stderr and exits with status 2, leaving no output behind.
class WarpError : public std::runtime_error {
public:
    explicit WarpError(const std::string& message)
        : std::runtime_error(message) {}
};

/// Writes a file whole or not at all: the bytes go to a temporary file in the target's
/// directory, which replaces the target only once everything was written.
class AtomicFile {
public:
    /// Creates the temporary file; throws WarpError if the directory does not take it.
    explicit AtomicFile(const std::string& target);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    /// Removes the temporary file unless commit succeeded.
    ~AtomicFile();

    /// The temporary file's path, to write to.
    const std::string& tempPath() const { return temp_; }
    /// The file it is to become, for messages.
    const std::string& target() const { return target_; }
    /// Moves the temporary file over the target (permissions as for a new file); throws
    /// WarpError on failure.
    void commit();

private:
    std::string target_;
    std::string temp_;
    bool done_;
};

}  // namespace warp
