<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko">
<context>
    <name>ActivityChart</name>
    <message>
        <source>per second</source>
        <translation>per second</translation>
    </message>
    <message>
        <source>seconds ago</source>
        <translation>seconds ago</translation>
    </message>
    <message>
        <source>reports</source>
        <translation>reports</translation>
    </message>
    <message>
        <source>answers</source>
        <translation>answers</translation>
    </message>
    <message>
        <source>%1 s ago: %2 reports, %3 answers</source>
        <translation>%1 s ago: %2 reports, %3 answers</translation>
    </message>
</context>
<context>
    <name>CaptureMenu</name>
    <message>
        <source>Capture stopped</source>
        <translation>Capture stopped</translation>
    </message>
    <message>
        <source>Record Capture...</source>
        <translation>Record Capture...</translation>
    </message>
    <message>
        <source>Captures (*.pcap);;All files (*)</source>
        <translation>Captures (*.pcap);;All files (*)</translation>
    </message>
    <message>
        <source>Capture failed</source>
        <translation>Capture failed</translation>
    </message>
</context>
<context>
    <name>ChartScale</name>
    <message>
        <source>%1 µs</source>
        <translation>%1 µs</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 to %2 ms</source>
        <translation>%1 to %2 ms</translation>
    </message>
</context>
<context>
    <name>Cockpit</name>
    <message>
        <source>Protocol View</source>
        <translation>Protocol View</translation>
    </message>
    <message>
        <source>Devices...</source>
        <translation>Devices...</translation>
    </message>
    <message>
        <source>Show Only a Device&apos;s Lines</source>
        <translation>Show Only a Device&apos;s Lines</translation>
    </message>
    <message>
        <source>(no device yet)</source>
        <translation>(no device yet)</translation>
    </message>
    <message numerus="yes">
        <source>%n more in the devices view...</source>
        <translation>
            <numerusform>%n more in the devices view...</numerusform>
            <numerusform>%n more in the devices view...</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ConsoleOptions</name>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>unexpected argument &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--pacing takes global or device, not &apos;%1&apos;</source>
        <translation>--pacing takes global or device, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--capture needs a file name</source>
        <translation>--capture needs a file name</translation>
    </message>
    <message>
        <source>--fault &quot;%1&quot;: %2</source>
        <translation>--fault &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>--bind takes an IPv4 address such as 192.168.0.10, not &apos;%1&apos;</source>
        <translation>--bind takes an IPv4 address such as 192.168.0.10, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--bind takes an address of this machine that devices can connect to, not the multicast or broadcast address %1</source>
        <translation>--bind takes an address of this machine that devices can connect to, not the multicast or broadcast address %1</translation>
    </message>
    <message>
        <source>--allow takes a network as ADDRESS/BITS, such as 10.0.0.0/8, not &apos;%1&apos;</source>
        <translation>--allow takes a network as ADDRESS/BITS, such as 10.0.0.0/8, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--language takes %1, not &apos;%2&apos;</source>
        <translation>--language takes %1, not &apos;%2&apos;</translation>
    </message>
    <message>
        <source>the window takes no options but --pacing, --fault, --capture, --bind, --allow and --language; add --headless to run without it</source>
        <translation>the window takes no options but --pacing, --fault, --capture, --bind, --allow and --language; add --headless to run without it</translation>
    </message>
    <message>
        <source>--port: %1</source>
        <translation>--port: %1</translation>
    </message>
    <message>
        <source>--approved-card takes at most %1 characters, not %2: %3</source>
        <translation>--approved-card takes at most %1 characters, not %2: %3</translation>
    </message>
    <message>
        <source>--end-with-input needs --commands: without them standard input is not read</source>
        <translation>--end-with-input needs --commands: without them standard input is not read</translation>
    </message>
    <message>
        <source>--stats-every takes whole seconds from 1 to 86400, not &apos;%1&apos;</source>
        <translation>--stats-every takes whole seconds from 1 to 86400, not &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>DetachableView</name>
    <message>
        <source>Put Back into the Main Window</source>
        <translation>Put Back into the Main Window</translation>
    </message>
    <message>
        <source>Open in Own Window</source>
        <translation>Open in Own Window</translation>
    </message>
    <message>
        <source>%1 is in a window of its own.</source>
        <extracomment>%1 is the view&apos;s title, Protocol View.</extracomment>
        <translation>%1 is in a window of its own.</translation>
    </message>
    <message>
        <source>Put Back</source>
        <translation>Put Back</translation>
    </message>
    <message>
        <source>Put %1 Back into the Main Window</source>
        <extracomment>%1 is the view&apos;s title, Protocol View.</extracomment>
        <translation>Put %1 Back into the Main Window</translation>
    </message>
    <message>
        <source>Open %1 in Own Window</source>
        <extracomment>%1 is the view&apos;s title, Protocol View.</extracomment>
        <translation>Open %1 in Own Window</translation>
    </message>
