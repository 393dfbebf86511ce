// SPDX-License-Identifier: MIT
// The envelope quadrix-warp bends through: a preset, or a stored record re-based onto the
// artwork's box.
#pragma once

#include <string>
#include <vector>

class RBoxPoint;
class RQuadrix;

namespace warp {

class AtomicFile;

/// An axis-parallel box in the document's user units: top-left corner (x, y) with y growing
/// down, and a positive width and height.
struct Box {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};

/// Every middle handle q's side codes give, side 3's first, each side's in list order; an
/// entry is null where the envelope has no such handle.
std::vector<const RBoxPoint*> middleHandles(RQuadrix& q);

/// The preset names, comma-separated, in the library's order.
std::string presetNameList();

/// q becomes the named preset over box, bent by amount (clamped to [-1, 1]): the box's top
/// edge is the envelope's side 3. Throws WarpError naming the valid presets for an unknown
/// name.
void presetEnvelope(RQuadrix& q, const std::string& name, double amount, const Box& box);

/**
 * q becomes the envelope stored in the record file at path, re-based onto box: its corners
 * and middle handles are mapped by the axis-parallel scale and shift that takes its source
 * rectangle onto box (side 3 onto the box's top, whatever the record's y direction), and box
 * becomes its source rectangle. A scale that differs in x and y refits arc sides through
 * their mapped handles. Throws WarpError when the file cannot be opened, the record cannot
 * be read or is followed by more bytes, or it holds non-finite values or a source rectangle
 * below 1e-8 in width or height; q is then unspecified.
 */
void loadEnvelope(RQuadrix& q, const std::string& path, const Box& box);

/// Stores q's record into file's temporary file. Throws WarpError on failure.
void saveEnvelope(RQuadrix& q, const AtomicFile& file);

}  // namespace warp
