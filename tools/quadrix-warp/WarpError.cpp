// SPDX-License-Identifier: MIT
#include "WarpError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "WarpOptions.h"

#include <sys/stat.h>
#include <unistd.h>

namespace warp {
namespace {

// More links in a row than this are taken as a loop, as the system does.
constexpr int kMostLinks = 40;
// The temporary file's name keeps at most this much of the target's name, so that it stays
// within the longest name a directory takes.
constexpr std::size_t kTempNameStem = 200;

// The words complete "it is ..." and "it is now ..." in the messages of refuseUnreplaceable and
// commit. A symbolic link, which commit can meet because it uses lstat, falls through to the last
// return.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a regular file";
}

// Splits at the last slash: "a/b" gives "a" and "b", "b" gives "." and "b", "/b" gives "/" and
// "b". A path ending in a slash gives an empty base, which the AtomicFile constructor refuses.
void splitPath(const std::string& path, std::string& dir, std::string& base) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
        base = path;
    } else {
        dir = slash == 0 ? std::string("/") : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
}

// Where a file is, or would be created: its directory resolved, then its name.
struct FileKey {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string where;
};

// An existing file is keyed by device and inode, any other path by its resolved directory and
// name; refuseSameFile compares the fields that the exists flag selects.
FileKey keyOf(const std::string& path) {
    FileKey key;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        key.exists = true;
        key.dev = st.st_dev;
        key.ino = st.st_ino;
        return key;
    }
    std::string dir, base;
    // A link that leads nowhere gets the key of the file it would create, so it matches that file
    // named directly. A loop of links throws from here.
    splitPath(followLinks(path), dir, base);
    char* real = ::realpath(dir.c_str(), nullptr);
    // When the directory cannot be resolved, its spelling stands in for it. realpath allocates the
    // result, hence the free below, which accepts null too.
    key.where = (real != nullptr ? std::string(real) : dir) + "/" + base;
    std::free(real);
    return key;
}

}  // namespace

// Follows one link per pass. A chain of 40 links still resolves, as the 41st pass finds a name
// that is no link; one more link ends in the throw.
std::string followLinks(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return p;
        }
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
        // A completely filled buffer may hold a cut-off target, so it counts as unreadable and the
        // path reached so far is returned.
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) {
            return p;
        }
        const std::string link(buf.data(), static_cast<std::size_t>(n));
        const std::size_t slash = p.rfind('/');
        // A relative target replaces the last component: "out/a.svg" linking to "b.svg" becomes
        // "out/b.svg". An absolute target replaces the whole path.
        p = link[0] == '/' || slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
    }
    throw WarpError(path + ": cannot write: too many levels of symbolic links");
}

void refuseUnreplaceable(const std::string& target) {
    struct stat st;
    // A failing stat is no refusal: a name that does not exist yet is a valid target.
    if (::stat(followLinks(target).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throw WarpError(target + ": cannot write: it is " + kindOf(st.st_mode) +
                        ", and only a regular file is replaced");
    }
}

// The checks come before mkstemp because a constructor that throws runs no destructor: at each
// throw here there is no temporary file to remove.
AtomicFile::AtomicFile(const std::string& target)
    : target_(target) {
    refuseUnreplaceable(target);
    replaced_ = followLinks(target);
    struct stat st;
    if (::stat(replaced_.c_str(), &st) == 0) {
        existed_ = true;
        mode_ = st.st_mode & 0777;
    }
    std::string dir, base;
    splitPath(replaced_, dir, base);
    if (base.empty()) {
        throw WarpError(target + ": cannot write: the name is a directory's");
    }
    // The temporary file shares the target's directory so that the rename in commit stays within
    // one file system, where it replaces the target in a single step.
    std::string pattern = dir + "/." + base.substr(0, kTempNameStem) + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkstemp overwrites the X's in place, hence the writable, null-terminated copy of the
    // pattern.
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

// done_ is set last, so after any throw here the destructor still removes the temporary file.
void AtomicFile::commit() {
    // Something may have taken the file's place since the temporary file was made.
    struct stat st;
    // lstat, not stat: the links were followed at construction, and rename would replace a link
    // found here now instead of the file behind it.
    if (::lstat(replaced_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throw WarpError(target_ + ": cannot write: it is now " + kindOf(st.st_mode) +
                        ", and only a regular file is replaced");
    }
    // mkstemp makes the file private; a finished output keeps the mode of the file it
    // replaces, or gets the usual new-file mode.
    mode_t mode = mode_;
    if (!existed_) {
        // The mask can only be read by setting it, so the second call puts it back at once. A mask
        // of 022 gives mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // The mode is set before the rename, so the file does not appear under its final name with
    // mkstemp's private mode.
    chmod(temp_.c_str(), mode);
    if (std::rename(temp_.c_str(), replaced_.c_str()) != 0) {
        throw WarpError(target_ + ": cannot write: " + std::strerror(errno));
    }
    done_ = true;
}

void refuseSameFile(const std::vector<NamedPath>& paths) {
    std::vector<FileKey> keys;
    keys.reserve(paths.size());
    for (const NamedPath& p : paths) {
        // An empty path still gets a key, so that keys and paths share their indices.
        keys.push_back(p.path.empty() ? FileKey() : keyOf(p.path));
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (paths[i].path.empty() || paths[j].path.empty()) {
                continue;
            }
            const FileKey& a = keys[i];
            const FileKey& b = keys[j];
            // A file that exists and one that does not are different; two of the same sort are
            // compared by identity or by place.
            const bool same = a.exists && b.exists ? a.dev == b.dev && a.ino == b.ino
                                                   : !a.exists && !b.exists && a.where == b.where;
            if (same) {
                throw WarpError(paths[j].option + " (" + paths[j].path + ") and " +
                                paths[i].option + " (" + paths[i].path +
                                ") name the same file: give each its own");
            }
        }
    }
}

// The map gives each kind its index into first and more, which grow together. Three warnings of
// one kind give its first message with " (2 more like it)".
std::vector<std::string> summarizeWarnings(const std::vector<Warning>& warnings) {
    std::vector<std::string> first;
    std::vector<std::size_t> more;
    std::unordered_map<std::string, std::size_t> line;
    for (const Warning& w : warnings) {
        const auto found = line.emplace(w.kind, first.size());
        if (found.second) {
            first.push_back(w.message);
            more.push_back(0);
        } else {
            ++more[found.first->second];
        }
    }
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (more[i] > 0) {
            first[i] += " (" + std::to_string(more[i]) + " more like it)";
        }
    }
    return first;
}

}  // namespace warp
