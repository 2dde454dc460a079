// SPDX-License-Identifier: GPL-3.0-or-later
#include "Png.h"

namespace {

std::uint32_t bigEndian32(std::string_view data, std::size_t at) {
    return std::uint32_t(std::uint8_t(data[at])) << 24 |
           std::uint32_t(std::uint8_t(data[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(data[at + 2])) << 8 |
           std::uint32_t(std::uint8_t(data[at + 3]));
}

// The CRC-32 of PNG chunks (ISO 3309), bit by bit: it only ever covers a few bytes here.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

} // namespace

std::optional<PngSize> pngSize(std::string_view data) {
    constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
    // length 0, "IEND", and the CRC of "IEND"
    constexpr std::string_view iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    // signature, IHDR length and type, 13 bytes of IHDR data, its CRC
    constexpr std::size_t headerEnd = 8 + 8 + 13 + 4;
    if (data.size() < headerEnd + iend.size() || data.substr(0, 8) != signature)
        return std::nullopt;
    if (bigEndian32(data, 8) != 13 || data.substr(12, 4) != "IHDR")
        return std::nullopt;
    if (crc32(data.substr(12, 4 + 13)) != bigEndian32(data, 29))
        return std::nullopt;
    if (data.substr(data.size() - iend.size()) != iend)
        return std::nullopt;
    const PngSize size{bigEndian32(data, 16), bigEndian32(data, 20)};
    // The format allows 1 to 2^31 - 1 in each direction.
    if (size.width == 0 || size.height == 0 || size.width > 0x7fffffffu ||
        size.height > 0x7fffffffu)
        return std::nullopt;
    return size;
}