</context>
<context>
    <name>DeviceCharts</name>
    <message>
        <source>Reports and answers per second: %1</source>
        <translation>Reports and answers per second: %1</translation>
    </message>
    <message>
        <source>Answer latency: %1</source>
        <translation>Answer latency: %1</translation>
    </message>
    <message>
        <source>all devices</source>
        <translation>all devices</translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <translation>
            <numerusform>%1 and %n more</numerusform>
            <numerusform>%1 and %n more</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DeviceCommands</name>
    <message>
        <source>Poll</source>
        <translation>Poll</translation>
    </message>
    <message>
        <source>OK승인</source>
        <translation>Approve</translation>
    </message>
    <message>
        <source>에러승인</source>
        <translation>Reject</translation>
    </message>
    <message>
        <source>Send Frame...</source>
        <translation>Send Frame...</translation>
    </message>
    <message>
        <source>Show Only This Device&apos;s Lines</source>
        <translation>Show Only This Device&apos;s Lines</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>Copy Address</translation>
    </message>
    <message>
        <source>%1 (has left)</source>
        <translation>%1 (has left)</translation>
    </message>
</context>
<context>
    <name>DeviceTableModel</name>
    <message>
        <source>since %1</source>
        <translation>since %1</translation>
    </message>
    <message>
        <source>left %1</source>
        <translation>left %1</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Device IDs</source>
        <translation>Device IDs</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Connections</source>
        <translation>Connections</translation>
    </message>
    <message>
        <source>Reports</source>
        <translation>Reports</translation>
    </message>
    <message>
        <source>Approved</source>
        <translation>Approved</translation>
    </message>
    <message>
        <source>Rejected</source>
        <translation>Rejected</translation>
    </message>
    <message>
        <source>Answered Elsewhere</source>
        <translation>Answered Elsewhere</translation>
    </message>
    <message>
        <source>Lost</source>
        <translation>Lost</translation>
    </message>
    <message>
        <source>Wrong Check</source>
        <translation>Wrong Check</translation>
    </message>
    <message>
        <source>Wrong Length</source>
        <translation>Wrong Length</translation>
    </message>
    <message>
        <source>Wrong Start</source>
        <translation>Wrong Start</translation>
    </message>
    <message>
        <source>Bytes In</source>
        <translation>Bytes In</translation>
    </message>
    <message>
        <source>Bytes Out</source>
        <translation>Bytes Out</translation>
    </message>
    <message>
        <source>Outside Frames</source>
        <translation>Outside Frames</translation>
    </message>
    <message>
        <source>Last Seen</source>
        <translation>Last Seen</translation>
    </message>
    <message>
        <source>Answer Min ms</source>
        <translation>Answer Min ms</translation>
    </message>
    <message>
        <source>Answer Median ms</source>
        <translation>Answer Median ms</translation>
    </message>
    <message>
        <source>Answer p99 ms</source>
        <translation>Answer p99 ms</translation>
    </message>
    <message>
        <source>Answer Max ms</source>
        <translation>Answer Max ms</translation>
    </message>
    <message>
        <source>Waited Min ms</source>
        <translation>Waited Min ms</translation>
    </message>
    <message>
        <source>Waited Median ms</source>
        <translation>Waited Median ms</translation>
    </message>
    <message>
        <source>Waited p99 ms</source>
        <translation>Waited p99 ms</translation>
    </message>
    <message>
        <source>Waited Max ms</source>
        <translation>Waited Max ms</translation>
    </message>
    <message>
        <source>Faults</source>
        <translation>Faults</translation>
    </message>
    <message>
        <source>Bad Frames</source>
        <translation>Bad Frames</translation>
    </message>
    <message>
        <source>Its list position now (INDEX); empty while it has no connection</source>
        <translation>Its list position now (INDEX); empty while it has no connection</translation>
    </message>
    <message>
        <source>The device&apos;s IP address; a device that connects again from it keeps its row</source>
        <translation>The device&apos;s IP address; a device that connects again from it keeps its row</translation>
    </message>
    <message>
        <source>The device IDs its card reports carried</source>
        <translation>The device IDs its card reports carried</translation>
    </message>
    <message>
        <source>Since when it is connected, or when it left</source>
        <translation>Since when it is connected, or when it left</translation>
    </message>
    <message>
        <source>Connections accepted from this address</source>
        <translation>Connections accepted from this address</translation>
    </message>
    <message>
        <source>Card reports read</source>
        <translation>Card reports read</translation>
    </message>
    <message>
        <source>OK approvals that reached the connection the report came on</source>
        <translation>OK approvals that reached the connection the report came on</translation>
    </message>
    <message>
        <source>Error approvals that reached the connection the report came on</source>
        <translation>Error approvals that reached the connection the report came on</translation>
    </message>
    <message>
        <source>Answers that went to another connection from the same address</source>
        <translation>Answers that went to another connection from the same address</translation>
    </message>
    <message>
        <source>Answers that reached no connection: not sent, refused, dropped while they waited, or withheld by a drop fault</source>
        <translation>Answers that reached no connection: not sent, refused, dropped while they waited, or withheld by a drop fault</translation>
    </message>
    <message>
        <source>Reads that are not good frames: a wrong check value, length or start byte</source>
        <translation>Reads that are not good frames: a wrong check value, length or start byte</translation>
    </message>
    <message>
        <source>Frames whose check value does not hold</source>
        <translation>Frames whose check value does not hold</translation>
    </message>
    <message>
        <source>Reads whose size is not what their length byte says</source>
        <translation>Reads whose size is not what their length byte says</translation>
    </message>
    <message>
        <source>Reads that do not start with the start byte 02</source>
        <translation>Reads that do not start with the start byte 02</translation>
    </message>
    <message>
        <source>Bytes read</source>
        <translation>Bytes read</translation>
    </message>
    <message>
        <source>Bytes sent, as far as the system took them</source>
        <translation>Bytes sent, as far as the system took them</translation>
    </message>
    <message>
        <source>Bytes read that are no frame</source>
        <translation>Bytes read that are no frame</translation>
    </message>
    <message>
        <source>Its last read</source>
        <translation>Its last read</translation>
    </message>
    <message>
        <source>From the moment a report reached this machine to its answer handed to the system, in ms</source>
        <translation>From the moment a report reached this machine to its answer handed to the system, in ms</translation>
    </message>
    <message>
        <source>From the moment a report reached this machine to the console reading it, in ms: how long it waited while the console served others</source>
        <translation>From the moment a report reached this machine to the console reading it, in ms: how long it waited while the console served others</translation>
    </message>
    <message>
        <source>Frames a reply fault changed or withheld</source>
        <translation>Frames a reply fault changed or withheld</translation>
    </message>
