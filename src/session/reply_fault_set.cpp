// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply_fault_set.h"

// Keeps the active faults in the order they were added and picks the one a frame meets. add()
// seeds a generator for each fault, and take() advances it and counts `next` down in place, so
// list() shows what is left. An index holds only until an earlier fault is removed or used up.
QString ReplyFaultSet::add(ReplyFault fault)
{
    if (fault.chance && !fault.seed)
        fault.seed = std::random_device{}();
    const quint32 seed = fault.seed.value_or(std::mt19937::default_seed);
    m_faults.push_back({std::move(fault), std::mt19937(seed)});
    return replyFaultText(m_faults.back().fault);
}

std::optional<QString> ReplyFaultSet::remove(int index)
{
    if (index < 0 || index >= count())
        return std::nullopt;
    const auto at = m_faults.begin() + index;
    QString text = replyFaultText(at->fault);
    m_faults.erase(at);
    return text;
}

QStringList ReplyFaultSet::list() const
{
    QStringList texts;
    texts.reserve(qsizetype(m_faults.size()));
    for (const Active &active : m_faults)
        texts << replyFaultText(active.fault);
    return texts;
}

std::optional<ReplyFaultSet::Taken> ReplyFaultSet::take(const QString &peerAddress)
{
    for (auto at = m_faults.begin(); at != m_faults.end(); ++at) {
        ReplyFault &fault = at->fault;
        if (!fault.address.isEmpty() && fault.address != peerAddress)
            continue;
        if (fault.chance) {
            // u and P * 2^32 are exact in a double, so every machine
            // compares them alike.
            const double threshold = *fault.chance * 4294967296.0;
            // With P 0.25 the threshold is 1073741824: a draw of 1073741823 applies, 1073741824
            // doesn't. P 0 never applies and P 1 always does.
            if (double(at->draws()) >= threshold)
                continue;
        }
        // Copied, because the erase below ends the life of the fault it comes from.
        const FaultAction action = fault.action;
        if (fault.next && --*fault.next == 0) {
            m_faults.erase(at);
            return Taken{action, true};
        }
        return Taken{action, false};
    }
    return std::nullopt;
}
