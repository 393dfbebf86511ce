// SPDX-License-Identifier: MIT
#include "PixelRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace pixel {
namespace {

// librsvg's own default is 90 per inch; CSS, and so the tool, take 96.
constexpr double kDpi = 96.0;

// On success the caller owns the handle and releases it with g_object_unref. On failure the result
// is null and error holds the path and the reason.
RsvgHandle* openSvg(const std::string& path, std::string& error) {
    GError* err = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &err);
    if (handle == nullptr) {
        error = path + ": " + (err != nullptr ? err->message : "cannot be read");
        if (err != nullptr) {
            g_error_free(err);
        }
        return nullptr;
    }
    // Set before any caller asks for sizes or renders, since physical units such as mm are
    // resolved with it.
    rsvg_handle_set_dpi(handle, kDpi);
    return handle;
}

// Cairo's ARGB32 holds one native-endian word a pixel, premultiplied like Raster.
Raster fromSurface(cairo_surface_t* surface) {
    // Completes pending drawing, so that the memory read below holds the final pixels.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    Raster out(w, h);
    for (int y = 0; y < h; ++y) {
        // The stride counts bytes and may exceed 4 * w, so each row is found from it and not from
        // the width.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = row[x];
            std::uint8_t* p = out.at(x, y);
            // Shifting the word, not reading its bytes, keeps this independent of byte order:
            // 0x80402010 gives red 0x40, green 0x20, blue 0x10 and alpha 0x80.
            p[0] = static_cast<std::uint8_t>(v >> 16);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v);
            p[3] = static_cast<std::uint8_t>(v >> 24);
        }
    }
    return out;
}

// The largest difference over the four channels, alpha included, and not their sum.
int channelDifference(const std::uint8_t* a, const std::uint8_t* b) {
    int d = 0;
    for (int c = 0; c < 4; ++c) {
        d = std::max(d, std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])));
    }
    return d;
}

struct Offset {
    int dx;
    int dy;
};

// The offsets within radius of a pixel, without the centre, which matched() handles itself. Radius
// 0 gives none, radius 1 the four direct neighbours, radius 2 twelve.
std::vector<Offset> disc(int radius) {
    std::vector<Offset> out;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= radius * radius) {
                out.push_back({dx, dy});
            }
        }
    }
    return out;
}

// Whether a's pixel at (x, y) is matched near the same place in b: each of its channels lies
// within threshold of the range that channel takes over b's pixels in the disc around it.
// An antialiased pixel blends the colours on both sides of an edge, so it passes wherever b
// has those colours nearby, at a corner as well as along an edge.
bool matched(const Raster& a, const Raster& b, int x, int y, int threshold,
             const std::vector<Offset>& near) {
    const std::uint8_t* p = a.at(x, y);
    const std::uint8_t* same = b.at(x, y);
    // A shortcut for the common case. The range below starts from this same pixel, so the full
    // test would accept it too.
    if (channelDifference(p, same) <= threshold) {
        return true;
    }
    int lo[4], hi[4];
    for (int c = 0; c < 4; ++c) {
        lo[c] = hi[c] = same[c];
    }
    for (const Offset& o : near) {
        const int qx = x + o.dx;
        const int qy = y + o.dy;
        // Neighbours beyond b's border are skipped and do not widen the range.
        if (qx >= 0 && qy >= 0 && qx < b.width && qy < b.height) {
            const std::uint8_t* q = b.at(qx, qy);
            for (int c = 0; c < 4; ++c) {
                lo[c] = std::min(lo[c], static_cast<int>(q[c]));
                hi[c] = std::max(hi[c], static_cast<int>(q[c]));
            }
        }
    }
    for (int c = 0; c < 4; ++c) {
        // With a threshold of 10 and nearby values from 200 to 220, anything from 190 to 230
        // passes. The channels are tested independently, so their extremes may come from different
        // neighbours.
        if (p[c] < lo[c] - threshold || p[c] > hi[c] + threshold) {
            return false;
        }
    }
    return true;
}

// An absolute length in pixels, NaN for a relative one.
double pixels(const RsvgLength& length) {
    // Each absolute unit goes through inches: 25.4 mm, 72 pt and 6 pc all give 96 pixels.
    // Percentages and font-relative units fall to the default.
    switch (length.unit) {
        case RSVG_UNIT_PX:
            return length.length;
        case RSVG_UNIT_IN:
            return length.length * kDpi;
        case RSVG_UNIT_CM:
            return length.length * kDpi / 2.54;
        case RSVG_UNIT_MM:
            return length.length * kDpi / 25.4;
        case RSVG_UNIT_PT:
            return length.length * kDpi / 72;
        case RSVG_UNIT_PC:
            return length.length * kDpi / 6;
        default:
            return std::nan("");
    }
}

}  // namespace

