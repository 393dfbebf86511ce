// SPDX-License-Identifier: MIT
// Reading an SVG file safely: plain or gzip-compressed bytes, the entities its doctype
// declares expanded within a bound, and the XML parsed with everything kept.
#pragma once

#include <cstddef>
#include <string>

#include <pugixml.hpp>

namespace warp {

/**
 * Reads the file at path into text (gunzipped when it starts with the gzip magic bytes,
 * whatever its name; several gzip members in a row are one document) and parses it into
 * doc, keeping comments, processing instructions, the doctype and white space.
 *
 * References are replaced in attribute values and text in one pass each, in time and
 * memory linear in the document: the predefined entities, character references, and the
 * general entities that the doctype's internal subset declares with a literal value (editors
 * write xmlns="&ns_svg;"; the first declaration of a name counts). A declared entity's value
 * has its own predefined entities and character references replaced, while a reference to
 * another declared entity in it stays as written, so that no entity expands into itself or
 * into ever more entities. An undeclared reference stays as written.
 *
 * Bounds, each ending the reading with an error as soon as it is passed: the gzip data may
 * inflate to 100 times the file's size plus 1 MB (deflate packs at most about 1000 to one;
 * SVG text rarely 20 to one), and declared entities may add 10 times the document's
 * (decompressed) size plus 1 MB in all.
 *
 * The declaration's encoding becomes UTF-8, as the document is written in UTF-8. text holds
 * the bytes that were parsed (for line numbers in messages).
 * Throws WarpError naming the file: unreadable, a directory or device, not well-formed (with
 * line and column), broken or truncated gzip data, a bound passed.
 */
void loadSvgDocument(const std::string& path, std::string& text, pugi::xml_document& doc);

/// Whether the name asks for gzip-compressed SVG (ends in ".svgz", any case).
bool wantsGzip(const std::string& path);

/// Writes doc into the file at path (a temporary file): raw, in UTF-8, each top-level node on
/// its own line, gzip-compressed when gzip is set. Throws WarpError naming target on failure.
void writeSvgDocument(const pugi::xml_document& doc, const std::string& path, bool gzip,
                      const std::string& target);

}  // namespace warp
