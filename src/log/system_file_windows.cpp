// SPDX-License-Identifier: GPL-3.0-or-later
// SystemFile on Windows: the same calls through the C runtime's descriptors,
// the file opened by openForWriting (owner-only when made, never through a
// reparse point), and the replacement put in place with MoveFileEx, which,
// unlike the runtime's rename, replaces a file that is there. A replaced
// file's own access list is not carried over: the new one is the owner's.
#include "system_file.h"

#include "open_for_writing.h"

#include <QRandomGenerator>

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <unistd.h>

SystemFile::~SystemFile()
{
    discard();
}

bool SystemFile::open(const QString &path, Mode mode)
{
    discard();
    m_mode = mode;
    m_path = pathForOpening(path);
    m_error.clear();
    if (mode == Mode::Replace)
        return openTemporary(m_path);
    m_fd = openForWriting(m_path.constData(), O_CREAT | O_APPEND);
    if (m_fd < 0)
        m_error = openForWritingFailure(m_path.constData(), errno);
    return m_fd >= 0;
}

bool SystemFile::openTemporary(const QByteArray &path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporaryPath = path + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        m_fd = openForWriting(m_temporaryPath.constData(), O_CREAT | O_EXCL);
        if (m_fd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    m_temporaryPath.clear();
    return failed(error);
}

bool SystemFile::write(std::string_view bytes)
{
    const off_t pieceStart = ::lseek(m_fd, 0, SEEK_END);
    const std::string_view piece = bytes;
    while (!bytes.empty()) {
        const int written = ::_write(m_fd, bytes.data(), unsigned(std::min<std::size_t>(bytes.size(), 1u << 30)));
        if (written < 0) {
            const int error = errno;
            cutBackToWholeLine(pieceStart, piece.substr(0, piece.size() - bytes.size()));
            return failed(error);
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

bool SystemFile::commit()
{
    if (m_fd < 0)
        return false;
    if (m_mode == Mode::Replace && ::_commit(m_fd) != 0 && errno != EBADF) {
        const int error = errno;
        discard();
        return failed(error);
    }
    const int closed = ::_close(m_fd);
    const int closeError = errno;
    m_fd = -1;
    if (closed != 0) {
        discard();
        return failed(closeError);
    }
    if (m_mode == Mode::Replace) {
        const std::wstring from = QString::fromUtf8(m_temporaryPath).toStdWString();
        const std::wstring to = QString::fromUtf8(m_path).toStdWString();
        if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            discard();
            return failed(::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO);
        }
        m_temporaryPath.clear();
    }
    return true;
}

void SystemFile::discard()
{
    if (m_fd >= 0) {
        ::_close(m_fd);
        m_fd = -1;
    }
    if (!m_temporaryPath.isEmpty()) {
        ::DeleteFileW(QString::fromUtf8(m_temporaryPath).toStdWString().c_str());
        m_temporaryPath.clear();
    }
}

bool SystemFile::failed(int error)
{
    m_error = QString::fromLocal8Bit(std::strerror(error));
    return false;
}