// A partly covered last pixel counts as a whole one, so 10.2 gives 11. The small subtraction keeps
// rounding noise from adding a column, so 10.0000001 stays 10. The result is at least 1, even for
// an empty view.
int Frame::width() const {
    return std::max(1, static_cast<int>(std::ceil(view.w * scale - 1e-6)));
}

int Frame::height() const {
    return std::max(1, static_cast<int>(std::ceil(view.h * scale - 1e-6)));
}

// Finds the rectangle of root user space that the document shows. pageSize may be null; otherwise
// it must have room for two doubles, width then height in pixels. On failure view is left as it
// was.
bool documentView(const std::string& path, View& view, std::string& error, double* pageSize) {
    RsvgHandle* handle = openSvg(path, error);
    if (handle == nullptr) {
        return false;
    }
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width, height;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height,
                                         &hasViewBox, &viewBox);
    // Filled whether or not there is a viewBox, and even if the function then fails. NaN marks a
    // size that is missing or relative.
    if (pageSize != nullptr) {
        pageSize[0] = hasWidth ? pixels(width) : std::nan("");
        pageSize[1] = hasHeight ? pixels(height) : std::nan("");
    }
    bool ok = true;
    // A viewBox takes precedence, since it defines the root's user units. Without one, a user unit
    // is a pixel and the view starts at the origin.
    if (hasViewBox) {
        view = {viewBox.x, viewBox.y, viewBox.width, viewBox.height};
    } else {
        double w = 0, h = 0;
        if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w > 0 && h > 0) {
            view = {0, 0, w, h};
        } else {
            error = path + ": the root has neither a viewBox nor an absolute width and height";
            ok = false;
        }
    }
    g_object_unref(handle);
    return ok;
}

// Draws the document into a raster of the frame's size, with docView being the view documentView()
// finds for it. On failure out is not changed.
bool renderSvg(const std::string& path, const View& docView, const Frame& frame, Raster& out,
               std::string& error) {
    RsvgHandle* handle = openSvg(path, error);
    if (handle == nullptr) {
        return false;
    }
    // A new image surface is fully transparent, so whatever the document leaves unpainted keeps
    // alpha 0.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.width(), frame.height());
    cairo_t* cr = cairo_create(surface);
    // The whole document fitted to the rectangle its view covers in the frame: with the
    // view's own aspect ratio, that maps root user space by the frame's scale and offset.
    const RsvgRectangle viewport = {(docView.x - frame.view.x) * frame.scale,
                                    (docView.y - frame.view.y) * frame.scale,
                                    docView.w * frame.scale, docView.h * frame.scale};
    // For example, a docView of 100 by 50 at the origin, in a frame whose view starts at (-10,
    // -10) with scale 2, gets the viewport (20, 20, 200, 100).
    GError* err = nullptr;
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &err) != FALSE;
    if (!ok) {
        error = path + ": " + (err != nullptr ? err->message : "cannot be rendered");
        if (err != nullptr) {
            g_error_free(err);
        }
    } else {
        out = fromSurface(surface);
    }
    // fromSurface() has already copied the pixels, so the surface can go.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return ok;
}

