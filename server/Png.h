// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size in the IHDR chunk, when `data` is shaped like a whole PNG file: the
// eight signature bytes, IHDR as the first chunk with a matching CRC, and the
// empty IEND chunk as the last twelve bytes. The image data between them is not
// decoded.
std::optional<PngSize> pngSize(std::string_view data);