</context>
<context>
    <name>DevicesView</name>
    <message>
        <source>Devices</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>Filter: an address, a device ID, any text of a row</source>
        <translation>Filter: an address, a device ID, any text of a row</translation>
    </message>
    <message>
        <source>Save as CSV...</source>
        <translation>Save as CSV...</translation>
    </message>
    <message>
        <source>Save as CSV</source>
        <translation>Save as CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>Save failed</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <source>The table could not be saved to %1: %2</source>
        <translation>The table could not be saved to %1: %2</translation>
    </message>
    <message>
        <source>Whole address</source>
        <translation>Whole address</translation>
    </message>
    <message>
        <source>Keep only the row whose address is the one typed, not every address that has it</source>
        <translation>Keep only the row whose address is the one typed, not every address that has it</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>List index out of bounds (%1)</translation>
    </message>
</context>
<context>
    <name>HeadlessCommands</name>
    <message>
        <source>no device statistics are kept here</source>
        <translation>no device statistics are kept here</translation>
    </message>
</context>
<context>
    <name>LanguageMenu</name>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
</context>
<context>
    <name>LatencyChart</name>
    <message>
        <source>answers</source>
        <translation>answers</translation>
    </message>
    <message>
        <source>time to answer (logarithmic scale)</source>
        <translation>time to answer (logarithmic scale)</translation>
    </message>
    <message>
        <source>No answers yet</source>
        <translation>No answers yet</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n answer(s)</source>
        <translation>
            <numerusform>%1: %n answer</numerusform>
            <numerusform>%1: %n answers</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LineFilter</name>
    <message>
        <source>Bad Frames</source>
        <translation>Bad Frames</translation>
    </message>
    <message>
        <source>Bad Received Frames</source>
        <translation>Bad Received Frames</translation>
    </message>
    <message>
        <source>Received Frames</source>
        <translation>Received Frames</translation>
    </message>
    <message>
        <source>Bad Sent Frames</source>
        <translation>Bad Sent Frames</translation>
    </message>
    <message>
        <source>Sent Frames</source>
        <translation>Sent Frames</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>Events</translation>
    </message>
