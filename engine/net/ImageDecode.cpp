/*
 * Turns encoded image bytes into a texture with four bytes per pixel, using stb_image. DecodeImage
 * first reads only the image's header, checks the size, and then decodes the pixels and copies
 * them into the texture. Each failure returns null and fills the error text; on success the error
 * text is left untouched.
 */
#include "engine/net/ImageDecode.h"

#include <climits>

#include "engine/ui/UI.h"

// The decoder's functions stay private to this file, so no other user of the library can clash.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
// The decoder's own limit on a side, equal to kMaxImageSide. Change the two together, or the
// smaller one stays in force.
#define STBI_MAX_DIMENSIONS 4096
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace qm {

std::shared_ptr<Texture> DecodeImage(std::span<const unsigned char> bytes, const std::string& name, std::string& error) {
  if (bytes.empty()) {
    error = "Image could not be decoded: no data";
    return nullptr;
  }
  // The library takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    error = "Image could not be decoded: too many bytes";
    return nullptr;
  }
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels)) {
    error = std::string("Image could not be decoded: ") + stbi_failure_reason();
    return nullptr;
  }
  // With both sides at most 4096, the pixels take at most 4096 * 4096 * 4 bytes, which is 64 MiB.
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    error = "Image could not be decoded: " + std::to_string(w) + " x " + std::to_string(h) + " is too large";
    return nullptr;
  }
  // The final 4 asks for RGBA whatever the image holds. The variable channels still receives the
  // image's own count, so sizes below must use 4 instead.
  unsigned char* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
  if (!pixels) {
    error = std::string("Image could not be decoded: ") + stbi_failure_reason();
    return nullptr;
  }
  auto tex = std::make_shared<Texture>();
  tex->name = name;
  tex->width = w;
  tex->height = h;
  tex->pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return tex;
}

}  // namespace qm
