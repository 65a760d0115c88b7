#pragma once
// A program icon as a PNG file, for the desktop's icon themes: the bitmap's pixels, each scaled up
// by a whole factor (every pixel a square of factor x factor), as 8-bit RGB, or RGBA when the
// bitmap has an opacity per pixel. The image data is stored uncompressed, so nothing beyond the
// C++ library is needed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/DisplayList.h"

namespace ostra_tools {

std::vector<uint8_t> IconPng(const plat::BitmapData& bitmap, int factor);

// Writes IconPng(bitmap, factor) to `path`; false when the file cannot be written.
bool WriteIconPng(const plat::BitmapData& bitmap, int factor, const std::string& path);

}  // namespace ostra_tools