</context>
<context>
    <name>LogFileMenu</name>
    <message>
        <source>Recording stopped</source>
        <translation>Recording stopped</translation>
    </message>
    <message>
        <source>Recording to %1 stopped: %2</source>
        <translation>Recording to %1 stopped: %2</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <source>Save As with Times...</source>
        <translation>Save As with Times...</translation>
    </message>
    <message>
        <source>Save Shown Lines...</source>
        <translation>Save Shown Lines...</translation>
    </message>
    <message>
        <source>Record to File...</source>
        <translation>Record to File...</translation>
    </message>
    <message>
        <source>Save Shown Lines</source>
        <translation>Save Shown Lines</translation>
    </message>
    <message>
        <source>Save As with Times</source>
        <translation>Save As with Times</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>Saving %1</source>
        <translation>Saving %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Save failed</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <source>The log could not be saved to %1: %2</source>
        <translation>The log could not be saved to %1: %2</translation>
    </message>
    <message>
        <source>Recording failed</source>
        <translation>Recording failed</translation>
    </message>
    <message>
        <source>Cannot record to %1: %2</source>
        <translation>Cannot record to %1: %2</translation>
    </message>
</context>
<context>
    <name>LogFilterBand</name>
    <message>
        <source>Show All</source>
        <translation>Show All</translation>
    </message>
</context>
<context>
    <name>LogFindBar</name>
    <message>
        <source>Find (text or hex bytes)</source>
        <translation>Find (text or hex bytes)</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>Previous match (Shift+F3)</source>
        <translation>Previous match (Shift+F3)</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Next match (F3)</source>
        <translation>Next match (F3)</translation>
    </message>
    <message>
        <source>Close (Esc)</source>
        <translation>Close (Esc)</translation>
    </message>
</context>
<context>
    <name>LogLines</name>
    <message>
        <source>Listen start</source>
        <translation>Listen start</translation>
    </message>
    <message>
        <source>Client Connected %1</source>
        <translation>Client Connected %1</translation>
    </message>
    <message>
        <source>Client Disconnected</source>
        <translation>Client Disconnected</translation>
    </message>
    <message>
        <source>Client에러발생 %1</source>
        <translation>Client error %1</translation>
    </message>
    <message>
        <source>%1번(%2) 카드번호:%3</source>
        <translation>Device %1 (%2) card number: %3</translation>
    </message>
    <message>
        <source>fault: %1</source>
        <translation>fault: %1</translation>
    </message>
    <message>
        <source>fault set: %1</source>
        <translation>fault set: %1</translation>
    </message>
    <message>
        <source>fault removed: %1</source>
        <translation>fault removed: %1</translation>
    </message>
    <message>
        <source>faults cleared</source>
        <translation>faults cleared</translation>
    </message>
    <message>
        <source>faults: none set</source>
        <translation>faults: none set</translation>
    </message>
    <message>
        <source>Refused %1 connections from other addresses in the last minute: not in the allowed networks</source>
        <translation>Refused %1 connections from other addresses in the last minute: not in the allowed networks</translation>
    </message>
    <message>
        <source>Refused %1: not in the allowed networks</source>
        <translation>Refused %1: not in the allowed networks</translation>
    </message>
    <message>
        <source>Refused %1 1 more time in the last minute: not in the allowed networks</source>
        <translation>Refused %1 1 more time in the last minute: not in the allowed networks</translation>
    </message>
    <message>
        <source>Refused %1 %2 more times in the last minute: not in the allowed networks</source>
        <translation>Refused %1 %2 more times in the last minute: not in the allowed networks</translation>
    </message>
    <message>
        <source>fault: 1 frame held for %1 not sent: the device went away</source>
        <translation>fault: 1 frame held for %1 not sent: the device went away</translation>
    </message>
    <message>
        <source>fault: %1 frames held for %2 not sent: the device went away</source>
        <translation>fault: %1 frames held for %2 not sent: the device went away</translation>
    </message>
</context>
<context>
    <name>LogRecorder</name>
    <message>
        <source>%1 of its %2 lines (%3 bytes) were not written within %4 s; the file holds %5, and may end in part of the lines after it.</source>
        <translation>%1 of its %2 lines (%3 bytes) were not written within %4 s; the file holds %5, and may end in part of the lines after it.</translation>
    </message>
    <message>
        <source>the file takes lines more slowly than the log gets them, and %1 MB of lines were waiting for it. It holds %2</source>
        <translation>the file takes lines more slowly than the log gets them, and %1 MB of lines were waiting for it. It holds %2</translation>
    </message>
    <message>
        <source>; later lines are not in it.</source>
        <translation>; later lines are not in it.</translation>
    </message>
    <message>
        <source>; a write of later lines was still under way.</source>
        <translation>; a write of later lines was still under way.</translation>
    </message>
</context>
<context>
    <name>LogSaver</name>
    <message>
        <source>The log was cleared or edited while it was being saved.</source>
        <translation>The log was cleared or edited while it was being saved.</translation>
    </message>
