// SPDX-License-Identifier: GPL-3.0-or-later
#include "system_file.h"

#include "open_for_writing.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

// Beside the file, so the rename stays on one file system. It gets the
// permissions of the file it replaces, which its owner chose; a new file is
// the owner's alone (it holds card numbers), whatever the umask. A symbolic
// link at the path is replaced, never written through, and lends nothing.
bool SystemFile::openTemporary(const QByteArray &path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporaryPath = path + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        m_fd = ::open(m_temporaryPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnlyMode);
        if (m_fd >= 0) {
            struct stat existing {};
            const bool replacesAFile = ::lstat(path.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
            [[maybe_unused]] const int chmodded = ::fchmod(m_fd,
                                                           replacesAFile ? existing.st_mode & 07777 : ownerOnlyMode);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    m_temporaryPath.clear();
    return failed(error);
}

bool SystemFile::write(std::string_view bytes)
{
    // Where this piece starts, so that a file the disk filled halfway through
    // it can be cut back to its last whole line (a pipe has no such place).
    const off_t pieceStart = ::lseek(m_fd, 0, SEEK_END);
    const std::string_view piece = bytes;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            cutBackToWholeLine(pieceStart, piece.substr(0, piece.size() - bytes.size()));
            return failed(error);
        }
        // A short write is no failure yet: the next one tells why.
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

bool SystemFile::commit()
{
    if (m_fd < 0)
        return false;
    if (m_mode == Mode::Replace && ::fsync(m_fd) != 0 && errno != EINVAL) {
        const int error = errno;
        discard();
        return failed(error);
    }
    const int closed = ::close(m_fd);
    const int closeError = errno;
    m_fd = -1;
    if (closed != 0 && closeError != EINTR) {
        discard();
        return failed(closeError);
    }
    if (m_mode == Mode::Replace) {
        if (::rename(m_temporaryPath.constData(), m_path.constData()) != 0) {
            const int error = errno;
            discard();
            return failed(error);
        }
        m_temporaryPath.clear();
    }
    return true;
}

void SystemFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporaryPath.isEmpty()) {
        ::unlink(m_temporaryPath.constData());
        m_temporaryPath.clear();
    }
}

bool SystemFile::failed(int error)
{
    char buffer[256];
    m_error = QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
    return false;
}
