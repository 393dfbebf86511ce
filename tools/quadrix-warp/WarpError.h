// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/types.h>

namespace warp {

struct Warning;

/// Bad input or a failed write: the message names the file and what is wrong. The program
/// reports it on stderr and exits with status 2, leaving no output behind.
class WarpError : public std::runtime_error {
public:
    explicit WarpError(const std::string& message)
        : std::runtime_error(message) {}
};

/**
 * Writes a file whole or not at all: the bytes go to a temporary file beside the file that
 * is replaced, which the temporary file replaces only once everything was written.
 *
 * Only a regular file is ever replaced. A target that is a symbolic link is written through:
 * the link stays, and the file it leads to (followed link by link, created when it does not
 * exist yet) is the one replaced. A target that is (or leads to) a directory, device, FIFO
 * or socket is refused.
 */
class AtomicFile {
public:
    /// Creates the temporary file; throws WarpError naming target if target is not a file
    /// that may be replaced or its directory does not take the temporary file.
    explicit AtomicFile(const std::string& target);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    /// Removes the temporary file unless commit succeeded.
    ~AtomicFile();

    /// The temporary file's path, to write to.
    const std::string& tempPath() const { return temp_; }
    /// The file as named, for messages.
    const std::string& target() const { return target_; }
    /// Moves the temporary file over the file it replaces: with that file's permissions if
    /// it existed, as for a new file otherwise. Throws WarpError on failure.
    void commit();

private:
    std::string target_;
    std::string replaced_;
    std::string temp_;
    bool done_ = false;
    bool existed_ = false;
    mode_t mode_ = 0;
};

/// Throws WarpError naming target when AtomicFile would refuse it: it is, or leads to,
/// something other than a regular file. Nothing is created.
void refuseUnreplaceable(const std::string& target);

/**
 * The file that path leads to once every symbolic link in its last component is followed
 * (a link's relative target is taken from the link's directory). A name that does not
 * exist, or a link that leads nowhere, gives the path where the file would be created.
 * Throws WarpError naming path for a loop of links.
 */
std::string followLinks(const std::string& path);

/// One path the program reads or writes, and the option (or argument) that names it.
struct NamedPath {
    std::string option;
    std::string path;
};

/**
 * Throws WarpError naming both options and the path when two of paths name the same file:
 * for files that exist, the same device and inode (a hard link, a symbolic link or another
 * spelling of the path); for files not there yet, the same directory and name, once links
 * are followed. Empty paths are not given and are skipped.
 */
void refuseSameFile(const std::vector<NamedPath>& paths);

/**
 * The lines that report warnings: for each kind, in the order of its first warning, the
 * first message, followed by " (N more like it)" when the kind has N more.
 */
std::vector<std::string> summarizeWarnings(const std::vector<Warning>& warnings);

}  // namespace warp
