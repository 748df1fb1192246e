<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko" sourcelanguage="ko">
<context>
    <name>ActivityChart</name>
    <message>
        <source>per second</source>
        <translation>초당</translation>
    </message>
    <message>
        <source>seconds ago</source>
        <translation>초 전</translation>
    </message>
    <message>
        <source>reports</source>
        <translation>카드 보고</translation>
    </message>
    <message>
        <source>answers</source>
        <translation>응답</translation>
    </message>
    <message>
        <source>%1 s ago: %2 reports, %3 answers</source>
        <translation>%1초 전: 카드 보고 %2건, 응답 %3건</translation>
    </message>
</context>
<context>
    <name>CaptureMenu</name>
    <message>
        <source>Capture stopped</source>
        <translation>패킷 캡처 중지됨</translation>
    </message>
    <message>
        <source>Record Capture...</source>
        <translation>패킷 캡처 기록...</translation>
    </message>
    <message>
        <source>Captures (*.pcap);;All files (*)</source>
        <translation>패킷 캡처 (*.pcap);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>Capture failed</source>
        <translation>패킷 캡처 실패</translation>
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
        <translation>%1 ~ %2 ms</translation>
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
        <translation>장치 목록...</translation>
    </message>
    <message>
        <source>Show Only a Device&apos;s Lines</source>
        <translation>한 장치의 줄만 보기</translation>
    </message>
    <message>
        <source>(no device yet)</source>
        <translation>(아직 장치 없음)</translation>
    </message>
    <message numerus="yes">
        <source>%n more in the devices view...</source>
        <translation>
            <numerusform>장치 목록에 %n개 더...</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ConsoleOptions</name>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>예상하지 않은 인수: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--pacing takes global or device, not &apos;%1&apos;</source>
        <translation>--pacing은 global 또는 device를 받습니다(&apos;%1&apos; 아님)</translation>
    </message>
    <message>
        <source>--capture needs a file name</source>
        <translation>--capture에는 파일 이름이 필요합니다</translation>
    </message>
    <message>
        <source>--fault &quot;%1&quot;: %2</source>
        <translation>--fault &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>--bind takes an IPv4 address such as 192.168.0.10, not &apos;%1&apos;</source>
        <translation>--bind는 192.168.0.10 같은 IPv4 주소를 받습니다(&apos;%1&apos; 아님)</translation>
    </message>
    <message>
        <source>--bind takes an address of this machine that devices can connect to, not the multicast or broadcast address %1</source>
        <translation>--bind는 장치가 접속할 수 있는 이 컴퓨터의 주소를 받습니다(멀티캐스트 또는 브로드캐스트 주소 %1은(는) 안 됩니다)</translation>
    </message>
    <message>
        <source>--allow takes a network as ADDRESS/BITS, such as 10.0.0.0/8, not &apos;%1&apos;</source>
        <translation>--allow는 10.0.0.0/8처럼 주소/비트 수 형식의 네트워크를 받습니다(&apos;%1&apos; 아님)</translation>
    </message>
    <message>
        <source>--language takes %1, not &apos;%2&apos;</source>
        <translation>--language는 %1을(를) 받습니다(&apos;%2&apos; 아님)</translation>
    </message>
    <message>
        <source>the window takes no options but --pacing, --fault, --capture, --bind, --allow and --language; add --headless to run without it</source>
        <translation>창은 --pacing, --fault, --capture, --bind, --allow, --language 외의 옵션을 받지 않습니다. 창 없이 실행하려면 --headless를 추가하십시오</translation>
    </message>
    <message>
        <source>--port: %1</source>
        <translation>--port: %1</translation>
    </message>
    <message>
        <source>--approved-card takes at most %1 characters, not %2: %3</source>
        <translation>--approved-card는 최대 %1자를 받습니다(%2자 아님): %3</translation>
    </message>
    <message>
        <source>--end-with-input needs --commands: without them standard input is not read</source>
        <translation>--end-with-input에는 --commands가 필요합니다: 없으면 표준 입력을 읽지 않습니다</translation>
    </message>
    <message>
        <source>--stats-every takes whole seconds from 1 to 86400, not &apos;%1&apos;</source>
        <translation>--stats-every는 1에서 86400까지의 정수 초를 받습니다(&apos;%1&apos; 아님)</translation>
    </message>
</context>
<context>
    <name>DetachableView</name>
    <message>
        <source>Put Back into the Main Window</source>
        <translation>주 창으로 되돌리기</translation>
    </message>
    <message>
        <source>Open in Own Window</source>
        <translation>별도 창으로 열기</translation>
    </message>
    <message>
        <source>%1 is in a window of its own.</source>
        <extracomment>%1 is the view&apos;s title, Protocol View.</extracomment>
        <translation>%1는 별도 창에 있습니다.</translation>
    </message>
    <message>
        <source>Put Back</source>
        <translation>되돌리기</translation>
    </message>
    <message>
        <source>Put %1 Back into the Main Window</source>
        <extracomment>%1 is the view&apos;s title, Protocol View.</extracomment>
        <translation>%1를 주 창으로 되돌리기</translation>
    </message>
    <message>
        <source>Open %1 in Own Window</source>
        <extracomment>%1 is the view&apos;s title, Protocol View.</extracomment>
        <translation>%1를 별도 창으로 열기</translation>
    </message>
