// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_keys.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

// A standard key sequence of the platform, or a key with at most the
// modifiers given.
struct KeyBinding {
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    Qt::Key key = Qt::Key_unknown;
    Qt::Key otherKey = Qt::Key_unknown;
    Qt::KeyboardModifiers allowedModifiers;
    LogKeyCommand command;
    // A key with exactly these modifiers, when given.
    QKeyCombination exact = QKeyCombination::fromCombined(0);

    bool matches(const QKeyEvent &event) const
    {
        if (exact.toCombined() != 0)
            return event.keyCombination() == exact;
        if (standard != QKeySequence::UnknownKey)
            return event.matches(standard);
        return (event.key() == key || event.key() == otherKey) && !(event.modifiers() & ~allowedModifiers);
    }
};

constexpr LogKeyCommand moving(LogMove move, bool select = false)
{
    return {LogKeyCommand::Move, move, select};
}

constexpr LogKeyCommand doing(LogKeyCommand::Kind kind)
{
    return {kind, LogMove::NextChar, false};
}

KeyBinding standard(QKeySequence::StandardKey key, LogKeyCommand command)
{
    return {key, Qt::Key_unknown, Qt::Key_unknown, {}, command};
}

KeyBinding exactly(QKeyCombination combination, LogKeyCommand command)
{
    return {QKeySequence::UnknownKey, Qt::Key_unknown, Qt::Key_unknown, {}, command, combination};
}

// In order, the first that matches wins: a platform may bind one key
// sequence to more than one standard key.
const KeyBinding bindings[] = {
    standard(QKeySequence::SelectAll, doing(LogKeyCommand::SelectAll)),
    standard(QKeySequence::Copy, doing(LogKeyCommand::Copy)),
    standard(QKeySequence::Cut, doing(LogKeyCommand::Cut)),
    standard(QKeySequence::Paste, doing(LogKeyCommand::Paste)),
    // Undo and redo as the platform binds them, and both redo keys the
    // operator knows from other programs wherever they run.
    standard(QKeySequence::Undo, doing(LogKeyCommand::Undo)),
    standard(QKeySequence::Redo, doing(LogKeyCommand::Redo)),
    exactly(Qt::ControlModifier | Qt::Key_Y, doing(LogKeyCommand::Redo)),
    exactly(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z, doing(LogKeyCommand::Redo)),
    standard(QKeySequence::MoveToNextWord, moving(LogMove::NextWord)),
    standard(QKeySequence::SelectNextWord, moving(LogMove::NextWord, true)),
    standard(QKeySequence::MoveToPreviousWord, moving(LogMove::PreviousWord)),
    standard(QKeySequence::SelectPreviousWord, moving(LogMove::PreviousWord, true)),
    standard(QKeySequence::DeleteStartOfWord, doing(LogKeyCommand::DeleteWordBackward)),
    standard(QKeySequence::DeleteEndOfWord, doing(LogKeyCommand::DeleteWordForward)),
    standard(QKeySequence::MoveToNextChar, moving(LogMove::NextChar)),
    standard(QKeySequence::SelectNextChar, moving(LogMove::NextChar, true)),
    standard(QKeySequence::MoveToPreviousChar, moving(LogMove::PreviousChar)),
    standard(QKeySequence::SelectPreviousChar, moving(LogMove::PreviousChar, true)),
    standard(QKeySequence::MoveToNextLine, moving(LogMove::NextLine)),
    standard(QKeySequence::SelectNextLine, moving(LogMove::NextLine, true)),
    standard(QKeySequence::MoveToPreviousLine, moving(LogMove::PreviousLine)),
    standard(QKeySequence::SelectPreviousLine, moving(LogMove::PreviousLine, true)),
    standard(QKeySequence::MoveToNextPage, moving(LogMove::NextPage)),
    standard(QKeySequence::SelectNextPage, moving(LogMove::NextPage, true)),
    standard(QKeySequence::MoveToPreviousPage, moving(LogMove::PreviousPage)),
    standard(QKeySequence::SelectPreviousPage, moving(LogMove::PreviousPage, true)),
    standard(QKeySequence::MoveToStartOfLine, moving(LogMove::StartOfLine)),
    standard(QKeySequence::SelectStartOfLine, moving(LogMove::StartOfLine, true)),
    standard(QKeySequence::MoveToEndOfLine, moving(LogMove::EndOfLine)),
    standard(QKeySequence::SelectEndOfLine, moving(LogMove::EndOfLine, true)),
    standard(QKeySequence::MoveToStartOfDocument, moving(LogMove::StartOfDocument)),
    standard(QKeySequence::SelectStartOfDocument, moving(LogMove::StartOfDocument, true)),
    standard(QKeySequence::MoveToEndOfDocument, moving(LogMove::EndOfDocument)),
    standard(QKeySequence::SelectEndOfDocument, moving(LogMove::EndOfDocument, true)),
    // Shift+Backspace deletes as Backspace does; other modifiers do not.
    {QKeySequence::UnknownKey, Qt::Key_Backspace, Qt::Key_unknown, Qt::ShiftModifier,
     doing(LogKeyCommand::DeleteBackward)},
    standard(QKeySequence::Delete, doing(LogKeyCommand::DeleteForward)),
    // Enter breaks the line whatever modifiers are held.
    {QKeySequence::UnknownKey, Qt::Key_Return, Qt::Key_Enter, Qt::KeyboardModifierMask, doing(LogKeyCommand::NewLine)},
    // Scroll Lock holds the view still, or lets it follow again, as it
    // locks scrolling in a terminal.
    {QKeySequence::UnknownKey, Qt::Key_ScrollLock, Qt::Key_unknown, Qt::KeyboardModifierMask,
     doing(LogKeyCommand::ToggleFollow)},
};

}  // namespace

std::optional<LogKeyCommand> logKeyCommand(const QKeyEvent &event)
{
    for (const KeyBinding &binding : bindings) {
        if (binding.matches(event))
            return binding.command;
    }
    // Any other key that writes a printable character, unless Ctrl is held.
    if (!event.text().isEmpty() && event.text().front().isPrint() && !(event.modifiers() & Qt::ControlModifier))
        return doing(LogKeyCommand::Type);
    return std::nullopt;
}
