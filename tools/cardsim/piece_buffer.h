// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console's bytes as they arrive, handed out piece by piece (as
// takeNextPiece splits them) in time linear in the bytes, however much
// is waiting.

#include <optional>
#include <string>
#include <string_view>

class PieceBuffer {
public:
    void append(std::string_view bytes);
    std::optional<std::string> next();
    // What arrived and is no whole piece yet (a frame still incomplete).
    std::string unfinished() const { return m_window + m_waiting.substr(m_offset); }

private:
    // takeNextPiece erases each piece from the front of what it splits, so
    // it only ever sees a short window; the rest is read from an offset and
    // compacted once most of it has been read.
    std::string m_waiting;
    std::size_t m_offset = 0;
    std::string m_window;
};