</context>
<context>
    <name>DeviceCharts</name>
    <message>
        <source>Reports and answers per second: %1</source>
        <translation>초당 카드 보고와 응답: %1</translation>
    </message>
    <message>
        <source>Answer latency: %1</source>
        <translation>응답 시간: %1</translation>
    </message>
    <message>
        <source>all devices</source>
        <translation>모든 장치</translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <translation>
            <numerusform>%1 외 %n개</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DeviceCommands</name>
    <message>
        <source>Poll</source>
        <translation>폴링</translation>
    </message>
    <message>
        <source>OK승인</source>
        <translation>OK승인</translation>
    </message>
    <message>
        <source>에러승인</source>
        <translation>에러승인</translation>
    </message>
    <message>
        <source>Send Frame...</source>
        <translation>프레임 보내기...</translation>
    </message>
    <message>
        <source>Show Only This Device&apos;s Lines</source>
        <translation>이 장치의 줄만 보기</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>주소 복사</translation>
    </message>
    <message>
        <source>%1 (has left)</source>
        <translation>%1 (연결 끊김)</translation>
    </message>
</context>
<context>
    <name>DeviceTableModel</name>
    <message>
        <source>since %1</source>
        <translation>%1부터</translation>
    </message>
    <message>
        <source>left %1</source>
        <translation>%1에 끊김</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>INDEX</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>주소</translation>
    </message>
    <message>
        <source>Device IDs</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>연결</translation>
    </message>
    <message>
        <source>Connections</source>
        <translation>연결 횟수</translation>
    </message>
    <message>
        <source>Reports</source>
        <translation>카드 보고</translation>
    </message>
    <message>
        <source>Approved</source>
        <translation>OK승인</translation>
    </message>
    <message>
        <source>Rejected</source>
        <translation>에러승인</translation>
    </message>
    <message>
        <source>Wrong Check</source>
        <translation>체크값 오류</translation>
    </message>
    <message>
        <source>Wrong Length</source>
        <translation>길이 오류</translation>
    </message>
    <message>
        <source>Wrong Start</source>
        <translation>시작 바이트 오류</translation>
    </message>
    <message>
        <source>Bytes In</source>
        <translation>받은 바이트</translation>
    </message>
    <message>
        <source>Bytes Out</source>
        <translation>보낸 바이트</translation>
    </message>
    <message>
        <source>Outside Frames</source>
        <translation>프레임 밖 바이트</translation>
    </message>
    <message>
        <source>Last Seen</source>
        <translation>마지막 수신</translation>
    </message>
    <message>
        <source>Answer Min ms</source>
        <translation>응답 최소 ms</translation>
    </message>
    <message>
        <source>Answer Median ms</source>
        <translation>응답 중앙값 ms</translation>
    </message>
    <message>
        <source>Answer p99 ms</source>
        <translation>응답 p99 ms</translation>
    </message>
    <message>
        <source>Answer Max ms</source>
        <translation>응답 최대 ms</translation>
    </message>
    <message>
        <source>Faults</source>
        <translation>응답 오류</translation>
    </message>
    <message>
        <source>Bad Frames</source>
        <translation>잘못된 프레임</translation>
    </message>
    <message>
        <source>Answered Elsewhere</source>
        <translation>다른 연결로 응답</translation>
    </message>
    <message>
        <source>Lost</source>
        <translation>응답 유실</translation>
    </message>
    <message>
        <source>Waited Min ms</source>
        <translation>대기 최소 ms</translation>
    </message>
    <message>
        <source>Waited Median ms</source>
        <translation>대기 중앙값 ms</translation>
    </message>
    <message>
        <source>Waited p99 ms</source>
        <translation>대기 p99 ms</translation>
    </message>
    <message>
        <source>Waited Max ms</source>
        <translation>대기 최대 ms</translation>
    </message>
    <message>
        <source>Its list position now (INDEX); empty while it has no connection</source>
        <translation>지금의 목록 위치(INDEX). 연결이 없으면 비어 있습니다</translation>
    </message>
    <message>
        <source>The device&apos;s IP address; a device that connects again from it keeps its row</source>
        <translation>장치의 IP 주소. 같은 주소에서 다시 연결한 장치는 같은 행에 이어집니다</translation>
    </message>
    <message>
        <source>The device IDs its card reports carried</source>
        <translation>카드 보고에 실려 온 Device ID</translation>
    </message>
    <message>
        <source>Since when it is connected, or when it left</source>
        <translation>언제부터 연결되어 있는지, 또는 언제 끊겼는지</translation>
    </message>
    <message>
        <source>Connections accepted from this address</source>
        <translation>이 주소에서 받아들인 연결 수</translation>
    </message>
    <message>
        <source>Card reports read</source>
        <translation>읽은 카드 보고 수</translation>
    </message>
    <message>
        <source>OK approvals that reached the connection the report came on</source>
        <translation>카드 보고가 온 연결로 보낸 OK승인 수</translation>
    </message>
    <message>
        <source>Error approvals that reached the connection the report came on</source>
        <translation>카드 보고가 온 연결로 보낸 에러승인 수</translation>
    </message>
    <message>
        <source>Answers that went to another connection from the same address</source>
        <translation>같은 주소의 다른 연결로 보낸 응답 수</translation>
    </message>
    <message>
        <source>Answers that reached no connection: not sent, refused, dropped while they waited, or withheld by a drop fault</source>
        <translation>어느 연결에도 가지 않은 응답 수: 보내지 못했거나, 거부되었거나, 기다리는 동안 버려졌거나, drop 응답 오류로 보내지 않은 응답</translation>
    </message>
    <message>
        <source>Reads that are not good frames: a wrong check value, length or start byte</source>
        <translation>올바른 프레임이 아닌 수신: 체크값, 길이 또는 시작 바이트 오류</translation>
    </message>
    <message>
        <source>Frames whose check value does not hold</source>
        <translation>체크값이 맞지 않는 프레임</translation>
    </message>
    <message>
        <source>Reads whose size is not what their length byte says</source>
        <translation>크기가 길이 바이트와 다른 수신</translation>
    </message>
    <message>
        <source>Reads that do not start with the start byte 02</source>
        <translation>시작 바이트 02로 시작하지 않는 수신</translation>
    </message>
    <message>
        <source>Bytes read</source>
        <translation>읽은 바이트 수</translation>
    </message>
    <message>
        <source>Bytes sent, as far as the system took them</source>
        <translation>보낸 바이트 수(시스템이 받아 간 만큼)</translation>
    </message>
    <message>
        <source>Bytes read that are no frame</source>
        <translation>프레임이 아닌, 읽은 바이트 수</translation>
    </message>
    <message>
        <source>Its last read</source>
        <translation>마지막으로 읽은 때</translation>
    </message>
    <message>
        <source>From the moment a report reached this machine to its answer handed to the system, in ms</source>
        <translation>카드 보고가 이 컴퓨터에 도착한 때부터 응답을 시스템에 넘긴 때까지(ms)</translation>
    </message>
    <message>
        <source>From the moment a report reached this machine to the console reading it, in ms: how long it waited while the console served others</source>
        <translation>카드 보고가 이 컴퓨터에 도착한 때부터 콘솔이 읽은 때까지(ms): 콘솔이 다른 장치를 처리하는 동안 기다린 시간</translation>
    </message>
    <message>
        <source>Frames a reply fault changed or withheld</source>
        <translation>응답 오류가 바꾸거나 보내지 않은 프레임 수</translation>
    </message>
