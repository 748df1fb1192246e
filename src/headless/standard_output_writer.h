// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thread that writes the headless console's standard output (and its
// standard error, when both go to the same place, so that a failure stays
// where it happened among the lines). The event loop only hands text over,
// so a reader that reads slowly, or not at all, never holds the devices;
// what it has not taken yet is counted, so the end can say what was lost.

#include "recording_writer.h"

#include <cstdint>
#include <string>

class StandardOutputWriter : public RecordingWriter {
public:
    enum class Stream : char { Output = '1', Error = '2' };

    struct Progress {
        std::int64_t linesHanded = 0;
        std::int64_t linesWritten = 0;
        std::uint64_t bytesHanded = 0;
        std::uint64_t bytesWritten = 0;
        int error = 0;  // the system's refusal that stopped writing, if any
    };

    using RecordingWriter::RecordingWriter;

    void hand(Stream stream, std::string_view text);
    Progress progress() const;

private:
    bool write(std::string &chunk) override;
    void finish(bool) override {}

    Progress m_progress;  // guarded by the lock (locked())
};
