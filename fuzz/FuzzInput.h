// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Reads a fuzz input front to back: small numbers first, the rest as bytes.
// Reading past the end gives zeros, so every input is a valid one.
class FuzzInput final {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    // A number in [low, high].
    int inRange(int low, int high) { return low + byte() % (high - low + 1); }

    // Everything not read yet.
    QByteArray rest() {
        const auto* begin = reinterpret_cast<const char*>(m_data + m_pos);
        const QByteArray bytes(begin, qsizetype(m_size - m_pos));
        m_pos = m_size;
        return bytes;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
