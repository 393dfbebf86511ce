// SPDX-License-Identifier: MIT
#include "WarpStyle.h"

#include <cctype>
#include <cstring>

namespace warp {
namespace {

// Works on the half-open range [begin, end); a range of nothing but white space ends with begin ==
// end and gives "".
std::string trim(const char* begin, const char* end) {
    // isspace is undefined for negative values, which bytes of UTF-8 text can be where char is
    // signed, hence the cast.
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) {
        --end;
    }
    return std::string(begin, end);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> styleDeclarations(const char* style) {
    std::vector<std::pair<std::string, std::string>> out;
    const char* start = style;
    const char* colon = nullptr;
    int depth = 0;
    char quote = 0;
    // The loop has no end condition because the terminating null must reach the body: it closes a
    // last declaration that has no semicolon.
    for (const char* p = style;; ++p) {
        const char c = *p;
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else if (c == '\0') {
                break;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (c == ':' && depth == 0 && colon == nullptr) {
            // Only the first colon splits, so "a:b:c" gives the name "a" and the value "b:c".
            colon = p;
        } else if ((c == ';' && depth == 0) || c == '\0') {
            if (colon != nullptr) {
                std::string name = trim(start, colon);
                if (!name.empty()) {
                    out.emplace_back(std::move(name), trim(colon + 1, p));
                }
            }
            if (c == '\0') {
                break;
            }
            start = p + 1;
            colon = nullptr;
        }
    }
    return out;
}

std::string declaredProperty(pugi::xml_node node, const char* name) {
    const pugi::xml_attribute style = node.attribute("style");
    // A cheap filter before parsing: "fill" is also found in "fill-rule:evenodd", so the exact
    // comparison below decides.
    if (style && std::strstr(style.value(), name) != nullptr) {
        std::string found;
        // Kept apart from found so that a declaration with an empty value still outranks the
        // attribute.
        bool any = false;
        for (auto& d : styleDeclarations(style.value())) {
            if (d.first == name) {
                // No break here: in "fill:red;fill:blue" the later value overwrites the earlier
                // one.
                found = std::move(d.second);
                any = true;
            }
        }
        if (any) {
            return found;
        }
    }
    const pugi::xml_attribute a = node.attribute(name);
    return a ? trim(a.value(), a.value() + std::strlen(a.value())) : std::string();
}

std::string inheritedProperty(pugi::xml_node node, const char* name) {
    // The type test ends the climb at the document node above the root element.
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
        std::string v = declaredProperty(n, name);
        if (!v.empty() && v != "inherit") {
            return v;
        }
    }
    return std::string();
}

}  // namespace warp
