// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What this test process uses: descriptors held and CPU time spent.

#include <QDir>

#include <sys/resource.h>

namespace usage {

// Sockets only: the toolkit opens descriptors of its own as it goes.
inline int openSocketCount()
{
    int sockets = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &entry : descriptors.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        sockets += QFile::symLinkTarget(entry.filePath()).contains(QLatin1String("socket:"));
    return sockets;
}

inline double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
         + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace usage
