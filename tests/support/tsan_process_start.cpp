// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the test programs of a ThreadSanitizer tree only.
//
// QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): the child
// runs in the parent's memory until it execs. ThreadSanitizer (as GCC 12
// ships it) takes every clone for a fork, and its fork handling, run in a
// child that shares the parent's memory, marks the parent itself as a child
// forked from many threads: from then on it stops checking the thread that
// started the program, and it ends the whole test at the next thread start
// ("starting new threads after multi-threaded fork is not supported").
// Started as an ordinary fork instead (the same clone without sharing
// memory or waiting for the exec), the child gets a copy, which the
// sanitizer handles, and QProcess sees no difference: the child tells it
// of a failed exec through a pipe, not through shared memory.
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

extern "C" int clone(int (*function)(void *), void *stack, int flags, void *argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    auto *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    auto *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    // The sanitizer's clone, which then calls the C library's.
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    constexpr int vforkLike = CLONE_VM | CLONE_VFORK;
    if ((flags & vforkLike) == vforkLike)
        flags &= ~vforkLike;
    return next(function, stack, flags, argument, parentTid, tls, childTid);
}
