#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size in the IHDR chunk, when `data` starts like a PNG file: the eight
// signature bytes, then IHDR as the first chunk. Nothing more is decoded.
std::optional<PngSize> pngSize(std::string_view data);
