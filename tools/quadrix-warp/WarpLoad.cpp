// SPDX-License-Identifier: MIT
#include "WarpLoad.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "WarpError.h"

#include <sys/stat.h>
#include <zlib.h>

namespace warp {
namespace {

constexpr std::size_t kMegabyte = std::size_t(1) << 20;
// Deflate cannot pack more than about 1032 bytes into one, and SVG text rarely packs
// tighter than 20 to one: past 100 to one the data is built to exhaust memory.
constexpr std::size_t kInflateRatio = 100;
// The bytes that declared entities may add, per byte of the document.
constexpr std::size_t kEntityRatio = 10;

bool gzipMagic(const std::string& bytes, std::size_t at) {
    return bytes.size() >= at + 2 && static_cast<unsigned char>(bytes[at]) == 0x1f &&
           static_cast<unsigned char>(bytes[at + 1]) == 0x8b;
}

std::size_t capFor(std::size_t size, std::size_t ratio) {
    const std::size_t most = static_cast<std::size_t>(-1);
    return size > (most - kMegabyte) / ratio ? most : size * ratio + kMegabyte;
}

// Every byte of the file at path. A directory, device or socket is refused: only a regular
// file or a pipe holds a document.
std::string readBytes(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        throw WarpError(path + ": cannot read: " + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        throw WarpError(path + ": cannot read: it is a directory");
    }
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        throw WarpError(path + ": cannot read: not a regular file");
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        throw WarpError(path + ": cannot read: " + std::strerror(errno));
    }
    std::string bytes;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.append(buf, n);
    }
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        throw WarpError(path + ": cannot read: input/output error");
    }
    return bytes;
}

// The gzip data in bytes (one member or several in a row) inflated; more than cap bytes
// stop the inflation at once with an error.
std::string gunzip(const std::string& path, const std::string& bytes, std::size_t cap) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        throw WarpError(path + ": cannot read: out of memory for the gzip decoder");
    }
    std::string out;
    std::size_t at = 0;
    unsigned char buf[65536];
    std::string failure;
    for (;;) {
        if (z.avail_in == 0 && at < bytes.size()) {
            const std::size_t chunk = std::min<std::size_t>(bytes.size() - at, 1u << 30);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
            z.avail_in = static_cast<uInt>(chunk);
            at += chunk;
        }
        z.next_out = buf;
        z.avail_out = sizeof buf;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t have = sizeof buf - z.avail_out;
        if (have > cap - out.size()) {
            failure = "the compressed data inflates past " + std::to_string(cap / kMegabyte) +
                      " MB (" + std::to_string(kInflateRatio) + " times the file plus 1 MB)";
            break;
        }
        out.append(reinterpret_cast<const char*>(buf), have);
        if (rc == Z_STREAM_END) {
            // Another member may follow; zero bytes after the last one are padding.
            const std::size_t rest = at - z.avail_in;
            if (gzipMagic(bytes, rest)) {
                inflateReset(&z);
                continue;
            }
            if (std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(rest), bytes.end(),
                            [](char c) { return c != '\0'; })) {
                failure = "bytes that are not gzip data follow the compressed document";
            }
            break;
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && at == bytes.size()) {
            failure = "the compressed data ends early";
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            failure =
                std::string("broken compressed data") + (z.msg ? std::string(": ") + z.msg : "");
            break;
        }
    }
    inflateEnd(&z);
    if (!failure.empty()) {
        throw WarpError(path + ": not a readable gzip-compressed SVG file: " + failure);
    }
    return out;
}

// Appends code point code to out in UTF-8, as the document is written.
void appendUtf8(unsigned long code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The reference at s[i] == '&' when it is predefined (&amp; and so on) or a character
// reference: what it stands for appended to out, the length of the reference returned;
// 0 for anything else.
std::size_t appendBuiltInReference(const char* s, std::size_t i, std::size_t size,
                                   std::string& out) {
    static const std::pair<const char*, char> named[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto& n : named) {
        const std::size_t len = std::strlen(n.first);
        if (size - i - 1 >= len && std::memcmp(s + i + 1, n.first, len) == 0) {
            out += n.second;
            return len + 1;
        }
    }
    if (i + 2 >= size || s[i + 1] != '#') {
        return 0;
    }
    const bool hex = s[i + 2] == 'x';
    std::size_t p = i + (hex ? 3 : 2);
    unsigned long code = 0;
    const std::size_t first = p;
    // At most 8 digits: more cannot name a code point and could overflow.
    while (p < size && p - first < 8 &&
           (hex ? std::isxdigit(static_cast<unsigned char>(s[p]))
                : std::isdigit(static_cast<unsigned char>(s[p])))) {
        const char c = s[p];
        const unsigned digit = std::isdigit(static_cast<unsigned char>(c))
                                   ? static_cast<unsigned>(c - '0')
                                   : static_cast<unsigned>(std::tolower(c) - 'a' + 10);
        code = code * (hex ? 16 : 10) + digit;
        ++p;
    }
    if (p == first || p >= size || s[p] != ';' || code == 0 || code > 0x10FFFF) {
        return 0;
    }
    appendUtf8(code, out);
    return p + 1 - i;
}

// An entity's value as the text it stands for: the predefined entities and character
// references in it are replaced, a reference to another declared entity stays as written.
// That one level is what keeps an entity from expanding into itself or into ever more
// entities.
std::string decodeReferences(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            out += value[i];
            continue;
        }
        const std::size_t used = appendBuiltInReference(value.data(), i, value.size(), out);
        if (used == 0) {
            out += '&';
        } else {
            i += used - 1;
        }
    }
    return out;
}

