// SPDX-License-Identifier: GPL-3.0-or-later
// The operator command grammar, one command line per input: whatever it is
// given, it gives a command whose words fit their fields and whose fault
// reads back as itself, or a refusal that says why.
#include "operator_command.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto parsed = parseOperatorCommand(line);
    if (const Refusal *refusal = std::get_if<Refusal>(&parsed)) {
        if (refusalText(*refusal).isEmpty() || refusalKind(*refusal).isEmpty())
            std::abort();  // a refusal always says why, and of what kind
        return 0;
    }
    const OperatorCommand &command = std::get<OperatorCommand>(parsed);
    for (const auto &[field, value] : command.fields) {
        const int limit = OperatorFields::typingLimit(field);
        if (limit > 0 && value.size() > limit)
            std::abort();  // more than an operator could type there
    }
    if (command.kind == OperatorCommand::Kind::SendFrame && (command.frame.empty() || command.frame.size() > 65536))
        std::abort();
    if (command.kind == OperatorCommand::Kind::Fault && command.fault.kind == FaultOrder::Kind::Add) {
        const auto again = parseReplyFault(replyFaultText(command.fault.fault));
        const ReplyFault *back = std::get_if<ReplyFault>(&again);
        if (!back || !(*back == command.fault.fault))
            std::abort();  // the fault as listed is not the fault that was set
    }
    return 0;
}
