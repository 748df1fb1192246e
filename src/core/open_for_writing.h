// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening a file to record into (a log recording, a capture), safely: such
// files hold card numbers.
//
// - A file it creates is the owner's alone (mode 0600, whatever the umask);
//   a file that is already there keeps its permissions, which its owner
//   chose.
// - A symbolic link at the path is not followed (errno ELOOP): a link
//   planted where a recording is expected must not make the console write
//   over the file it points to.
// - A named pipe that no program reads yet would hold open() until a reader
//   comes, and with it the window or the headless console's signal
//   handling; such a pipe is refused at once instead (errno ENXIO, "No such
//   device or address"). Once open, the descriptor blocks as any other:
//   writes happen on a writer thread.

#include <QString>

// A path as the bytes openForWriting takes: the file name encoding on POSIX
// (QFile::encodeName); UTF-8 on Windows, where encodeName gives the ANSI code
// page, which cannot hold every name (a Korean folder on an English
// system), and openForWriting opens the name in UTF-16.
QByteArray pathForOpening(const QString &path);

// `flags` add to O_WRONLY | O_CLOEXEC (O_CREAT, O_APPEND, O_TRUNC). The
// descriptor, or -1 with errno set.
int openForWriting(const char *path, int flags);

// Why openForWriting failed on path with `error`, in words for the
// operator: a symbolic link is named as such, anything else with the
// system's reason.
QString openForWritingFailure(const char *path, int error);

// The mode a file made to hold a recording or a saved log gets.
inline constexpr unsigned ownerOnlyMode = 0600;
