// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// cardsim's command line.

#include "refusal.h"

#include <string>
#include <variant>
#include <vector>

struct SimulatorOptions {
    std::string command;  // report, listen, load or replay
    std::string host = "127.0.0.1";
    int port = 8111;
    std::string sourceAddress;
    std::string deviceId = "01";
    int timeoutMs = 5000;
    std::string card = "1234567890";  // report's argument, or what load devices report
    int devices = 1;
    int reports = 1;
    int intervalMs = 0;
    // listen: canned answers (bytes) to a poll, a version request and a
    // retry request; empty answers nothing.
    std::string answerPoll, answerVersion, answerRetry;
    // replay: the capture, how much faster than captured to play it, the
    // longest it waits between two packets whatever the capture's times say,
    // the console's port in the capture, and how long to wait for the
    // console's answers after the last device segment.
    std::string captureFile;
    double speed = 1.0;
    double maxGapSeconds = 5.0;
    int capturePort = 8111;
    int waitMs = 2000;
};

struct UsageRequest {
    bool version = false;  // otherwise help
};

// A mistake on the command line; refusalText() words it.
struct UsageError {
    Refusal refusal;
};

using ParsedCommandLine = std::variant<SimulatorOptions, UsageRequest, UsageError>;

ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments);
std::string usageText();