</context>
<context>
    <name>DevicesView</name>
    <message>
        <source>Devices</source>
        <translation>장치 목록</translation>
    </message>
    <message>
        <source>Filter: an address, a device ID, any text of a row</source>
        <translation>필터: 주소, Device ID 또는 행에 있는 글자</translation>
    </message>
    <message>
        <source>Save as CSV...</source>
        <translation>CSV로 저장...</translation>
    </message>
    <message>
        <source>Save as CSV</source>
        <translation>CSV로 저장</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV 파일 (*.csv);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>Save failed</source>
        <translation>저장 실패</translation>
    </message>
    <message>
        <source>The table could not be saved to %1: %2</source>
        <translation>표를 %1에 저장하지 못했습니다: %2</translation>
    </message>
    <message>
        <source>Whole address</source>
        <translation>주소 전체 일치</translation>
    </message>
    <message>
        <source>Keep only the row whose address is the one typed, not every address that has it</source>
        <translation>입력한 주소와 똑같은 주소의 행만 남깁니다 (그 글자를 포함하는 모든 주소가 아니라)</translation>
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
        <translation>여기서는 장치 통계를 모으지 않습니다</translation>
    </message>
</context>
<context>
    <name>LanguageMenu</name>
    <message>
        <source>Language</source>
        <translation>언어</translation>
    </message>
</context>
<context>
    <name>LatencyChart</name>
    <message>
        <source>answers</source>
        <translation>응답 수</translation>
    </message>
    <message>
        <source>time to answer (logarithmic scale)</source>
        <translation>응답 시간 (로그 눈금)</translation>
    </message>
    <message>
        <source>No answers yet</source>
        <translation>아직 응답 없음</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n answer(s)</source>
        <translation>
            <numerusform>%1: 응답 %n건</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LineFilter</name>
    <message>
        <source>Bad Frames</source>
        <translation>잘못된 프레임</translation>
    </message>
    <message>
        <source>Bad Received Frames</source>
        <translation>잘못된 받은 프레임</translation>
    </message>
    <message>
        <source>Received Frames</source>
        <translation>받은 프레임</translation>
    </message>
    <message>
        <source>Bad Sent Frames</source>
        <translation>잘못된 보낸 프레임</translation>
    </message>
    <message>
        <source>Sent Frames</source>
        <translation>보낸 프레임</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>이벤트</translation>
    </message>
