// SPDX-License-Identifier: GPL-3.0-or-later
#include "korean_code_page.h"

#include "failure.h"

#include <windows.h>

namespace {
constexpr UINT koreanCodePage = 949;
}

// Windows' own table for code page 949, which Qt without ICU does not have.
// No best fit: a character the code page cannot hold is one '?', as ICU's
// table gives it on Linux, never a look-alike. Such a text goes one code
// point at a time, so an emoji (two UTF-16 units) or a lone surrogate is one
// '?' too; a text the code page holds whole goes in one call.
QByteArray inKoreanCodePage(const QString &text)
{
    if (!::IsValidCodePage(koreanCodePage))
        throw Failure(QStringLiteral("Code page windows-949 is not available on this system, so the text is not sent"));
    const auto *units = reinterpret_cast<const wchar_t *>(text.utf16());
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);  // at most two bytes a UTF-16 unit
    BOOL anyDefault = FALSE;
    const int whole = text.isEmpty()
                        ? 0
                        : ::WideCharToMultiByte(koreanCodePage, WC_NO_BEST_FIT_CHARS, units, int(text.size()),
                                                bytes.data(), int(bytes.size()), "?", &anyDefault);
    if (!anyDefault && (whole > 0 || text.isEmpty())) {
        bytes.truncate(whole);
        return bytes;
    }
    bytes.clear();
    for (qsizetype at = 0; at < text.size();) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const int width = pair ? 2 : 1;
        char out[8];
        BOOL usedDefault = FALSE;
        const int written = ::WideCharToMultiByte(koreanCodePage, WC_NO_BEST_FIT_CHARS, units + at, width, out,
                                                  int(sizeof out), "?", &usedDefault);
        if (written <= 0 || usedDefault)
            bytes.append('?');
        else
            bytes.append(out, written);
        at += width;
    }
    return bytes;
}
