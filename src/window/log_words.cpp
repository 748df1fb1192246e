// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_words.h"

#include <algorithm>

namespace {

// Finds word stops by splitting a line into runs of separators, runs of spaces and runs of
// everything else. Both searches pass over one run of separators or other characters; the forward
// one then skips the spaces after it, the backward one skips spaces first.
bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case '.':
    case ',':
    case '?':
    case '!':
    case '@':
    case '#':
    case '$':
    case ':':
    case ';':
    case '-':
    case '<':
    case '>':
    case '[':
    case ']':
    case '(':
    case ')':
    case '{':
    case '}':
    case '=':
    case '/':
    case '+':
    case '%':
    case '&':
    case '^':
    case '*':
    case '\'':
    case '"':
    case '`':
    case '~':
    case '|':
    case '\\': return true;
    default: return false;
    }
}

}  // namespace

qsizetype nextWordColumn(QStringView line, qsizetype column)
{
    const qsizetype length = line.size();
    if (column >= length)
        return length;
    if (isSeparator(line[column])) {
        while (column < length && isSeparator(line[column]))
            ++column;
    } else {
        while (column < length && !line[column].isSpace() && !isSeparator(line[column]))
            ++column;
    }
    // In "ab, cd", column 0 stops at 2, before the comma, and column 2 goes on to 4. A start on a
    // space moves only here.
    while (column < length && line[column].isSpace())
        ++column;
    return column;
}

qsizetype previousWordColumn(QStringView line, qsizetype column)
{
    // A column past the end is clamped, since the loops read the character before it.
    column = std::min(column, line.size());
    while (column > 0 && line[column - 1].isSpace())
        --column;
    if (column > 0 && isSeparator(line[column - 1])) {
        while (column > 0 && isSeparator(line[column - 1]))
            --column;
    } else {
        while (column > 0 && !line[column - 1].isSpace() && !isSeparator(line[column - 1]))
            --column;
    }
    return column;
}
