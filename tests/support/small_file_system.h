// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file system of 64 KiB, mounted for a test and gone with it, for a disk
// that fills; empty reason() when it is there. Mounting needs root and a
// sandbox that allows it.

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

class SmallFileSystem {
public:
    SmallFileSystem()
    {
        if (!m_folder.isValid()
            || ::mount("tmpfs", m_folder.path().toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
            m_reason = QStringLiteral("cannot mount a 64 KiB tmpfs here: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallFileSystem()
    {
        if (m_reason.isEmpty())
            ::umount2(m_folder.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    const QString &reason() const { return m_reason; }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }
    QStringList files() const { return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_folder;
    QString m_reason;
};