using EntityMap = std::unordered_map<std::string, std::string>;

// The general entities that a doctype's internal subset declares with a literal value
// (<!ENTITY name "value">); parameter and external entities are left out. The first
// declaration of a name is the one that counts.
EntityMap declaredEntities(const std::string& doctype) {
    EntityMap out;
    const std::string key = "<!ENTITY";
    for (std::size_t at = doctype.find(key); at != std::string::npos;
         at = doctype.find(key, at + 1)) {
        std::size_t p = at + key.size();
        auto skipSpace = [&] {
            while (p < doctype.size() && std::isspace(static_cast<unsigned char>(doctype[p]))) {
                ++p;
            }
        };
        skipSpace();
        if (p < doctype.size() && doctype[p] == '%') {
            continue;
        }
        const std::size_t nameAt = p;
        while (p < doctype.size() && !std::isspace(static_cast<unsigned char>(doctype[p])) &&
               doctype[p] != '"' && doctype[p] != '\'' && doctype[p] != '>') {
            ++p;
        }
        const std::string name = doctype.substr(nameAt, p - nameAt);
        skipSpace();
        if (name.empty() || p >= doctype.size() || (doctype[p] != '"' && doctype[p] != '\'')) {
            continue;
        }
        const std::size_t close = doctype.find(doctype[p], p + 1);
        if (close == std::string::npos) {
            break;
        }
        out.emplace(name, decodeReferences(doctype.substr(p + 1, close - p - 1)));
        at = close;
    }
    return out;
}

// What declared entities may still add to the document, in bytes.
struct Budget {
    std::size_t left = 0;
    std::size_t cap = 0;
};

// s with every reference replaced in one pass: predefined entities, character references
// and the declared entities; a replacement is not scanned again. Anything else (an
// undeclared name, a lone &) stays as written.
std::string expandReferences(const char* s, const EntityMap& entities, Budget& budget,
                             const std::string& path) {
    const std::size_t size = std::strlen(s);
    std::string out;
    out.reserve(size);
    std::size_t from = 0;
    for (const char* amp = std::strchr(s, '&'); amp != nullptr; amp = std::strchr(s + from, '&')) {
        const std::size_t i = static_cast<std::size_t>(amp - s);
        out.append(s + from, i - from);
        from = i + 1;
        if (const std::size_t used = appendBuiltInReference(s, i, size, out)) {
            from = i + used;
            continue;
        }
        // A name runs to the semicolon; white space, markup or another & ends the look
        // early, so that every byte is looked at a bounded number of times.
        const char* end = amp + 1;
        while (*end != '\0' && *end != ';' && *end != '&' && *end != '<' &&
               !std::isspace(static_cast<unsigned char>(*end))) {
            ++end;
        }
        if (*end == ';' && end > amp + 1 && !entities.empty()) {
            const std::size_t len = static_cast<std::size_t>(end - amp - 1);
            const auto found = entities.find(std::string(amp + 1, len));
            if (found != entities.end()) {
                if (found->second.size() > budget.left) {
                    throw WarpError(path + ": the entities it declares expand past " +
                                    std::to_string(budget.cap / kMegabyte) + " MB (" +
                                    std::to_string(kEntityRatio) +
                                    " times the document plus 1 MB): refused as hostile");
                }
                budget.left -= found->second.size();
                out += found->second;
                from = i + len + 2;
                continue;
            }
        }
        out += '&';
    }
    out.append(s + from, size - from);
    return out;
}