</context>
<context>
    <name>LogView</name>
    <message>
        <source>1 new line</source>
        <translation>1 new line</translation>
    </message>
    <message>
        <source>%1 new lines</source>
        <translation>%1 new lines</translation>
    </message>
    <message>
        <source>Show Times</source>
        <translation>Show Times</translation>
    </message>
    <message>
        <source>Show Time Since Previous Line</source>
        <translation>Show Time Since Previous Line</translation>
    </message>
    <message>
        <source>Show ASCII</source>
        <translation>Show ASCII</translation>
    </message>
    <message>
        <source>Mark Frames</source>
        <translation>Mark Frames</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Find...</source>
        <translation>Find...</translation>
    </message>
    <message>
        <source>Follow New Lines</source>
        <translation>Follow New Lines</translation>
    </message>
    <message>
        <source>Searching… %1 %</source>
        <translation>Searching… %1 %</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>No matches</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>1 match</source>
        <translation>1 match</translation>
    </message>
    <message>
        <source>%1 matches</source>
        <translation>%1 matches</translation>
    </message>
    <message>
        <source>Filtered: %1 (read-only)</source>
        <translation>Filtered: %1 (read-only)</translation>
    </message>
    <message>
        <source>Show Only This Device&apos;s Lines</source>
        <translation>Show Only This Device&apos;s Lines</translation>
    </message>
    <message>
        <source>Show Only %1&apos;s Lines</source>
        <translation>Show Only %1&apos;s Lines</translation>
    </message>
    <message>
        <source>Show Only Received Frames</source>
        <translation>Show Only Received Frames</translation>
    </message>
    <message>
        <source>Show Only Sent Frames</source>
        <translation>Show Only Sent Frames</translation>
    </message>
    <message>
        <source>Show Only Events</source>
        <translation>Show Only Events</translation>
    </message>
    <message>
        <source>Show Only Bad Frames</source>
        <translation>Show Only Bad Frames</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>Show All</translation>
    </message>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>NumberField</name>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
    <message>
        <source>Port %1 is out of range: use %2 to %3</source>
        <translation>Port %1 is out of range: use %2 to %3</translation>
    </message>
</context>
<context>
    <name>OperatorCommand</name>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>unknown command &apos;%1&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes %2 argument%3, not %4</source>
        <translation>&apos;%1&apos; takes %2 argument%3, not %4</translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes %2, not %3</source>
        <translation>&apos;%1&apos; takes %2, not %3</translation>
    </message>
    <message>
        <source>%1 takes at most %2 character%3 as its field does: %4</source>
        <translation>%1 takes at most %2 character%3 as its field does: %4</translation>
    </message>
    <message>
        <source>#N takes a list position from 0 to 2147483647, not %1</source>
        <translation>#N takes a list position from 0 to 2147483647, not %1</translation>
    </message>
    <message>
        <source>%1 takes characters of one byte each (up to U+00FF)%2</source>
        <translation>%1 takes characters of one byte each (up to U+00FF)%2</translation>
    </message>
    <message>
        <source>%1 takes at least one byte%2</source>
        <translation>%1 takes at least one byte%2</translation>
    </message>
    <message>
        <source>%1 takes bytes as pairs of hex digits, spaced or not%2</source>
        <translation>%1 takes bytes as pairs of hex digits, spaced or not%2</translation>
    </message>
    <message>
        <source>%1 takes two characters%2</source>
        <translation>%1 takes two characters%2</translation>
    </message>
    <message>
        <source>%1 takes one or two characters%2</source>
        <translation>%1 takes one or two characters%2</translation>
    </message>
    <message>
        <source>%1 takes at most %3 characters%2</source>
        <translation>%1 takes at most %3 characters%2</translation>
    </message>
    <message>
        <source>%1 is not a fault: %3%2</source>
        <translation>%1 is not a fault: %3%2</translation>
    </message>
    <message>
        <source>%1 is not an IPv4 address as the client list writes it (four numbers from 0 to 255, without leading zeros)</source>
        <translation>%1 is not an IPv4 address as the client list writes it (four numbers from 0 to 255, without leading zeros)</translation>
    </message>
</context>
<context>
    <name>PcapRecorder</name>
    <message>
        <source>%1 of its %2 packets were not written within %3 s; the file holds %4, and may end in part of a packet after them.</source>
        <translation>%1 of its %2 packets were not written within %3 s; the file holds %4, and may end in part of a packet after them.</translation>
    </message>
    <message>
        <source>the file takes packets more slowly than the console reads and sends them, and %1 MB of packets were waiting for it. It holds %2</source>
        <translation>the file takes packets more slowly than the console reads and sends them, and %1 MB of packets were waiting for it. It holds %2</translation>
    </message>
    <message>
        <source>; later packets are not in it.</source>
        <translation>; later packets are not in it.</translation>
    </message>
    <message>
        <source>; a write of later packets was still under way.</source>
        <translation>; a write of later packets was still under way.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>no packet of this capture</source>
        <translation>no packet of this capture</translation>
    </message>
    <message>
        <source>the first %1 packets of this capture</source>
        <translation>the first %1 packets of this capture</translation>
    </message>
    <message>
        <source>it is a symbolic link, and a recording is never written through one</source>
        <translation>it is a symbolic link, and a recording is never written through one</translation>
    </message>
    <message>
        <source>no line of this recording</source>
        <translation>no line of this recording</translation>
    </message>
    <message>
        <source>every line up to line %1 (%2 %3)</source>
        <translation>every line up to line %1 (%2 %3)</translation>
    </message>
