// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The faults set at one time, and which of them a frame meets. Without
// any, every frame goes as designed.
//
// For each frame, the faults are tried in the order they were set; the
// first that applies is the one done, and only that one:
//   - `for ADDRESS` passes over frames to other addresses;
//   - a fault with `chance P` then takes one draw: the next 32-bit output u
//     of its own std::mt19937, seeded with S when it was set; it applies
//     when u < P * 2^32. A seed thus repeats the same faults on the same
//     sequence of frames. Without a seed one is chosen at random, and
//     listed, so that the run can be repeated;
//   - `next N` counts the frames it applied to, and the fault is gone once
//     N have been.

#include "reply_fault.h"

#include <QStringList>

#include <optional>
#include <random>
#include <vector>

class ReplyFaultSet {
public:
    // Adds the fault last and gives it back as listed (a seed drawn for a
    // chance included).
    QString add(ReplyFault fault);
    // Removes the fault at `index` (as listed) and gives it back as it was
    // listed; nothing for an index out of range.
    std::optional<QString> remove(int index);
    void clear() { m_faults.clear(); }
    bool isEmpty() const { return m_faults.empty(); }
    int count() const { return int(m_faults.size()); }
    // Each fault as the grammar writes it, frames left and seed included.
    QStringList list() const;

    // What a frame to `peerAddress` meets, if any, counted as done.
    struct Taken {
        FaultAction action;
        bool usedUp = false;  // that was its last frame: it is gone
    };
    std::optional<Taken> take(const QString &peerAddress);

private:
    struct Active {
        ReplyFault fault;
        std::mt19937 draws;
    };
    std::vector<Active> m_faults;
};
