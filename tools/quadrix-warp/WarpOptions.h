// SPDX-License-Identifier: MIT
// What quadrix-warp is asked to do with a document, and what it reports back.
#pragma once

#include <string>

namespace warp {

/// How a document is read and bent.
struct ArtworkOptions {
    /// What the envelope is fitted to: "drawing" (the visible artwork), "page" (the root's
    /// view) or the id of one element (only that element and what it holds is bent).
    std::string fit = "drawing";
    /// Text is turned into glyph outlines and bent; otherwise it is left as it is.
    bool outlineText = false;
    /// Every shape's source and bent outline stay in memory after bending (for a preview).
    bool keepOutlines = true;
};

/// One message about the document: kind groups messages of one sort, so that each kind
/// can be reported once with a count.
struct Warning {
    std::string kind;
    std::string message;
};

}  // namespace warp
