// SPDX-License-Identifier: MIT
// CSS properties of SVG elements as quadrix-warp reads them: a declaration in an element's
// style attribute outranks its presentation attribute, and inherited properties come from
// the nearest element that declares them. Style sheets (<style>) are not applied.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace warp {

/// The declarations of a style attribute in order, names and values trimmed. Semicolons
/// and colons inside quotes or parentheses (a url(data:...;base64,...)) do not split.
/// Declarations without a colon or a name are left out; "!important" stays in the value.
std::vector<std::pair<std::string, std::string>> styleDeclarations(const char* style);

/// The value of property name declared on node itself, trimmed: the last declaration in its
/// style attribute, else its presentation attribute; "" when neither declares it.
std::string declaredProperty(pugi::xml_node node, const char* name);

/// The value in force at node for an inherited property (fill, visibility, font-size, ...):
/// the nearest declaration on node or an ancestor element, "inherit" passing up; "" when
/// nothing declares it (the property's initial value applies).
std::string inheritedProperty(pugi::xml_node node, const char* name);

}  // namespace warp
