// SPDX-License-Identifier: MIT
// Rasters for the pixel check of bent artwork: SVG files rendered by librsvg into a common
// pixel frame, a raster pulled back through a mapping, and the forgiving comparison of two
// rasters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pixel {

/// An axis-parallel rectangle in a document's root user space (y growing down).
struct View {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};

/// Premultiplied RGBA, 8 bits a channel, rows top to bottom.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Raster() = default;
    Raster(int w, int h)
        : width(w)
        , height(h)
        , rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {}
    std::uint8_t* at(int x, int y) {
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) *
                     4];
    }
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) *
                     4];
    }
};

/// A pixel frame: the rectangle of root user space a raster shows, at scale pixels per user
/// unit. Pixel (i, j) covers user x from x + i / scale to x + (i + 1) / scale.
struct Frame {
    View view;
    double scale = 1;
    int width() const;
    int height() const;
};

/**
 * The root's view of the SVG file at path, in its user units, as librsvg reads it: the
 * viewBox, or without one (0, 0, width, height) with the sizes in pixels at 96 per inch.
 * False with error set when the file cannot be read or the root gives neither. With
 * pageSize, also the root's width and height in pixels at 96 per inch, each NaN when it is
 * missing or relative (a percentage, em, ex).
 */
bool documentView(const std::string& path, View& view, std::string& error,
                  double* pageSize = nullptr);

/**
 * Renders the SVG file at path, whose root's view is docView, into a raster of frame's size,
 * with root user space placed as frame says (docView may lie anywhere in or around it).
 * False with error set on failure.
 */
bool renderSvg(const std::string& path, const View& docView, const Frame& frame, Raster& out,
               std::string& error);

/// Writes raster as a PNG file; false on failure.
bool savePng(const Raster& raster, const std::string& path);

/**
 * A raster of frame's size in which each pixel is source sampled (bilinear, transparent
 * outside) at the pull-back of the pixel's centre: pullBack takes a point of root user space
 * to the source point it comes from, in place, and returns false where it has none.
 */
Raster pullBack(const Raster& source, const Frame& sourceFrame, const Frame& frame,
                const std::function<bool(double& x, double& y)>& pullBack);

/// What compare found.
struct Comparison {
    /// Pixels inked (not near transparent) in either raster.
    long inked = 0;
    /// Inked pixels that the other raster does not match nearby, in either direction.
    long wrong = 0;
    /// The rasters drawn faintly, the wrong pixels in red.
    Raster marks;
    /// wrong / inked, 0 when nothing is inked.
    double share() const { return inked > 0 ? static_cast<double>(wrong) / inked : 0.0; }
};

/**
 * Compares two rasters of one size, forgiving antialiasing and edges that moved a little: a
 * pixel of a is wrong when some channel (premultiplied, 0 to 255) lies more than threshold
 * outside the range that channel takes over b's pixels within radius of the same place. The
 * same holds the other way round, and a place counts once when either way finds it wrong.
 * Only places inked (alpha above 1/8) in either raster can be wrong.
 */
Comparison compare(const Raster& a, const Raster& b, int threshold, int radius);

/// The pixels whose alpha exceeds 1/8, as (left, top, right, bottom) edges in pixels;
/// false for a raster with none.
bool inkBounds(const Raster& raster, double box[4]);

}  // namespace pixel
