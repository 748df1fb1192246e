#pragma once
// Opening a file to write into without waiting for it. A named pipe that no
// program reads yet would hold open() until a reader comes, and with it the
// window or the headless console's signal handling; such a pipe is refused
// at once instead (errno ENXIO, "No such device or address"). Once open, the
// descriptor blocks as any other: writes happen on a writer thread.

// `flags` add to O_WRONLY | O_CLOEXEC (O_CREAT, O_APPEND, O_TRUNC, ...); a
// new file gets the usual 0666 less the umask. The descriptor, or -1 with
// errno set.
int openForWriting(const char *path, int flags);
