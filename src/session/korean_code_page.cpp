// SPDX-License-Identifier: GPL-3.0-or-later
#include "korean_code_page.h"

#include "failure.h"

#include <QStringEncoder>

QByteArray inKoreanCodePage(const QString &text)
{
    return inCodePage(text, "windows-949");
}

// One code point at a time, because ICU's substitution leaves some
// characters out instead of writing '?' (a zero-width space, a variation
// selector, a high surrogate at the end); a code point that gives no bytes
// is one Windows writes as '?'. Stateless, so no call keeps a half of a
// surrogate pair for the next.
QByteArray inCodePage(const QString &text, const char *icuName)
{
    QStringEncoder encoder(icuName, QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        throw Failure(QStringLiteral("Code page %1 is not available on this system, so the text is not sent")
                          .arg(QLatin1String(icuName)));
    // Room for the whole text and the one code point encoded last.
    QByteArray bytes(encoder.requiredSpace(text.size()) + encoder.requiredSpace(2), Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype at = 0; at < text.size();) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        char *end = encoder.appendToBuffer(out, QStringView(text).mid(at, width));
        if (end == out)
            *end++ = '?';
        out = end;
        at += width;
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}