// Packs the channels in the reverse of fromSurface(). The raster must be premultiplied, as Cairo
// expects of ARGB32.
bool savePng(const Raster& raster, const std::string& path) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster.width, raster.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < raster.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < raster.width; ++x) {
            const std::uint8_t* p = raster.at(x, y);
            row[x] = static_cast<std::uint32_t>(p[3]) << 24 |
                     static_cast<std::uint32_t>(p[0]) << 16 |
                     static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        }
    }
    // Tells Cairo that the pixels were changed behind its back, which it requires before it uses
    // the surface again.
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// Resamples source into frame by walking the output pixels, so no holes appear where the mapping
// stretches. The callback, which hides this function's name inside the body, turns a point of the
// frame's view into one of the source's view in place, and returns false where there is none.
Raster pullBack(const Raster& source, const Frame& sourceFrame, const Frame& frame,
                const std::function<bool(double& x, double& y)>& pullBack) {
    Raster out(frame.width(), frame.height());
    // Outside the source everything reads as transparent, so the image fades out over its border
    // texels.
    auto texel = [&](int x, int y, int c) -> double {
        if (x < 0 || y < 0 || x >= source.width || y >= source.height) {
            return 0.0;
        }
        return source.at(x, y)[c];
    };
    for (int j = 0; j < out.height; ++j) {
        for (int i = 0; i < out.width; ++i) {
            // The pixel's centre in user space: with scale 2 and a view starting at 0, pixel 0
            // maps to 0.25.
            double x = frame.view.x + (i + 0.5) / frame.scale;
            double y = frame.view.y + (j + 0.5) / frame.scale;
            // A point that is not finite must be dropped here, because converting it to int below
            // would be undefined.
            if (!pullBack(x, y) || !std::isfinite(x) || !std::isfinite(y)) {
                continue;
            }
            // Texel centres sit at half-integers.
            const double u = (x - sourceFrame.view.x) * sourceFrame.scale - 0.5;
            // With a source scale of 2 and a view starting at 0, y = 0.25 gives 0, exactly the
            // first row.
            const double v = (y - sourceFrame.view.y) * sourceFrame.scale - 0.5;
            // Farther out than this, none of the four texels lies in the source. The test also
            // keeps the conversions to int in range.
            if (u < -1 || v < -1 || u > source.width || v > source.height) {
                continue;
            }
            // Floor and not truncation, so that -0.25 gives texel -1 with weight 0.75 on texel 0.
            const int u0 = static_cast<int>(std::floor(u));
            const int v0 = static_cast<int>(std::floor(v));
            const double fu = u - u0;
            const double fv = v - v0;
            std::uint8_t* p = out.at(i, j);
            for (int c = 0; c < 4; ++c) {
                // Blends along x in the two rows, then along y between them. Premultiplied
                // channels can be averaged directly, without colour leaking from transparent
                // texels.
                const double top = texel(u0, v0, c) * (1 - fu) + texel(u0 + 1, v0, c) * fu;
                const double bottom =
                    texel(u0, v0 + 1, c) * (1 - fu) + texel(u0 + 1, v0 + 1, c) * fu;
                p[c] = static_cast<std::uint8_t>(
                    std::lround(std::clamp(top * (1 - fv) + bottom * fv, 0.0, 255.0)));
            }
        }
    }
    return out;
}

// Counts the inked pixels and the wrong ones among them, and paints a picture of the result. The
// loops run over a's size and read b at the same places, so both rasters must have the same size.
Comparison compare(const Raster& a, const Raster& b, int threshold, int radius) {
    Comparison result;
    result.marks = Raster(a.width, a.height);
    const std::vector<Offset> near = disc(radius);
    // Pixels with alpha up to 32 in both rasters count neither as inked nor as wrong, though they
    // still appear in the picture.
    const int inkAlpha = 32;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const std::uint8_t* pa = a.at(x, y);
            const std::uint8_t* pb = b.at(x, y);
            std::uint8_t* m = result.marks.at(x, y);
            const bool inked = pa[3] > inkAlpha || pb[3] > inkAlpha;
            result.inked += inked ? 1 : 0;
            // Both directions are needed. If a lacks a thin line that b has, a's blank pixel finds
            // blank neighbours in b and passes; only b's line pixel, looked up in a, fails.
            const bool wrong = inked && (!matched(a, b, x, y, threshold, near) ||
                                         !matched(b, a, x, y, threshold, near));
            if (wrong) {
                ++result.wrong;
                m[0] = 230;
                m[1] = 0;
                m[2] = 0;
                m[3] = 255;
                continue;
            }
            // Both drawn over white and lightened, so that the red stands out.
            for (int c = 0; c < 3; ++c) {
                // Over white a premultiplied channel becomes c + 255 - alpha, and this averages
                // the two rasters. Opaque black against nothing gives (510 - 255) / 2 = 127, which
                // is lightened to 255 - 128 / 3 = 213.
                const int over = (pa[c] + pb[c] + 2 * 255 - pa[3] - pb[3]) / 2;
                m[c] = static_cast<std::uint8_t>(255 - (255 - over) / 3);
            }
            m[3] = 255;
        }
    }
    return result;
}

// Writes left, top, right and bottom in pixels, with right and bottom one past the last inked
// pixel: a single one at (3, 5) gives 3, 5, 4, 6. The alpha limit equals the one in compare().
bool inkBounds(const Raster& raster, double box[4]) {
    int left = raster.width, top = raster.height, right = -1, bottom = -1;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            if (raster.at(x, y)[3] > 32) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    // Still -1 only if no pixel was inked; box is then left untouched.
    if (right < 0) {
        return false;
    }
    box[0] = left;
    box[1] = top;
    box[2] = right;
    box[3] = bottom;
    return true;
}

}  // namespace pixel