// Replaces the references in every attribute value and text node under doc, in document
// order, without recursion (a document may nest elements thousands deep).
void expandDocument(pugi::xml_document& doc, const EntityMap& entities, Budget& budget,
                    const std::string& path) {
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                if (std::strchr(a.value(), '&') != nullptr) {
                    a.set_value(expandReferences(a.value(), entities, budget, path).c_str());
                }
            }
        } else if (node.type() == pugi::node_pcdata && std::strchr(node.value(), '&')) {
            node.set_value(expandReferences(node.value(), entities, budget, path).c_str());
        }
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (node.type() == pugi::node_document) {
                return;
            }
        }
        if (node) {
            node = node.next_sibling();
        }
    }
}

// Sends the printed document to a plain or a gzip-compressed file; failed remembers any
// failure, checked once at the end.
class FileWriter : public pugi::xml_writer {
public:
    FileWriter(const std::string& path, bool gzip)
        : gzip_(gzip) {
        if (gzip_) {
            gz_ = gzopen(path.c_str(), "wb");
            failed_ = gz_ == nullptr;
        } else {
            file_ = std::fopen(path.c_str(), "wb");
            failed_ = file_ == nullptr;
        }
    }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter() override { close(); }

    void write(const void* data, std::size_t size) override {
        if (failed_) {
            return;
        }
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const std::size_t chunk = std::min<std::size_t>(size, 1u << 30);
            if (gzip_) {
                failed_ = gzwrite(gz_, bytes, static_cast<unsigned>(chunk)) <= 0;
            } else {
                failed_ = std::fwrite(bytes, 1, chunk, file_) != chunk;
            }
            if (failed_) {
                return;
            }
            bytes += chunk;
            size -= chunk;
        }
    }

    /// Closes the file; false if anything failed since it was opened.
    bool close() {
        if (gz_ != nullptr) {
            failed_ = gzclose(gz_) != Z_OK || failed_;
            gz_ = nullptr;
        }
        if (file_ != nullptr) {
            failed_ = std::fclose(file_) != 0 || failed_;
            file_ = nullptr;
        }
        return !failed_;
    }

private:
    bool gzip_;
    bool failed_ = false;
    gzFile gz_ = nullptr;
    std::FILE* file_ = nullptr;
};

}  // namespace

void loadSvgDocument(const std::string& path, std::string& text, pugi::xml_document& doc) {
    text = readBytes(path);
    const std::size_t fileSize = text.size();
    if (gzipMagic(text, 0)) {
        text = gunzip(path, text, capFor(fileSize, kInflateRatio));
    }

    // Everything is kept (comments, processing instructions, the doctype, white space) so
    // that what is not bent is written back as it was. References are replaced below, in
    // one pass that also knows the entities the doctype declares.
    const unsigned options = (pugi::parse_full | pugi::parse_ws_pcdata) & ~pugi::parse_escapes;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), options, pugi::encoding_auto);
    if (!parsed) {
        const std::size_t offset =
            std::min(parsed.offset < 0 ? 0 : static_cast<std::size_t>(parsed.offset), text.size());
        std::size_t line = 1, lineStart = 0;
        for (std::size_t i = 0; i < offset; ++i) {
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        throw WarpError(path + ":" + std::to_string(line) + ":" +
                        std::to_string(offset - lineStart + 1) +
                        ": not well-formed XML: " + parsed.description());
    }
    EntityMap entities;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        // The document is written in UTF-8 whatever it was read in (Latin-1, UTF-16).
        pugi::xml_attribute encoding = n.attribute("encoding");
        if (n.type() == pugi::node_declaration && encoding) {
            encoding.set_value("UTF-8");
        }
        if (n.type() == pugi::node_doctype && entities.empty()) {
            // The parser keeps references to entities that the document declares itself
            // (editors write xmlns="&ns_svg;"); they are replaced in attribute values and
            // text, so that the namespaces are seen and the written file needs no doctype.
            entities = declaredEntities(n.value());
        }
    }
    Budget budget;
    budget.cap = budget.left = capFor(text.size(), kEntityRatio);
    expandDocument(doc, entities, budget, path);
}

bool wantsGzip(const std::string& path) {
    static const char suffix[] = ".svgz";
    const std::size_t n = sizeof suffix - 1;
    if (path.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != suffix[i]) {
            return false;
        }
    }
    return true;
}

void writeSvgDocument(const pugi::xml_document& doc, const std::string& path, bool gzip,
                      const std::string& target) {
    FileWriter out(path, gzip);
    // Raw: the document's own white space is all there is. The parser keeps none between
    // the top-level nodes (declaration, comments, doctype, root), so each gets a line.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        n.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
        out.write("\n", 1);
    }
    if (!out.close()) {
        throw WarpError(target + ": cannot write the output");
    }
}

}  // namespace warp
