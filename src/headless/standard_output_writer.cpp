// SPDX-License-Identifier: GPL-3.0-or-later
#include "standard_output_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
// Written in pieces of at most this size, so the counts follow the reader
// closely and an abandoned writer stops soon.
constexpr std::size_t writePieceBytes = 64 << 10;

std::int64_t linesIn(std::string_view text)
{
    return std::int64_t(std::ranges::count(text, '\n'));
}
}  // namespace

// A chunk is one stream's text behind the byte that names the stream.
void StandardOutputWriter::hand(Stream stream, std::string_view text)
{
    std::string chunk = spareBuffer(text.size() + 1);
    chunk += char(stream);
    chunk += text;
    const std::int64_t lines = linesIn(text);
    RecordingWriter::hand(std::move(chunk), [this, lines, bytes = text.size()] {
        m_progress.linesHanded += lines;
        m_progress.bytesHanded += bytes;
    });
}

StandardOutputWriter::Progress StandardOutputWriter::progress() const
{
    return locked([this] { return m_progress; });
}

bool StandardOutputWriter::write(std::string &chunk)
{
    const int fd = chunk.front() == char(Stream::Error) ? STDERR_FILENO : STDOUT_FILENO;
    written(1);  // the stream's byte
    std::string_view rest = std::string_view(chunk).substr(1);
    while (!rest.empty()) {
        if (!stillWanted())
            return false;
        const std::size_t piece = std::min(rest.size(), writePieceBytes);
        const ssize_t wrote = ::write(fd, rest.data(), piece);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            const int error = wrote < 0 ? errno : EIO;
            locked([&] { m_progress.error = error; });
            return failed(QString::fromLocal8Bit(std::strerror(error)));
        }
        const std::string_view taken = rest.substr(0, std::size_t(wrote));
        written(taken.size(), [&] {
            m_progress.bytesWritten += taken.size();
            m_progress.linesWritten += linesIn(taken);
        });
        rest.remove_prefix(taken.size());
    }
    return true;
}
