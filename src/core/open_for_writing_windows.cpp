// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a recording's file on Windows, with what 0600 and "never through
// a symbolic link" mean there: a file it creates has a protected access
// list that grants the user who runs the console alone (nothing inherited
// from the folder); a reparse point at the path (a symbolic link, a
// junction) is opened as itself and refused, never followed. A named pipe
// without a server is refused at once by the system, as on Linux.
#include "open_for_writing.h"

#include <QObject>

#include <windows.h>
// after windows.h
#include <sddl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <string>

namespace {

int errnoFor(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_PIPE_BUSY:
    case ERROR_PIPE_NOT_CONNECTED: return ENXIO;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_WRITE_PROTECT: return EROFS;
    default: return EIO;
    }
}

// "D:P(A;;FA;;;<the user's SID>)": full access for the user, no one else,
// nothing inherited.
std::wstring ownerOnlyDescriptor()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
    std::wstring descriptor;
    if (::GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
        wchar_t *sid = nullptr;
        if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.get())->User.Sid, &sid)) {
            descriptor = std::wstring(L"D:P(A;;FA;;;") + sid + L")";
            ::LocalFree(sid);
        }
    }
    ::CloseHandle(token);
    return descriptor;
}

HANDLE createOwnerOnly(const std::wstring &path, DWORD access)
{
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring text = ownerOnlyDescriptor();
    if (text.empty()
        || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return INVALID_HANDLE_VALUE;  // never a file others could read
    attributes.lpSecurityDescriptor = descriptor;
    const HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    const DWORD error = ::GetLastError();
    ::LocalFree(descriptor);
    ::SetLastError(error);
    return file;
}

bool isReparsePoint(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information = {};
    return ::GetFileInformationByHandle(file, &information)
        && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A file that is there, opened as itself; a link is refused (ELOOP).
HANDLE openExisting(const std::wstring &path, DWORD access, bool truncate)
{
    const HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return file;
    if (isReparsePoint(file)) {
        ::CloseHandle(file);
        errno = ELOOP;
        return INVALID_HANDLE_VALUE;
    }
    if (truncate && ::GetFileType(file) == FILE_TYPE_DISK && !::SetEndOfFile(file)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        ::SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

HANDLE openOrCreate(const std::wstring &path, DWORD access, int flags)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const HANDLE created = createOwnerOnly(path, access);
        if (created != INVALID_HANDLE_VALUE || (flags & O_EXCL))
            return created;
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
        const HANDLE existing = openExisting(path, access, (flags & O_TRUNC) != 0);
        if (existing != INVALID_HANDLE_VALUE || errno == ELOOP || ::GetLastError() != ERROR_FILE_NOT_FOUND)
            return existing;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

QByteArray pathForOpening(const QString &path)
{
    return path.toUtf8();
}

int openForWriting(const char *path, int flags)
{
    const std::wstring widePath = QString::fromUtf8(path).toStdWString();
    // Appending: every write goes to the end, whoever else writes the file.
    const DWORD access = (flags & O_APPEND) ? (FILE_APPEND_DATA | SYNCHRONIZE | FILE_READ_ATTRIBUTES)
                                            : (GENERIC_WRITE | FILE_READ_ATTRIBUTES);
    errno = 0;
    const HANDLE file = (flags & O_CREAT) ? openOrCreate(widePath, access, flags)
                                          : openExisting(widePath, access, (flags & O_TRUNC) != 0);
    if (file == INVALID_HANDLE_VALUE) {
        if (errno != ELOOP)
            errno = errnoFor(::GetLastError());
        return -1;
    }
    const int fd = ::_open_osfhandle(intptr_t(file), _O_WRONLY | _O_BINARY | ((flags & O_APPEND) ? _O_APPEND : 0));
    if (fd < 0) {
        ::CloseHandle(file);
        errno = EMFILE;
    }
    return fd;
}

QString openForWritingFailure(const char *, int error)
{
    if (error == ELOOP)
        return QObject::tr("it is a symbolic link, and a recording is never written through one");
    return QString::fromLocal8Bit(std::strerror(error));
}
