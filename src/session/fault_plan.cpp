// SPDX-License-Identifier: GPL-3.0-or-later
#include "fault_plan.h"

#include "frame_faults.h"

FaultPlan planFault(const Frame &frame, const FaultAction &fault)
{
    using std::chrono::milliseconds;
    // The fresh plan has no pieces, no ending and is not held, which is already the whole answer
    // for Drop.
    FaultPlan plan;
    switch (fault.kind) {
    case FaultKind::Drop: break;
    case FaultKind::Check: plan.pieces = {{withWrongCheckValue(frame), {}}}; break;
    case FaultKind::Id: plan.pieces = {{withDeviceId(frame, fault.id[0], fault.id[1]), {}}}; break;
    case FaultKind::Truncate: plan.pieces = {{truncatedFrame(frame, std::size_t(fault.bytes)), {}}}; break;
    case FaultKind::Duplicate: plan.pieces = {{duplicatedFrame(frame), {}}}; break;
    case FaultKind::Delay:
        plan.pieces = {{frame, milliseconds(fault.milliseconds)}};
        plan.held = true;
        break;
    case FaultKind::Split:
        // Each wait counts from the piece before, not from the start: three pieces with 50 ms get
        // 0, 50 and 50, so they are due at 0, 50 and 100 ms. The emptiness test runs before the
        // push, so it is true for the first piece only.
        for (Frame &piece : splitFrame(frame, std::size_t(fault.bytes)))
            plan.pieces.push_back(
                {std::move(piece), plan.pieces.empty() ? milliseconds{} : milliseconds(fault.milliseconds)});
        plan.held = true;
        break;
    case FaultKind::Reset:
    case FaultKind::Close:
        plan.pieces = {{frame, {}}};
        // The frame goes out whole and unchanged first; the ending is only recorded here for the
        // sender to carry out.
        plan.then = fault.kind == FaultKind::Reset ? FaultPlan::Then::Reset : FaultPlan::Then::Close;
        break;
    }
    return plan;
}
