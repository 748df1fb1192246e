#include "open_for_writing.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int openForWriting(const char *path, int flags)
{
    const int fd = ::open(path, flags | O_WRONLY | O_CLOEXEC | O_NONBLOCK, 0666);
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
