// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why an input was refused, as a value: which refusal it is and the words it
// quotes. A grammar declares its refusals as a table of texts (RefusalText:
// the kind that JSON records name, and the English text with %1 to %9 for
// its arguments) and hands back one of them with its arguments; nothing is
// worded until a front asks. The fronts render it in the language installed
// (refusalText) or name its kind (refusalKind).

#include <QString>
#include <QStringList>

#include <memory>

struct RefusalText {
    const char *kind;     // "unknown_command"
    const char *context;  // where a translation finds `text`
    const char *text;     // English; %1... the arguments, then the cause's text
};

struct Refusal {
    const RefusalText *what = nullptr;
    QStringList arguments;
    // The refusal of a part this one quotes (the fault words inside a
    // command, say), rendered into the placeholder after the arguments.
    std::shared_ptr<const Refusal> cause;

    Refusal() = default;
    Refusal(const RefusalText &text, QStringList words) : what(&text), arguments(std::move(words)) {}
    Refusal(const RefusalText &text, QStringList words, Refusal inner)
        : what(&text), arguments(std::move(words)), cause(std::make_shared<const Refusal>(std::move(inner)))
    {
    }
};

// The refusal's text, translated where a translation is installed, its
// arguments put in in one pass (an argument that holds "%1" stays as it is).
QString refusalText(const Refusal &refusal);
// The kind of the innermost cause: the most particular reason.
QString refusalKind(const Refusal &refusal);
