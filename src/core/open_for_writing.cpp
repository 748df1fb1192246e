// SPDX-License-Identifier: GPL-3.0-or-later
#include "open_for_writing.h"

#include <QFile>
#include <QObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int openFlags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;

// A new file is made with O_EXCL, so that it is known to be ours and may be
// given its mode; a file that is there is opened as it is. Between the two
// another program may make or remove the file, so they are tried a few times.
int openOrCreate(const char *path, int flags)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int created = ::open(path, flags | openFlags | O_CREAT | O_EXCL, ownerOnlyMode);
        if (created >= 0) {
            // The umask may have taken bits away; 0600 is meant whatever it
            // is. A file system without modes (FAT) refuses, and keeps what
            // open() gave, never more than 0600.
            [[maybe_unused]] const int chmodded = ::fchmod(created, ownerOnlyMode);
            return created;
        }
        if (errno != EEXIST)
            return -1;
        const int existing = ::open(path, flags | openFlags);
        if (existing >= 0 || errno != ENOENT)
            return existing;
    }
    return -1;
}

}  // namespace

QByteArray pathForOpening(const QString &path)
{
    return QFile::encodeName(path);
}

int openForWriting(const char *path, int flags)
{
    const int fd = (flags & O_CREAT) ? openOrCreate(path, flags & ~O_CREAT) : ::open(path, flags | openFlags);
    if (fd < 0)
        return -1;
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

QString openForWritingFailure(const char *path, int error)
{
    struct stat link {};
    if (error == ELOOP && ::lstat(path, &link) == 0 && S_ISLNK(link.st_mode))
        return QObject::tr("it is a symbolic link, and a recording is never written through one");
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}
