// SPDX-License-Identifier: MIT
#include "WarpError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace warp {

AtomicFile::AtomicFile(const std::string& target)
    : target_(target)
    , done_(false) {
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = (dir.empty() ? std::string("/") : dir + "/") + "." + base + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) {
        throw WarpError(target + ": cannot write there: " + std::strerror(errno));
    }
    close(fd);
    temp_ = buf.data();
}

AtomicFile::~AtomicFile() {
    if (!done_) {
        std::remove(temp_.c_str());
    }
}

void AtomicFile::commit() {
    // mkstemp makes the file private; a finished output gets the usual new-file mode.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temp_.c_str(), 0666 & ~mask);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        throw WarpError(target_ + ": cannot write: " + std::strerror(errno));
    }
    done_ = true;
}

}  // namespace warp