</context>
<context>
    <name>LogFileMenu</name>
    <message>
        <source>Recording stopped</source>
        <translation>기록 중지됨</translation>
    </message>
    <message>
        <source>Recording to %1 stopped: %2</source>
        <translation>%1에 기록이 중지되었습니다: %2</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>다른 이름으로 저장...</translation>
    </message>
    <message>
        <source>Save As with Times...</source>
        <translation>시간과 함께 저장...</translation>
    </message>
    <message>
        <source>Save Shown Lines...</source>
        <translation>보이는 줄만 저장...</translation>
    </message>
    <message>
        <source>Record to File...</source>
        <translation>파일에 기록...</translation>
    </message>
    <message>
        <source>Save Shown Lines</source>
        <translation>보이는 줄만 저장</translation>
    </message>
    <message>
        <source>Save As with Times</source>
        <translation>시간과 함께 저장</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>다른 이름으로 저장</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>텍스트 파일 (*.txt);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>Saving %1</source>
        <translation>%1 저장 중</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Save failed</source>
        <translation>저장 실패</translation>
    </message>
    <message>
        <source>The log could not be saved to %1: %2</source>
        <translation>로그를 %1에 저장하지 못했습니다: %2</translation>
    </message>
    <message>
        <source>Recording failed</source>
        <translation>기록 실패</translation>
    </message>
    <message>
        <source>Cannot record to %1: %2</source>
        <translation>%1에 기록할 수 없습니다: %2</translation>
    </message>
</context>
<context>
    <name>LogFilterBand</name>
    <message>
        <source>Show All</source>
        <translation>모두 보기</translation>
    </message>
</context>
<context>
    <name>LogFindBar</name>
    <message>
        <source>Find (text or hex bytes)</source>
        <translation>찾기 (글자 또는 16진 바이트)</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>이전</translation>
    </message>
    <message>
        <source>Previous match (Shift+F3)</source>
        <translation>이전 항목 (Shift+F3)</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>다음</translation>
    </message>
    <message>
        <source>Next match (F3)</source>
        <translation>다음 항목 (F3)</translation>
    </message>
    <message>
        <source>Close (Esc)</source>
        <translation>닫기 (Esc)</translation>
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
        <translation>Client에러발생 %1</translation>
    </message>
    <message>
        <source>%1번(%2) 카드번호:%3</source>
        <translation>%1번(%2) 카드번호:%3</translation>
    </message>
    <message>
        <source>fault: %1</source>
        <translation>응답 오류: %1</translation>
    </message>
    <message>
        <source>fault set: %1</source>
        <translation>응답 오류 설정: %1</translation>
    </message>
    <message>
        <source>fault removed: %1</source>
        <translation>응답 오류 해제: %1</translation>
    </message>
    <message>
        <source>faults cleared</source>
        <translation>응답 오류 모두 해제</translation>
    </message>
    <message>
        <source>faults: none set</source>
        <translation>응답 오류: 설정 없음</translation>
    </message>
    <message>
        <source>Refused %1 connections from other addresses in the last minute: not in the allowed networks</source>
        <translation>지난 1분 동안 다른 주소의 연결 %1개 거부: 허용된 네트워크가 아님</translation>
    </message>
    <message>
        <source>Refused %1: not in the allowed networks</source>
        <translation>%1 거부: 허용된 네트워크가 아님</translation>
    </message>
    <message>
        <source>Refused %1 1 more time in the last minute: not in the allowed networks</source>
        <translation>지난 1분 동안 %1을(를) 한 번 더 거부: 허용된 네트워크가 아님</translation>
    </message>
    <message>
        <source>Refused %1 %2 more times in the last minute: not in the allowed networks</source>
        <translation>지난 1분 동안 %1을(를) %2번 더 거부: 허용된 네트워크가 아님</translation>
    </message>
    <message>
        <source>fault: 1 frame held for %1 not sent: the device went away</source>
        <translation>응답 오류: %1에 보류된 프레임 1개를 보내지 않음: 장치 연결이 끊김</translation>
    </message>
    <message>
        <source>fault: %1 frames held for %2 not sent: the device went away</source>
        <translation>응답 오류: %2에 보류된 프레임 %1개를 보내지 않음: 장치 연결이 끊김</translation>
    </message>
</context>
<context>
    <name>LogRecorder</name>
    <message>
        <source>%1 of its %2 lines (%3 bytes) were not written within %4 s; the file holds %5, and may end in part of the lines after it.</source>
        <translation>%2줄 중 %1줄(%3바이트)을 %4초 안에 쓰지 못했습니다. 파일에는 %5이(가) 있으며, 그 뒤 줄의 일부로 끝날 수 있습니다.</translation>
    </message>
    <message>
        <source>the file takes lines more slowly than the log gets them, and %1 MB of lines were waiting for it. It holds %2</source>
        <translation>파일이 로그에 줄이 들어오는 것보다 느리게 받아, %1 MB의 줄이 기다리고 있었습니다. 파일에는 %2</translation>
    </message>
    <message>
        <source>; later lines are not in it.</source>
        <translation> 이(가) 있고, 그 뒤의 줄은 없습니다.</translation>
    </message>
    <message>
        <source>; a write of later lines was still under way.</source>
        <translation> 이(가) 있고, 그 뒤의 줄을 쓰는 중이었습니다.</translation>
    </message>
