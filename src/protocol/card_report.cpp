#include "card_report.h"

#include "hex.h"

std::optional<CardReport> decodeCardReport(std::string_view received)
{
    if (received.size() < cardReportFieldsEnd)
        return std::nullopt;
    CardReport report;
    report.lengthByte = static_cast<std::uint8_t>(received[1]);
    report.deviceId = received.substr(2, 2);
    report.deviceNumber = DoubleHexCharToByte(received[2], received[3]);
    report.command = received.substr(4, 2);
    report.cardNumber = received.substr(6, 10);
    return report;
}

std::string_view upToFirstZero(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}
