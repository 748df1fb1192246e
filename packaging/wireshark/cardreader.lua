-- SPDX-License-Identifier: GPL-3.0-or-later
-- Wireshark dissector for the card-reader protocol the card console speaks:
--   STX(02) LEN deviceId[2] command[1..2] cardNumber[0|10] check[2]
-- LEN counts the bytes after itself; the check value is the XOR of every
-- byte from LEN up to the check value, as two uppercase hex digits.
--
-- TCP port 8111 by default; any other port through Decode As (cardreader),
-- and a heuristic that claims a conversation whose first bytes read as a
-- frame. Unlike the console, which reads each read on its own, this reads
-- the TCP stream: a frame split over segments is joined, several frames in
-- one segment are shown one by one, and bytes that belong to no frame are
-- shown as such. A candidate frame whose length or check value does not
-- hold, while a frame that does starts inside it, is taken for stray bytes:
-- the stream resynchronises there instead of waiting for up to 257 bytes.
--
-- Answers are paired with what they answer, on the same connection: an OK
-- or error approval with the card report before it (response_to,
-- response_time; the report gets response_in; a device ID that differs from
-- the report's is expert info), and the next frame from the other side with
-- a poll, version or retry request. A frame still incomplete when its side
-- of the connection ends (its FIN, or an RST from either side) is shown on
-- that packet as cut short.
--
-- Load it with `tshark -X lua_script:cardreader.lua` or put it in a Lua
-- plugin folder (`tshark -G folders`).

local cardreader = Proto("cardreader", "Card reader protocol")

local STX = 0x02
local SHORTEST_FRAME = 7       -- STX LEN ID ID command check check
local CARD_REPORT_LENGTH = 0x10
local DEFAULT_PORT = 8111

local check_verdicts = { [0] = "wrong", [1] = "right" }

local f = {
    stx = ProtoField.uint8("cardreader.stx", "STX", base.HEX),
    len = ProtoField.uint8("cardreader.len", "Length", base.HEX),
    frame_len = ProtoField.uint16("cardreader.frame_len", "Frame length", base.DEC),
    device_id = ProtoField.string("cardreader.device_id", "Device ID"),
    cmd = ProtoField.string("cardreader.cmd", "Command"),
    cmd_name = ProtoField.string("cardreader.cmd_name", "Command name"),
    card = ProtoField.string("cardreader.card", "Card number"),
    check = ProtoField.string("cardreader.check", "Check value"),
    check_ok = ProtoField.uint8("cardreader.check_ok", "Check value right", base.DEC, check_verdicts),
    check_expected = ProtoField.string("cardreader.check_expected", "Check value expected"),
    outside = ProtoField.bytes("cardreader.outside", "Bytes outside a frame"),
    response_to = ProtoField.framenum("cardreader.response_to", "Answers the frame in", base.NONE, frametype.REQUEST),
    response_time = ProtoField.relative_time("cardreader.response_time", "Time since the frame it answers"),
    response_in = ProtoField.framenum("cardreader.response_in", "Answered in", base.NONE, frametype.RESPONSE),
    cut_short = ProtoField.bytes("cardreader.cut_short", "Frame cut short by the connection's end"),
}
cardreader.fields = f

local e_check_wrong = ProtoExpert.new("cardreader.check_wrong", "Wrong check value",
                                      expert.group.CHECKSUM, expert.severity.WARN)
local e_outside = ProtoExpert.new("cardreader.outside_frame", "Bytes outside a frame",
                                  expert.group.MALFORMED, expert.severity.NOTE)
local e_id_differs = ProtoExpert.new("cardreader.device_id_differs", "Answer's device ID differs from its report's",
                                     expert.group.SEQUENCE, expert.severity.WARN)
local e_cut_short = ProtoExpert.new("cardreader.cut_short_frame", "Frame cut short by the connection's end",
                                    expert.group.MALFORMED, expert.severity.WARN)
cardreader.experts = { e_check_wrong, e_outside, e_id_differs, e_cut_short }

local tcp_stream = Field.new("tcp.stream")
local tcp_fin = Field.new("tcp.flags.fin")
local tcp_reset = Field.new("tcp.flags.reset")

-- What the first pass over a capture learns, for every pass: the frames
-- still waiting for an answer and the bytes of an incomplete frame, by
-- connection; each frame's pairing, by frame key (frame_key); the frames cut
-- short, by the number of the packet that ended their connection.
local connections, pairings, cut_short_in

-- Called by Wireshark before every new dissection of a capture.
local function forget_everything()
    connections, pairings, cut_short_in = {}, {}, {}
end
forget_everything()
cardreader.init = forget_everything

local function connection_key()
    local stream = tcp_stream()
    return stream and stream.value
end

local function connection_of(pinfo)
    local key = connection_key() or (tostring(pinfo.src) .. ":" .. pinfo.src_port .. "-" .. tostring(pinfo.dst) .. ":" .. pinfo.dst_port)
    local connection = connections[key]
    if not connection then
        connection = { reports = {}, request = nil, incomplete = {} }
        connections[key] = connection
    end
    return connection
end

-- A frame's own key, the same on every pass: its packet, how much was
-- dissected with it, and where in that it starts (a packet may carry
-- several frames).
local function frame_key(pinfo, tvb, offset)
    return pinfo.number .. "/" .. tvb:len() .. "/" .. offset
end

-- The names of the frames the console and the devices exchange.
local function command_name(len, cmd)
    if len == CARD_REPORT_LENGTH and cmd == "A1" then return "card report" end
    if cmd == "R" then return "poll" end
    if cmd == "F1" then return "OK approval" end
    if cmd == "F2" then return "error approval" end
    if cmd == "B2" then return "version request" end
    if cmd == "N" then return "retry request" end
    return "unknown"
end

-- What a frame is to the pairing of answers.
local function kind_of(name)
    if name == "card report" then return "report" end
    if name == "OK approval" or name == "error approval" then return "answer" end
    if name == "poll" or name == "version request" or name == "retry request" then return "request" end
    return "other"
end

-- The check value the bytes between STX and the check value call for.
local function expected_check(tvb, offset, flen)
    local x = 0
    for i = offset + 1, offset + flen - 3 do
        x = bit.bxor(x, tvb(i, 1):uint())
    end
    return string.format("%02X", x)
end

-- Device bytes as printable text: anything else as \xNN, so a filter value
-- and a column never hold control characters.
local function printable(tvb, offset, length)
    local out = {}
    for i = offset, offset + length - 1 do
        local b = tvb(i, 1):uint()
        if b >= 0x20 and b < 0x7F and b ~= 0x5C then
            out[#out + 1] = string.char(b)
        else
            out[#out + 1] = string.format("\\x%02X", b)
        end
    end
    return table.concat(out)
end

-- Pairing, on the first pass: `asked` is answered by `answer`.
local function link(asked, answer)
    pairings[answer.key] = pairings[answer.key] or {}
    pairings[answer.key].response_to = asked.number
    pairings[answer.key].response_time = answer.time - asked.time
    pairings[asked.key] = pairings[asked.key] or {}
    pairings[asked.key].response_in = answer.number
end

-- Reports nobody answered are kept this many at most, the oldest dropped.
local WAITING_REPORTS = 64

-- The report an answer is for, taken from those waiting on its connection:
-- the oldest from the other side with the answer's device ID, or else the
-- newest from the other side (whose ID then differs).
local function take_report(reports, answer)
    local newest
    for i, report in ipairs(reports) do
        if report.side ~= answer.side then
            if report.id == answer.id then return table.remove(reports, i) end
            newest = i
        end
    end
    if newest then return table.remove(reports, newest) end
    return nil
end

-- A frame on its connection, in the order of the capture: it may answer a
-- request from the other side, a report, or wait for an answer itself.
local function pair(connection, frame)
    local request = connection.request
    if request and request.side ~= frame.side then
        link(request, frame)
        connection.request = nil
    end
    if frame.kind == "report" then
        table.insert(connection.reports, frame)
        if #connection.reports > WAITING_REPORTS then table.remove(connection.reports, 1) end
    elseif frame.kind == "answer" then
        local report = take_report(connection.reports, frame)
        if report then
            link(report, frame)
            if report.id ~= frame.id then pairings[frame.key].report_id = report.id end
        end
    elseif frame.kind == "request" then
        connection.request = frame
    end
end

-- Seconds as Wireshark's relative time, to the microsecond a pcap file holds.
local function relative_time(seconds)
    local us = math.floor(seconds * 1e6 + 0.5)
    return NSTime.new(math.floor(us / 1e6), (us % 1000000) * 1000)
end

local function show_pairing(sub, key, id)
    local pairing = pairings[key]
    if not pairing then return end
    if pairing.response_to then
        sub:add(f.response_to, pairing.response_to):set_generated()
        sub:add(f.response_time, relative_time(pairing.response_time)):set_generated()
    end
    if pairing.report_id then
        sub:add_proto_expert_info(e_id_differs,
                                  "Device ID " .. id .. " differs from its report's (" .. pairing.report_id .. ")")
    end
    if pairing.response_in then
        sub:add(f.response_in, pairing.response_in):set_generated()
    end
end

local function add_frame(tvb, pinfo, tree, offset, flen, summaries)
    local len = tvb(offset + 1, 1):uint()
    local cmd_offset, cmd_length = offset + 4, flen - 6
    local card_length = 0
    if len == CARD_REPORT_LENGTH then
        cmd_length, card_length = 2, 10
    end
    local id = printable(tvb, offset + 2, 2)
    local cmd = printable(tvb, cmd_offset, cmd_length)
    local name = command_name(len, cmd)

    local sub = tree:add(cardreader, tvb(offset, flen), "Card reader frame: " .. name .. ", device " .. id)
    sub:add(f.stx, tvb(offset, 1))
    sub:add(f.len, tvb(offset + 1, 1)):append_text(" (" .. len .. " bytes follow, a frame of " .. flen .. " bytes)")
    sub:add(f.frame_len, tvb(offset + 1, 1), flen):set_generated()
    sub:add(f.device_id, tvb(offset + 2, 2), id)
    sub:add(f.cmd, tvb(cmd_offset, cmd_length), cmd)
    sub:add(f.cmd_name, tvb(cmd_offset, cmd_length), name):set_generated()
    local summary = name .. " " .. id
    if card_length > 0 then
        local card = printable(tvb, offset + 6, card_length)
        sub:add(f.card, tvb(offset + 6, card_length), card)
        summary = summary .. " " .. card
    end

    local check_range = tvb(offset + flen - 2, 2)
    local check = printable(tvb, offset + flen - 2, 2)
    local expected = expected_check(tvb, offset, flen)
    local right = check == expected
    local verdict = right and "right" or ("wrong (should be " .. expected .. ")")
    local check_item = sub:add(f.check, check_range, check)
    check_item:append_text(" [" .. verdict .. "]")
    sub:add(f.check_ok, check_range, right and 1 or 0):set_generated()
    sub:add(f.check_expected, check_range, expected):set_generated()
    if not right then
        check_item:add_proto_expert_info(e_check_wrong, "Check value " .. verdict)
        summary = summary .. " [check value " .. verdict .. "]"
    end
    summaries[#summaries + 1] = summary

    local key = frame_key(pinfo, tvb, offset)
    if not pinfo.visited then
        pair(connection_of(pinfo), { key = key, kind = kind_of(name), id = id, side = pinfo.src_port,
                                     number = pinfo.number, time = pinfo.abs_ts })
    end
    show_pairing(sub, key, id)
end

local function add_outside(tvb, tree, offset, length, summaries)
    local text = length .. " bytes outside a frame"
    local sub = tree:add(cardreader, tvb(offset, length), "Card reader: " .. text)
    sub:add(f.outside, tvb(offset, length)):add_proto_expert_info(e_outside, text)
    summaries[#summaries + 1] = text
end

-- Where the frame starting at offset ends, or nil when the byte there is
-- no STX or its length byte leaves no room for an ID, a command and a check
-- value. Needs the length byte to be there.
local function frame_length_at(tvb, offset)
    if tvb(offset, 1):uint() ~= STX then return nil end
    local flen = tvb(offset + 1, 1):uint() + 2
    if flen < SHORTEST_FRAME then return nil end
    return flen
end

-- Whether a frame that holds starts at offset: every byte of it there, and
-- its check value right.
local function holds_at(tvb, offset, total)
    if offset + 1 >= total then return false end
    local flen = frame_length_at(tvb, offset)
    return flen ~= nil and offset + flen <= total
        and printable(tvb, offset + flen - 2, 2) == expected_check(tvb, offset, flen)
end

-- Where a frame that holds starts after offset and before limit, or nil.
local function resync_at(tvb, offset, limit, total)
    for i = offset + 1, limit - 1 do
        if tvb(i, 1):uint() == STX and holds_at(tvb, i, total) then return i end
    end
    return nil
end

-- On the first pass: the bytes of the frame still incomplete at the end of
-- what its side sent so far (nil: none), for the connection's end to find.
-- The next segment of that side is dissected from the same bytes on, so
-- they are the same frame when they come again at its start.
local function note_incomplete(pinfo, tvb, offset, flen)
    if pinfo.visited then return end
    local incomplete = connection_of(pinfo).incomplete
    local side = pinfo.src_port
    if offset == nil then
        incomplete[side] = nil
        return
    end
    local earlier = incomplete[side]
    incomplete[side] = { bytes = tvb:bytes(offset), flen = flen,
                         from = (earlier and offset == 0) and earlier.from or pinfo.number }
end

function cardreader.dissector(tvb, pinfo, tree)
    local total = tvb:len()
    local offset = 0
    local summaries = {}
    local outside_start = nil
    local function flush_outside(upto)
        if outside_start and upto > outside_start then
            add_outside(tvb, tree, outside_start, upto - outside_start, summaries)
        end
        outside_start = nil
    end
    -- The rest, from offset on, waits for the side's next segment.
    local function wait_for_more(flen)
        flush_outside(offset)
        note_incomplete(pinfo, tvb, offset, flen)
        pinfo.desegment_offset = offset
        pinfo.desegment_len = DESEGMENT_ONE_MORE_SEGMENT
    end

    local waiting = false
    while offset < total do
        if tvb(offset, 1):uint() == STX and offset + 1 >= total then
            -- An STX at the end: its length byte is in the next segment.
            wait_for_more(nil)
            waiting = true
            break
        end
        local flen = frame_length_at(tvb, offset)
        local complete = flen ~= nil and offset + flen <= total
        local resync = nil
        if flen ~= nil and not holds_at(tvb, offset, total) then
            resync = resync_at(tvb, offset, complete and offset + flen or total, total)
        end
        if flen == nil then
            outside_start = outside_start or offset
            offset = offset + 1
        elseif resync then
            -- Its length or check value does not hold, and a frame that
            -- does starts inside it: these bytes were stray.
            outside_start = outside_start or offset
            offset = resync
        elseif not complete then
            -- Asked for one segment at a time rather than the whole length,
            -- so a stray length byte cannot hide the frames that follow.
            wait_for_more(flen)
            waiting = true
            break
        else
            flush_outside(offset)
            add_frame(tvb, pinfo, tree, offset, flen, summaries)
            offset = offset + flen
        end
    end
    flush_outside(offset)
    if not waiting then note_incomplete(pinfo, tvb, nil) end

    if #summaries > 0 then
        pinfo.cols.protocol = "CARDREADER"
        pinfo.cols.info = table.concat(summaries, "; ")
    end
    return total
end

-- Claims a TCP conversation whose segment starts with what can only be a
-- frame: STX, a length that fits, a printable device ID, and, when the whole
-- frame is there, a check value of two uppercase hex digits. From then on
-- the conversation is read as this protocol, so its later segments (split
-- frames too) need no guessing.
local function looks_like_frame(tvb)
    if tvb:len() < 4 then return false end
    local flen = frame_length_at(tvb, 0)
    if flen == nil then return false end
    for i = 2, 3 do
        local b = tvb(i, 1):uint()
        if b < 0x20 or b >= 0x7F then return false end
    end
    if tvb:len() >= flen then
        for i = flen - 2, flen - 1 do
            local c = tvb(i, 1):uint()
            local hex = (c >= 0x30 and c <= 0x39) or (c >= 0x41 and c <= 0x46)
            if not hex then return false end
        end
    end
    return true
end

local function heuristic(tvb, pinfo, tree)
    if not looks_like_frame(tvb) then return false end
    pinfo.conversation = cardreader
    cardreader.dissector(tvb, pinfo, tree)
    return true
end

DissectorTable.get("tcp.port"):add(DEFAULT_PORT, cardreader)
cardreader:register_heuristic("tcp", heuristic)

-- The end of a connection, seen on every packet after the dissectors: a
-- FIN ends its sender's side, an RST both. A frame still incomplete on a
-- side that ended is shown on that packet, as a card reader item, so that
-- `-Y cardreader` finds it.
local ends = Proto("cardreader_ends", "Card reader frames cut short")

local function note_cut_short(pinfo)
    local fin, reset = tcp_fin(), tcp_reset()
    local ending = (fin and fin.value) or (reset and reset.value)
    local connection = connections[connection_key()]
    if not ending or not connection then return end
    local incomplete = connection.incomplete
    local cut = {}
    for side, frame in pairs(incomplete) do
        if (reset and reset.value) or side == pinfo.src_port then
            cut[#cut + 1] = frame
            incomplete[side] = nil
        end
    end
    if #cut > 0 then cut_short_in[pinfo.number] = cut end
end

function ends.dissector(tvb, pinfo, tree)
    if not connection_key() then return end
    if not pinfo.visited then note_cut_short(pinfo) end
    local cut = cut_short_in[pinfo.number]
    if not cut then return end
    local summaries = {}
    for _, frame in ipairs(cut) do
        local bytes = frame.bytes:tvb("Frame cut short")
        local whole = frame.flen and (" of its " .. frame.flen) or ""
        local text = "Frame cut short by the connection's end: " .. bytes:len() .. whole .. " bytes, from frame " .. frame.from
        local sub = tree:add(cardreader, bytes(), "Card reader: " .. text)
        local item = sub:add(f.cut_short, bytes())
        item:add_proto_expert_info(e_cut_short, text)
        if frame.flen then sub:add(f.frame_len, frame.flen):set_generated() end
        summaries[#summaries + 1] = "frame cut short (" .. bytes:len() .. whole .. " bytes)"
    end
    pinfo.cols.protocol = "CARDREADER"
    pinfo.cols.info:prepend(table.concat(summaries, "; ") .. "; ")
end

register_postdissector(ends)
