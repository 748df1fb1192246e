// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece_buffer.h"

#include "frame_reader.h"

#include <algorithm>

namespace {
// Holds the longest frame (STX, LEN 255 and the 255 bytes it counts) with
// room to spare; free text longer than this comes out in pieces this long.
constexpr std::size_t windowBytes = 1024;
}  // namespace

void PieceBuffer::append(std::string_view bytes)
{
    m_waiting.append(bytes);
}

std::optional<std::string> PieceBuffer::next()
{
    const std::size_t moved = std::min(windowBytes - std::min(windowBytes, m_window.size()),
                                       m_waiting.size() - m_offset);
    m_window.append(m_waiting, m_offset, moved);
    m_offset += moved;
    if (m_offset == m_waiting.size()) {
        m_waiting.clear();
        m_offset = 0;
    } else if (m_offset >= m_waiting.size() / 2) {
        m_waiting.erase(0, m_offset);
        m_offset = 0;
    }
    return takeNextPiece(m_window);
}
