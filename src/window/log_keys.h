// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a key does in a log view, as it does in a plain text field: one table
// from key sequences (or a key with the modifiers it allows) to a command.

#include "log_edit_model.h"

#include <optional>

class QKeyEvent;

struct LogKeyCommand {
    enum Kind {
        Move,
        SelectAll,
        Copy,
        Cut,
        Paste,
        DeleteBackward,
        DeleteForward,
        NewLine,
        Type,
        ToggleFollow,
        Undo,
        Redo,
        DeleteWordBackward,
        DeleteWordForward,
    };
    Kind kind = Move;
    LogMove move = LogMove::NextChar;
    bool select = false;  // a move that extends the selection
};

// The command a key press means, or nothing for a key the view leaves to
// its base class. Type means the event's text goes in; ToggleFollow (Scroll
// Lock) switches between following new lines and holding the view.
std::optional<LogKeyCommand> logKeyCommand(const QKeyEvent &event);
