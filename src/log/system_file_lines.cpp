// SPDX-License-Identifier: GPL-3.0-or-later
// What both systems' SystemFile do alike after a failed write.
#include "system_file.h"

#include <unistd.h>

void SystemFile::cutBackToWholeLine(long long pieceStart, std::string_view taken)
{
    if (pieceStart < 0)
        return;
    const std::size_t lastLineEnd = taken.rfind('\n');
    const long long whole = pieceStart
                          + (lastLineEnd == std::string_view::npos ? 0 : static_cast<long long>(lastLineEnd + 1));
    // Nothing more to do if even this fails: the write's failure is told.
    [[maybe_unused]] const int cut = ::ftruncate(m_fd, off_t(whole));
}
