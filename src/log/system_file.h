// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file written through the system's own calls, so that every failure is
// told with the system's reason. (Qt's file classes say "Unknown error" when
// a full disk has taken part of a write: the short write sets no error, and
// the write after it is never tried.)

#include <QByteArray>
#include <QString>

#include <string_view>

class SystemFile {
public:
    enum class Mode {
        Append,   // to the end of the file, made owner-only when missing; never through a symbolic link
        Replace,  // into a temporary file beside it, put in its place by commit(): owner-only, or
                  // with the permissions of the file it replaces
    };

    SystemFile() = default;
    // Closes it; a Replace that was not committed leaves no file behind.
    ~SystemFile();
    SystemFile(const SystemFile &) = delete;
    SystemFile &operator=(const SystemFile &) = delete;

    bool open(const QString &path, Mode mode);
    // Writes every byte, or fails with the system's reason; a regular file
    // then ends with the last whole line the bytes held (a pipe may have
    // taken part of one).
    bool write(std::string_view bytes);
    // Append: closes the file. Replace: makes the written bytes durable and
    // puts them in place of the file at the path, all or nothing.
    bool commit();
    // Closes the file; a Replace is dropped with its temporary file.
    void discard();

    bool isOpen() const { return m_fd >= 0; }
    // Why the last call failed, in the system's words.
    const QString &error() const { return m_error; }

private:
    bool failed(int error);
    bool openTemporary(const QByteArray &path);
    // After a failed write: the file ends with the last whole line of what
    // it took of the piece that began at pieceStart (-1: not a seekable file).
    void cutBackToWholeLine(long long pieceStart, std::string_view taken);

    int m_fd = -1;
    Mode m_mode = Mode::Append;
    QByteArray m_path;
    QByteArray m_temporaryPath;
    QString m_error;
};
