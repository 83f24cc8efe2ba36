// decode_png_image (declared in tray_icon.h): gdk-pixbuf's PNG loader.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "tray_icon.h"

namespace quorvane {
namespace {

std::string take_message(GError* error, const char* otherwise) {
    std::string text = error != nullptr ? error->message : otherwise;
    if (error != nullptr) g_error_free(error);
    return text;
}

}  // namespace

Result<RgbaImage> decode_png_image(std::span<const std::uint8_t> png) {
    GError* error = nullptr;
    // Only the PNG loader: any other format the library knows is refused.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
    if (loader == nullptr) return fail(take_message(error, "no PNG loader"));
    const bool written = png.empty() || gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error);
    // Close in any case: the loader must be closed before it is freed.
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
    if (!written || !closed) {
        g_object_unref(loader);
        return fail(take_message(error, "the PNG could not be read"));
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf == nullptr || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
        g_object_unref(loader);
        return fail("the PNG gave no 8-bit RGB picture");
    }

    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guint8* rows = gdk_pixbuf_read_pixels(pixbuf);

    RgbaImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    auto* out = image.pixels.data();
    for (int y = 0; y < height; ++y) {
        // Rows are padded to the rowstride, except possibly the last one.
        const guint8* in = rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowstride);
        for (int x = 0; x < width; ++x, in += channels) {
            *out++ = in[0];
            *out++ = in[1];
            *out++ = in[2];
            *out++ = alpha ? in[3] : 0xff;
        }
    }
    g_object_unref(loader);
    return image;
}

}  // namespace quorvane
