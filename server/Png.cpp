#include "Png.h"

namespace {

std::uint32_t bigEndian32(std::string_view data, std::size_t at) {
    return std::uint32_t(std::uint8_t(data[at])) << 24 |
           std::uint32_t(std::uint8_t(data[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(data[at + 2])) << 8 |
           std::uint32_t(std::uint8_t(data[at + 3]));
}

} // namespace

std::optional<PngSize> pngSize(std::string_view data) {
    constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
    // signature, IHDR length and type, 13 bytes of IHDR data, its CRC
    if (data.size() < 8 + 8 + 13 + 4 || data.substr(0, 8) != signature)
        return std::nullopt;
    if (bigEndian32(data, 8) != 13 || data.substr(12, 4) != "IHDR")
        return std::nullopt;
    const PngSize size{bigEndian32(data, 16), bigEndian32(data, 20)};
    // The format allows 1 to 2^31 - 1 in each direction.
    if (size.width == 0 || size.height == 0 || size.width > 0x7fffffffu ||
        size.height > 0x7fffffffu)
        return std::nullopt;
    return size;
}