</context>
<context>
    <name>ReplyFault</name>
    <message>
        <source>a fault needs a kind: %1</source>
        <translation>a fault needs a kind: %1</translation>
    </message>
    <message>
        <source>unknown fault &apos;%1&apos;; the kinds are %2</source>
        <translation>unknown fault &apos;%1&apos;; the kinds are %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes %2 argument%3</source>
        <translation>&apos;%1&apos; takes %2 argument%3</translation>
    </message>
    <message>
        <source>delay takes milliseconds from %2 to %3, not %1</source>
        <translation>delay takes milliseconds from %2 to %3, not %1</translation>
    </message>
    <message>
        <source>id takes two characters of one byte each, not %1</source>
        <translation>id takes two characters of one byte each, not %1</translation>
    </message>
    <message>
        <source>truncate takes a number of bytes from %2, not %1</source>
        <translation>truncate takes a number of bytes from %2, not %1</translation>
    </message>
    <message>
        <source>split takes a piece size of %2 byte or more, not %1</source>
        <translation>split takes a piece size of %2 byte or more, not %1</translation>
    </message>
    <message>
        <source>split takes milliseconds from %2 to %3 between pieces, not %1</source>
        <translation>split takes milliseconds from %2 to %3 between pieces, not %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; needs a value</source>
        <translation>&apos;%1&apos; needs a value</translation>
    </message>
    <message>
        <source>for takes a device&apos;s IPv4 address, such as 192.168.0.20, not %1</source>
        <translation>for takes a device&apos;s IPv4 address, such as 192.168.0.20, not %1</translation>
    </message>
    <message>
        <source>next takes a number of frames from 1, not %1</source>
        <translation>next takes a number of frames from 1, not %1</translation>
    </message>
    <message>
        <source>chance takes a probability from 0 to 1, not %1</source>
        <translation>chance takes a probability from 0 to 1, not %1</translation>
    </message>
    <message>
        <source>seed takes a whole number from 0 to 4294967295, not %1</source>
        <translation>seed takes a whole number from 0 to 4294967295, not %1</translation>
    </message>
    <message>
        <source>unexpected &apos;%1&apos;; after the kind come %2, each once</source>
        <translation>unexpected &apos;%1&apos;; after the kind come %2, each once</translation>
    </message>
</context>
<context>
    <name>ReplyFaultsDialog</name>
    <message>
        <source>Set</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>Clear All</translation>
    </message>
    <message>
        <source>Reply Faults</source>
        <translation>Reply Faults</translation>
    </message>
    <message>
        <source>KIND [ARGS] [for ADDRESS] [next N] [chance P] [seed S]
kinds: delay MS, drop, check, id XX, truncate N, split BYTES MS, duplicate, reset, close</source>
        <translation>KIND [ARGS] [for ADDRESS] [next N] [chance P] [seed S]
kinds: delay MS, drop, check, id XX, truncate N, split BYTES MS, duplicate, reset, close</translation>
    </message>
    <message>
        <source>Remove the fault selected in the list (Delete)</source>
        <translation>Remove the fault selected in the list (Delete)</translation>
    </message>
    <message>
        <source>Set, tried in this order (without any, every frame goes as designed):</source>
        <translation>Set, tried in this order (without any, every frame goes as designed):</translation>
    </message>
    <message>
        <source>Reply Faults...</source>
        <translation>Reply Faults...</translation>
    </message>