</context>
<context>
    <name>LogSaver</name>
    <message>
        <source>The log was cleared or edited while it was being saved.</source>
        <translation>저장하는 동안 로그가 지워졌거나 편집되었습니다.</translation>
    </message>
</context>
<context>
    <name>LogView</name>
    <message>
        <source>1 new line</source>
        <translation>새 줄 1개</translation>
    </message>
    <message>
        <source>%1 new lines</source>
        <translation>새 줄 %1개</translation>
    </message>
    <message>
        <source>Show Times</source>
        <translation>시간 표시</translation>
    </message>
    <message>
        <source>Show Time Since Previous Line</source>
        <translation>이전 줄부터의 시간 표시</translation>
    </message>
    <message>
        <source>Show ASCII</source>
        <translation>ASCII 표시</translation>
    </message>
    <message>
        <source>Mark Frames</source>
        <translation>프레임 색 표시</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>실행 취소(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>다시 실행(&amp;R)</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>잘라내기(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>복사(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>붙여넣기(&amp;P)</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>모두 선택</translation>
    </message>
    <message>
        <source>Find...</source>
        <translation>찾기...</translation>
    </message>
    <message>
        <source>Follow New Lines</source>
        <translation>새 줄 따라가기</translation>
    </message>
    <message>
        <source>Searching… %1 %</source>
        <translation>찾는 중… %1 %</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>찾은 항목 없음</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%2개 중 %1번째</translation>
    </message>
    <message>
        <source>1 match</source>
        <translation>1개 찾음</translation>
    </message>
    <message>
        <source>%1 matches</source>
        <translation>%1개 찾음</translation>
    </message>
    <message>
        <source>Filtered: %1 (read-only)</source>
        <translation>필터: %1 (읽기 전용)</translation>
    </message>
    <message>
        <source>Show Only This Device&apos;s Lines</source>
        <translation>이 장치의 줄만 보기</translation>
    </message>
    <message>
        <source>Show Only %1&apos;s Lines</source>
        <translation>%1의 줄만 보기</translation>
    </message>
    <message>
        <source>Show Only Received Frames</source>
        <translation>받은 프레임만 보기</translation>
    </message>
    <message>
        <source>Show Only Sent Frames</source>
        <translation>보낸 프레임만 보기</translation>
    </message>
    <message>
        <source>Show Only Events</source>
        <translation>이벤트만 보기</translation>
    </message>
    <message>
        <source>Show Only Bad Frames</source>
        <translation>잘못된 프레임만 보기</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>모두 보기</translation>
    </message>
    <message>
        <source>View</source>
        <translation>보기</translation>
    </message>
    <message>
        <source>File</source>
        <translation>파일</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>장치</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>설정</translation>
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
        <translation>Port %1은(는) 범위 밖입니다: %2~%3 사이의 값을 쓰십시오</translation>
    </message>
</context>
<context>
    <name>OperatorCommand</name>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>알 수 없는 명령 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes %2 argument%3, not %4</source>
        <translation>&apos;%1&apos;은(는) 인수 %2개를 받습니다(%4개 아님)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes %2, not %3</source>
        <translation>&apos;%1&apos;은(는) %2을(를) 받습니다(%3 아님)</translation>
    </message>
    <message>
        <source>%1 takes at most %2 character%3 as its field does: %4</source>
        <translation>%1은(는) 입력란과 같이 최대 %2자를 받습니다: %4</translation>
    </message>
    <message>
        <source>#N takes a list position from 0 to 2147483647, not %1</source>
        <translation>#N은 0에서 2147483647까지의 목록 위치를 받습니다(%1 아님)</translation>
    </message>
    <message>
        <source>%1 takes characters of one byte each (up to U+00FF)%2</source>
        <translation>%1은(는) 한 글자가 1바이트인 문자만 받습니다(U+00FF까지)%2</translation>
    </message>
    <message>
        <source>%1 takes at least one byte%2</source>
        <translation>%1은(는) 1바이트 이상을 받습니다%2</translation>
    </message>
    <message>
        <source>%1 takes bytes as pairs of hex digits, spaced or not%2</source>
        <translation>%1은(는) 바이트를 두 자리 16진수로 받습니다(띄어 써도 되고 붙여 써도 됩니다)%2</translation>
    </message>
    <message>
        <source>%1 takes two characters%2</source>
        <translation>%1은(는) 두 글자를 받습니다%2</translation>
    </message>
    <message>
        <source>%1 takes one or two characters%2</source>
        <translation>%1은(는) 한 글자 또는 두 글자를 받습니다%2</translation>
    </message>
    <message>
        <source>%1 takes at most %3 characters%2</source>
        <translation>%1은(는) 최대 %3자를 받습니다%2</translation>
    </message>
    <message>
        <source>%1 is not a fault: %3%2</source>
        <translation>%1은(는) 응답 오류가 아닙니다: %3%2</translation>
    </message>
    <message>
        <source>%1 is not an IPv4 address as the client list writes it (four numbers from 0 to 255, without leading zeros)</source>
        <translation>%1은(는) Client List에 쓰이는 IPv4 주소가 아닙니다(0에서 255까지의 숫자 네 개, 앞에 0 없이)</translation>
    </message>
</context>
<context>
    <name>PcapRecorder</name>
    <message>
        <source>%1 of its %2 packets were not written within %3 s; the file holds %4, and may end in part of a packet after them.</source>
        <translation>패킷 %2개 중 %1개를 %3초 안에 쓰지 못했습니다. 파일에는 %4이(가) 있으며, 그 뒤 패킷의 일부로 끝날 수 있습니다.</translation>
    </message>
    <message>
        <source>the file takes packets more slowly than the console reads and sends them, and %1 MB of packets were waiting for it. It holds %2</source>
        <translation>파일이 콘솔이 패킷을 받고 보내는 것보다 느리게 받아, %1 MB의 패킷이 기다리고 있었습니다. 파일에는 %2</translation>
    </message>
    <message>
        <source>; later packets are not in it.</source>
        <translation> 이(가) 있고, 그 뒤의 패킷은 없습니다.</translation>
    </message>
    <message>
        <source>; a write of later packets was still under way.</source>
        <translation> 이(가) 있고, 그 뒤의 패킷을 쓰는 중이었습니다.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>no packet of this capture</source>
        <translation>이 캡처의 패킷 없음</translation>
    </message>
    <message>
        <source>the first %1 packets of this capture</source>
        <translation>이 캡처의 처음 패킷 %1개</translation>
    </message>
    <message>
        <source>it is a symbolic link, and a recording is never written through one</source>
        <translation>심볼릭 링크이며, 기록은 심볼릭 링크를 통해 쓰지 않습니다</translation>
    </message>
    <message>
        <source>no line of this recording</source>
        <translation>이 기록의 줄 없음</translation>
    </message>
    <message>
        <source>every line up to line %1 (%2 %3)</source>
        <translation>%1번째 줄까지의 모든 줄 (%2 %3)</translation>
    </message>
</context>
<context>
    <name>ReplyFault</name>
    <message>
        <source>a fault needs a kind: %1</source>
        <translation>응답 오류에는 종류가 필요합니다: %1</translation>
    </message>
    <message>
        <source>unknown fault &apos;%1&apos;; the kinds are %2</source>
        <translation>알 수 없는 응답 오류 &apos;%1&apos;. 종류: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes %2 argument%3</source>
        <translation>&apos;%1&apos;은(는) 인수 %2개를 받습니다</translation>
    </message>
    <message>
        <source>delay takes milliseconds from %2 to %3, not %1</source>
        <translation>delay는 %2에서 %3까지의 밀리초를 받습니다(%1 아님)</translation>
    </message>
    <message>
        <source>id takes two characters of one byte each, not %1</source>
        <translation>id는 한 글자가 1바이트인 두 글자를 받습니다(%1 아님)</translation>
    </message>
    <message>
        <source>truncate takes a number of bytes from %2, not %1</source>
        <translation>truncate는 %2 이상의 바이트 수를 받습니다(%1 아님)</translation>
    </message>
    <message>
        <source>split takes a piece size of %2 byte or more, not %1</source>
        <translation>split은 %2바이트 이상의 조각 크기를 받습니다(%1 아님)</translation>
    </message>
    <message>
        <source>split takes milliseconds from %2 to %3 between pieces, not %1</source>
        <translation>split은 조각 사이 간격으로 %2에서 %3까지의 밀리초를 받습니다(%1 아님)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; needs a value</source>
        <translation>&apos;%1&apos;에는 값이 필요합니다</translation>
    </message>
    <message>
        <source>for takes a device&apos;s IPv4 address, such as 192.168.0.20, not %1</source>
        <translation>for는 192.168.0.20 같은 장치의 IPv4 주소를 받습니다(%1 아님)</translation>
    </message>
    <message>
        <source>next takes a number of frames from 1, not %1</source>
        <translation>next는 1 이상의 프레임 수를 받습니다(%1 아님)</translation>
    </message>
    <message>
        <source>chance takes a probability from 0 to 1, not %1</source>
        <translation>chance는 0에서 1까지의 확률을 받습니다(%1 아님)</translation>
    </message>
    <message>
        <source>seed takes a whole number from 0 to 4294967295, not %1</source>
        <translation>seed는 0에서 4294967295까지의 정수를 받습니다(%1 아님)</translation>
    </message>
    <message>
        <source>unexpected &apos;%1&apos;; after the kind come %2, each once</source>
        <translation>예상하지 않은 &apos;%1&apos;. 종류 다음에는 %2이(가) 각각 한 번씩 옵니다</translation>
    </message>
</context>
<context>
    <name>ReplyFaultsDialog</name>
    <message>
        <source>Set</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>해제</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>모두 해제</translation>
    </message>
    <message>
        <source>Reply Faults</source>
        <translation>응답 오류</translation>
    </message>
    <message>
        <source>KIND [ARGS] [for ADDRESS] [next N] [chance P] [seed S]
kinds: delay MS, drop, check, id XX, truncate N, split BYTES MS, duplicate, reset, close</source>
        <translation>종류 [값] [for 주소] [next 횟수] [chance 확률] [seed 시드]
종류: delay MS, drop, check, id XX, truncate N, split BYTES MS, duplicate, reset, close</translation>
    </message>
    <message>
        <source>Remove the fault selected in the list (Delete)</source>
        <translation>목록에서 선택한 응답 오류 해제 (Delete)</translation>
    </message>
    <message>
        <source>Set, tried in this order (without any, every frame goes as designed):</source>
        <translation>설정된 응답 오류, 이 순서로 적용 (없으면 모든 프레임이 원래대로 나감):</translation>
    </message>
    <message>
        <source>Reply Faults...</source>
        <translation>응답 오류 설정...</translation>
    </message>
</context>
<context>
    <name>SendFrameDialog</name>
    <message>
        <source>&apos;%1&apos; is not a hex digit</source>
        <translation>&apos;%1&apos;은(는) 16진 숫자가 아님</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is half a byte</source>
        <translation>&apos;%1&apos;은(는) 반 바이트뿐임</translation>
    </message>
    <message>
        <source>nothing typed</source>
        <translation>입력 없음</translation>
    </message>
    <message>
        <source>Send Frame</source>
        <translation>프레임 보내기</translation>
    </message>
    <message>
        <source>(frames sent by hand come here)</source>
        <translation>(직접 보낸 프레임이 여기 나옴)</translation>
    </message>
    <message>
        <source>Bytes (hex):</source>
        <translation>바이트 (16진):</translation>
    </message>
    <message>
        <source>Sent before:</source>
        <translation>전에 보낸 것:</translation>
    </message>
    <message>
        <source>Device ID:</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <source>Command:</source>
        <translation>명령:</translation>
    </message>
    <message>
        <source>Data:</source>
        <translation>데이터:</translation>
    </message>
    <message>
        <source>Length byte:</source>
        <translation>길이 바이트:</translation>
    </message>
    <message>
        <source>Check value:</source>
        <translation>체크값:</translation>
    </message>
    <message>
        <source>Hex bytes</source>
        <translation>16진 바이트</translation>
    </message>
    <message>
        <source>Frame parts</source>
        <translation>프레임 구성</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>보내기</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>중지</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>INDEX:</translation>
    </message>
    <message>
        <source>Frame:</source>
        <translation>프레임:</translation>
    </message>
    <message>
        <source>Reads as:</source>
        <translation>해석:</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>중지됨</translation>
    </message>
    <message>
        <source>Repeat every</source>
        <translation>반복 간격</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>until stopped</source>
        <translation>중지할 때까지</translation>
    </message>
    <message>
        <source> times</source>
        <translation>회</translation>
    </message>
    <message>
        <source>the parts take characters of one byte each</source>
        <translation>각 구성 요소에는 한 바이트 글자만 들어갑니다</translation>
    </message>
    <message>
        <source>the device ID takes two characters</source>
        <translation>Device ID는 두 글자입니다</translation>
    </message>
    <message>
        <source>the command takes a character at least</source>
        <translation>명령은 한 글자 이상입니다</translation>
    </message>
    <message>
        <source>(not a frame yet)</source>
        <translation>(아직 프레임이 아님)</translation>
    </message>
    <message>
        <source>no bytes yet: %1</source>
        <translation>아직 바이트 없음: %1</translation>
    </message>
    <message>
        <source>stopped by a failure</source>
        <translation>오류로 중지됨</translation>
    </message>
    <message>
        <source>done</source>
        <translation>완료</translation>
    </message>
    <message>
        <source>%1: sent %2</source>
        <translation>%1: %2 보냄</translation>
    </message>
    <message>
        <source>once</source>
        <translation>1회</translation>
    </message>
    <message>
        <source>%1 times</source>
        <translation>%1회</translation>
    </message>
    <message>
        <source>repeating: sent %1 of %2</source>
        <translation>반복 중: %2회 중 %1회 보냄</translation>
    </message>
    <message>
        <source>repeating until stopped: sent %1</source>
        <translation>중지할 때까지 반복 중: %1회 보냄</translation>
    </message>
    <message>
        <source>(no device there)</source>
        <translation>(그 위치에 장치 없음)</translation>
    </message>
    <message>
        <source>%1 (has left)</source>
        <translation>%1 (연결 끊김)</translation>
    </message>
</context>
<context>
    <name>SendFrameOpener</name>
    <message>
        <source>Send Frame...</source>
        <translation>프레임 보내기...</translation>
    </message>
</context>
<context>
    <name>SessionTexts</name>
    <message>
        <source>delayed %1 ms</source>
        <translation>%1 ms 지연</translation>
    </message>
    <message>
        <source>dropped</source>
        <translation>보내지 않음</translation>
    </message>
    <message>
        <source>wrong check value</source>
        <translation>잘못된 체크값</translation>
    </message>
    <message>
        <source>device ID %1</source>
        <translation>Device ID %1</translation>
    </message>
    <message>
        <source>truncated to %1 bytes</source>
        <translation>%1바이트로 자름</translation>
    </message>
    <message>
        <source>split into pieces of %1 bytes, %2 ms apart</source>
        <translation>%1바이트씩 %2 ms 간격으로 나눔</translation>
    </message>
    <message>
        <source>sent twice</source>
        <translation>두 번 보냄</translation>
    </message>
    <message>
        <source>connection reset</source>
        <translation>연결 리셋</translation>
    </message>
    <message>
        <source>connection closed</source>
        <translation>연결 닫음</translation>
    </message>
    <message>
        <source>The Device ID field is empty: type the device&apos;s two-character ID</source>
        <translation>Device ID 칸이 비어 있습니다: 장치의 두 글자 ID를 입력하십시오</translation>
    </message>
    <message>
        <source>The frame for %1 was not sent: %2 frames already wait for that device&apos;s pause</source>
        <translation>%1에 보낼 프레임을 보내지 않았습니다: 그 장치의 대기 시간을 이미 프레임 %2개가 기다리고 있습니다</translation>
    </message>
    <message>
        <source>The frame for %1 was not sent: %2 pieces already wait for that device</source>
        <translation>%1에 보낼 프레임을 보내지 않았습니다: 그 장치에 이미 조각 %2개가 기다리고 있습니다</translation>
    </message>
    <message>
        <source>1 frame waiting for %1 was not sent: the device went away during its pause</source>
        <translation>%1에 기다리던 프레임 1개를 보내지 않았습니다: 대기 중에 장치 연결이 끊겼습니다</translation>
    </message>
    <message>
        <source>%1 frames waiting for %2 were not sent: the device went away during its pause</source>
        <translation>%2에 기다리던 프레임 %1개를 보내지 않았습니다: 대기 중에 장치 연결이 끊겼습니다</translation>
    </message>
    <message>
        <source>Cannot record a capture to %1: %2</source>
        <translation>%1에 패킷 캡처를 기록할 수 없습니다: %2</translation>
    </message>
    <message>
        <source>Recording the capture to %1 stopped: %2</source>
        <translation>%1에 패킷 캡처 기록이 중지되었습니다: %2</translation>
    </message>
    <message>
        <source>The device at %1 has left: nothing was sent to it</source>
        <translation>%1 장치의 연결이 끊겼습니다: 아무것도 보내지 않았습니다</translation>
    </message>
    <message>
        <source>No device is connected from %1: nothing was sent</source>
        <translation>%1에서 연결된 장치가 없습니다: 아무것도 보내지 않았습니다</translation>
    </message>
    <message>
        <source>The approval of the card report from %1 was not sent: the next failure ended it</source>
        <translation>%1의 카드 보고에 대한 OK승인을 보내지 못했습니다: 다음 오류로 중단되었습니다</translation>
    </message>
    <message>
        <source>The rejection of the card report from %1 was not sent: the next failure ended it</source>
        <translation>%1의 카드 보고에 대한 에러승인을 보내지 못했습니다: 다음 오류로 중단되었습니다</translation>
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
        <translation>명령 한 줄은 최대 %1바이트입니다. 줄 끝까지 무시합니다</translation>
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
        <translation>승인카드번호</translation>
    </message>
    <message>
        <source>수신된 카드번호</source>
        <translation>수신된 카드번호</translation>
    </message>
    <message>
        <source>카드DATA</source>
        <translation>카드DATA</translation>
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
        <translation>폴링</translation>
    </message>
    <message>
        <source>OK승인</source>
        <translation>OK승인</translation>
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
        <translation>에러승인</translation>
    </message>
    <message>
        <source>자동승인처리</source>
        <translation>자동승인처리</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>끝내기(&amp;X)</translation>
    </message>
</context>
<context>
    <name>WindowMemory</name>
    <message>
        <source>Remember Fields</source>
        <translation>입력값 기억</translation>
    </message>
    <message>
        <source>Remember Window Layout</source>
        <translation>창 배치 기억</translation>
    </message>
    <message>
        <source>not a text</source>
        <translation>텍스트가 아님</translation>
    </message>
    <message>
        <source>%1 characters, more than the %2 it takes</source>
        <translation>%1자, 받을 수 있는 %2자보다 많음</translation>
    </message>
    <message>
        <source>a control character, U+%1, which no key types</source>
        <translation>키로 입력할 수 없는 제어 문자 U+%1</translation>
    </message>
    <message>
        <source>cardconsole: %1 in %2 is not what its field takes (%3) and is ignored; the field starts as designed</source>
        <translation>cardconsole: %2의 %1은(는) 입력란이 받을 수 없는 값이어서(%3) 무시합니다. 입력란은 기본값으로 시작합니다</translation>
    </message>
</context>
<context>
    <name>WindowMenus</name>
    <message>
        <source>&amp;File</source>
        <translation>파일(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>편집(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>보기(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Devices</source>
        <translation>장치(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>설정(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>언어(&amp;L)</translation>
    </message>
</context>
<context>
    <name>WindowTitle</name>
    <message>
        <source>[pacing per device]</source>
        <translation>[장치별 송신 간격]</translation>
    </message>
    <message>
        <source>[listening on %1]</source>
        <translation>[%1에서 수신 대기]</translation>
    </message>
    <message>
        <source>[allowing %1]</source>
        <translation>[%1만 허용]</translation>
    </message>
    <message>
        <source>[reply faults set: %1]</source>
        <translation>[응답 오류 설정: %1]</translation>
    </message>
    <message>
        <source>[capturing to %1]</source>
        <translation>[%1에 패킷 캡처 중]</translation>
    </message>
</context>
</TS>
