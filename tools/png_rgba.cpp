// Build-time tool: decodes a PNG into raw 8-bit RGBA rows, top to bottom, the form
// of the window icon built into the program.
//
//   png_rgba <in.png> <out.rgba>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_rgba <in.png> <out.rgba>\n");
    return 2;
  }
  GError* error = nullptr;
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> loaded(
      gdk_pixbuf_new_from_file(argv[1], &error), g_object_unref);
  if (!loaded) {
    std::fprintf(stderr, "png_rgba: %s: %s\n", argv[1], error->message);
    g_error_free(error);
    return 1;
  }
  // Pictures without transparency are given an opaque alpha channel.
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf(
      gdk_pixbuf_add_alpha(loaded.get(), FALSE, 0, 0, 0), g_object_unref);
  int width = gdk_pixbuf_get_width(pixbuf.get());
  int height = gdk_pixbuf_get_height(pixbuf.get());
  int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  for (int row = 0; row < height; ++row) {
    out.write(reinterpret_cast<const char*>(pixels + static_cast<std::size_t>(row) * stride),
              static_cast<std::streamsize>(width) * 4);
  }
  if (!out.flush()) {
    std::fprintf(stderr, "png_rgba: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