</context>
<context>
    <name>SendFrameDialog</name>
    <message>
        <source>&apos;%1&apos; is not a hex digit</source>
        <translation>&apos;%1&apos; is not a hex digit</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is half a byte</source>
        <translation>&apos;%1&apos; is half a byte</translation>
    </message>
    <message>
        <source>nothing typed</source>
        <translation>nothing typed</translation>
    </message>
    <message>
        <source>Send Frame</source>
        <translation>Send Frame</translation>
    </message>
    <message>
        <source>(frames sent by hand come here)</source>
        <translation>(frames sent by hand come here)</translation>
    </message>
    <message>
        <source>Bytes (hex):</source>
        <translation>Bytes (hex):</translation>
    </message>
    <message>
        <source>Sent before:</source>
        <translation>Sent before:</translation>
    </message>
    <message>
        <source>Device ID:</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <source>Command:</source>
        <translation>Command:</translation>
    </message>
    <message>
        <source>Data:</source>
        <translation>Data:</translation>
    </message>
    <message>
        <source>Length byte:</source>
        <translation>Length byte:</translation>
    </message>
    <message>
        <source>Check value:</source>
        <translation>Check value:</translation>
    </message>
    <message>
        <source>Hex bytes</source>
        <translation>Hex bytes</translation>
    </message>
    <message>
        <source>Frame parts</source>
        <translation>Frame parts</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>Frame:</source>
        <translation>Frame:</translation>
    </message>
    <message>
        <source>Reads as:</source>
        <translation>Reads as:</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>Repeat every</source>
        <translation>Repeat every</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>until stopped</source>
        <translation>until stopped</translation>
    </message>
    <message>
        <source> times</source>
        <translation> times</translation>
    </message>
    <message>
        <source>the parts take characters of one byte each</source>
        <translation>the parts take characters of one byte each</translation>
    </message>
    <message>
        <source>the device ID takes two characters</source>
        <translation>the device ID takes two characters</translation>
    </message>
    <message>
        <source>the command takes a character at least</source>
        <translation>the command takes a character at least</translation>
    </message>
    <message>
        <source>(not a frame yet)</source>
        <translation>(not a frame yet)</translation>
    </message>
    <message>
        <source>no bytes yet: %1</source>
        <translation>no bytes yet: %1</translation>
    </message>
    <message>
        <source>stopped by a failure</source>
        <translation>stopped by a failure</translation>
    </message>
    <message>
        <source>done</source>
        <translation>done</translation>
    </message>
    <message>
        <source>%1: sent %2</source>
        <translation>%1: sent %2</translation>
    </message>
    <message>
        <source>once</source>
        <translation>once</translation>
    </message>
    <message>
        <source>%1 times</source>
        <translation>%1 times</translation>
    </message>
    <message>
        <source>repeating: sent %1 of %2</source>
        <translation>repeating: sent %1 of %2</translation>
    </message>
    <message>
        <source>repeating until stopped: sent %1</source>
        <translation>repeating until stopped: sent %1</translation>
    </message>
    <message>
        <source>(no device there)</source>
        <translation>(no device there)</translation>
    </message>
    <message>
        <source>%1 (has left)</source>
        <translation>%1 (has left)</translation>
    </message>
</context>
<context>
    <name>SendFrameOpener</name>
    <message>
        <source>Send Frame...</source>
        <translation>Send Frame...</translation>
    </message>
</context>
<context>
    <name>SessionTexts</name>
    <message>
        <source>The approval of the card report from %1 was not sent: the next failure ended it</source>
        <translation>The approval of the card report from %1 was not sent: the next failure ended it</translation>
    </message>
    <message>
        <source>The rejection of the card report from %1 was not sent: the next failure ended it</source>
        <translation>The rejection of the card report from %1 was not sent: the next failure ended it</translation>
    </message>
    <message>
        <source>delayed %1 ms</source>
        <translation>delayed %1 ms</translation>
    </message>
    <message>
        <source>dropped</source>
        <translation>dropped</translation>
    </message>
    <message>
        <source>wrong check value</source>
        <translation>wrong check value</translation>
    </message>
    <message>
        <source>device ID %1</source>
        <translation>device ID %1</translation>
    </message>
    <message>
        <source>truncated to %1 bytes</source>
        <translation>truncated to %1 bytes</translation>
    </message>
    <message>
        <source>split into pieces of %1 bytes, %2 ms apart</source>
        <translation>split into pieces of %1 bytes, %2 ms apart</translation>
    </message>
    <message>
        <source>sent twice</source>
        <translation>sent twice</translation>
    </message>
    <message>
        <source>connection reset</source>
        <translation>connection reset</translation>
    </message>
    <message>
        <source>connection closed</source>
        <translation>connection closed</translation>
    </message>
    <message>
        <source>The Device ID field is empty: type the device&apos;s two-character ID</source>
        <translation>The Device ID field is empty: type the device&apos;s two-character ID</translation>
    </message>
    <message>
        <source>The frame for %1 was not sent: %2 frames already wait for that device&apos;s pause</source>
        <translation>The frame for %1 was not sent: %2 frames already wait for that device&apos;s pause</translation>
    </message>
    <message>
        <source>The frame for %1 was not sent: %2 pieces already wait for that device</source>
        <translation>The frame for %1 was not sent: %2 pieces already wait for that device</translation>
    </message>
    <message>
        <source>1 frame waiting for %1 was not sent: the device went away during its pause</source>
        <translation>1 frame waiting for %1 was not sent: the device went away during its pause</translation>
    </message>
    <message>
        <source>%1 frames waiting for %2 were not sent: the device went away during its pause</source>
        <translation>%1 frames waiting for %2 were not sent: the device went away during its pause</translation>
    </message>
    <message>
        <source>Cannot record a capture to %1: %2</source>
        <translation>Cannot record a capture to %1: %2</translation>
    </message>
    <message>
        <source>Recording the capture to %1 stopped: %2</source>
        <translation>Recording the capture to %1 stopped: %2</translation>
    </message>
    <message>
        <source>The device at %1 has left: nothing was sent to it</source>
        <translation>The device at %1 has left: nothing was sent to it</translation>
    </message>
    <message>
        <source>No device is connected from %1: nothing was sent</source>
        <translation>No device is connected from %1: nothing was sent</translation>
    </message>
