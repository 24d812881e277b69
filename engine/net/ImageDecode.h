// Decoding image bytes (PNG, JPEG, BMP, GIF, TGA...) into RGBA textures.
#pragma once
#include <memory>
#include <span>
#include <string>

namespace qm {

struct Texture;

// The largest width or height accepted; bigger images are refused before their pixels are decoded.
inline constexpr int kMaxImageSide = 4096;

// The decoded image, or null with `error` saying why (not an image, damaged, too large).
std::shared_ptr<Texture> DecodeImage(std::span<const unsigned char> bytes, const std::string& name, std::string& error);

}  // namespace qm
