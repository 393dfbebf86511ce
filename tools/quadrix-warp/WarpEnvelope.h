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

/// The most middle handles a side of a stored envelope may have unless told otherwise.
constexpr int kDefaultMaxHandles = 256;

/**
 * q becomes the envelope stored in the record file at path, re-based onto box: its corners
 * and middle handles are mapped by the axis-parallel scale and shift that takes its source
 * rectangle onto box (side 3 onto the box's top, whatever the record's y direction), and box
 * becomes its source rectangle. A scale that differs in x and y refits arc sides through
 * their mapped handles.
 *
 * The record is the current layout, or the older single-precision one (leading word 1, every
 * real value a 4-byte float): the layout whose fixed part gives side codes that account for
 * the file's exact size is taken, the current one first. The side codes are read, and a side
 * with more than maxHandles middle handles refused, before anything else of the record.
 *
 * Throws WarpError naming the file when it cannot be opened or is not a regular file, the
 * record cannot be read or is followed by more bytes, a side has too many middle handles,
 * it holds non-finite values or a source rectangle below 1e-8 in width or height; q is then
 * unspecified.
 */
void loadEnvelope(RQuadrix& q, const std::string& path, const Box& box,
                  int maxHandles = kDefaultMaxHandles);

/// Stores q's record into file's temporary file. Throws WarpError on failure.
void saveEnvelope(RQuadrix& q, const AtomicFile& file);

}  // namespace warp