</context>
<context>
    <name>SocketFailure</name>
    <message>
        <source>Windows socket error: %1 (%2), on API &apos;%3&apos;</source>
        <translation>Windows socket error: %1 (%2), on API &apos;%3&apos;</translation>
    </message>
    <message>
        <source>Asynchronous socket error %1</source>
        <translation>Asynchronous socket error %1</translation>
    </message>
    <message>
        <source>Can&apos;t create new socket</source>
        <translation>Can&apos;t create new socket</translation>
    </message>
    <message>
        <source>Can&apos;t change value while socket is active</source>
        <translation>Can&apos;t change value while socket is active</translation>
    </message>
</context>
<context>
    <name>StdinLineReader</name>
    <message>
        <source>a command line takes at most %1 bytes; ignored up to its end</source>
        <translation>a command line takes at most %1 bytes; ignored up to its end</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Client List</source>
        <translation>Client List</translation>
    </message>
    <message>
        <source>Protocol View</source>
        <translation>Protocol View</translation>
    </message>
    <message>
        <source>INDEX</source>
        <translation>INDEX</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>2Byte Hex</source>
        <translation>2Byte Hex</translation>
    </message>
    <message>
        <source>승인카드번호</source>
        <translation>Approved card</translation>
    </message>
    <message>
        <source>수신된 카드번호</source>
        <translation>Received card</translation>
    </message>
    <message>
        <source>카드DATA</source>
        <translation>Card DATA</translation>
    </message>
    <message>
        <source>CONNECT</source>
        <translation>CONNECT</translation>
    </message>
    <message>
        <source>SEND</source>
        <translation>SEND</translation>
    </message>
    <message>
        <source>DISCON</source>
        <translation>DISCON</translation>
    </message>
    <message>
        <source>폴링</source>
        <translation>Poll</translation>
    </message>
    <message>
        <source>OK승인</source>
        <translation>Approve</translation>
    </message>
    <message>
        <source>CLEAR</source>
        <translation>CLEAR</translation>
    </message>
    <message>
        <source>get Ver</source>
        <translation>get Ver</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>retry</translation>
    </message>
    <message>
        <source>에러승인</source>
        <translation>Reject</translation>
    </message>
    <message>
        <source>자동승인처리</source>
        <translation>Auto approval</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
</context>
<context>
    <name>WindowMemory</name>
    <message>
        <source>Remember Fields</source>
        <translation>Remember Fields</translation>
    </message>
    <message>
        <source>Remember Window Layout</source>
        <translation>Remember Window Layout</translation>
    </message>
    <message>
        <source>not a text</source>
        <translation>not a text</translation>
    </message>
    <message>
        <source>%1 characters, more than the %2 it takes</source>
        <translation>%1 characters, more than the %2 it takes</translation>
    </message>
    <message>
        <source>a control character, U+%1, which no key types</source>
        <translation>a control character, U+%1, which no key types</translation>
    </message>
    <message>
        <source>cardconsole: %1 in %2 is not what its field takes (%3) and is ignored; the field starts as designed</source>
        <translation>cardconsole: %1 in %2 is not what its field takes (%3) and is ignored; the field starts as designed</translation>
    </message>
</context>
<context>
    <name>WindowMenus</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Devices</source>
        <translation>&amp;Devices</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Language</translation>
    </message>
</context>
<context>
    <name>WindowTitle</name>
    <message>
        <source>[pacing per device]</source>
        <translation>[pacing per device]</translation>
    </message>
    <message>
        <source>[listening on %1]</source>
        <translation>[listening on %1]</translation>
    </message>
    <message>
        <source>[allowing %1]</source>
        <translation>[allowing %1]</translation>
    </message>
    <message>
        <source>[reply faults set: %1]</source>
        <translation>[reply faults set: %1]</translation>
    </message>
    <message>
        <source>[capturing to %1]</source>
        <translation>[capturing to %1]</translation>
    </message>
</context>
</TS>
