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
-- shown as such.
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
}
cardreader.fields = f

local e_check_wrong = ProtoExpert.new("cardreader.check_wrong", "Wrong check value",
                                      expert.group.CHECKSUM, expert.severity.WARN)
local e_outside = ProtoExpert.new("cardreader.outside_frame", "Bytes outside a frame",
                                  expert.group.MALFORMED, expert.severity.NOTE)
cardreader.experts = { e_check_wrong, e_outside }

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

    while offset < total do
        if tvb(offset, 1):uint() == STX and offset + 1 >= total then
            -- An STX at the end: its length byte is in the next segment.
            flush_outside(offset)
            pinfo.desegment_offset = offset
            pinfo.desegment_len = DESEGMENT_ONE_MORE_SEGMENT
            break
        end
        local flen = frame_length_at(tvb, offset)
        if flen == nil then
            outside_start = outside_start or offset
            offset = offset + 1
        elseif offset + flen > total then
            flush_outside(offset)
            pinfo.desegment_offset = offset
            pinfo.desegment_len = offset + flen - total
            break
        else
            flush_outside(offset)
            add_frame(tvb, pinfo, tree, offset, flen, summaries)
            offset = offset + flen
        end
    end
    flush_outside(offset)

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
