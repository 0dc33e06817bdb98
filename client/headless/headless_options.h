// The command line of jov-headless: where to log in, what to do in the meeting, how to answer
// the dialogs, and the settings tests use (free media ports, faster timers).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/link/media_socket_set.h"

namespace jov::headless {

// How a queue dialog's requests are answered.
enum class AutoAnswer { Ask, Accept, Refuse };

struct PromptRule {
    std::string contains;  // UTF-8 part of the question
    bool yes;
    bool operator==(const PromptRule&) const = default;
};

struct ChatLine {
    std::vector<std::string> to;  // empty: the whole meeting
    std::string text;
    bool operator==(const ChatLine&) const = default;
};

struct HeadlessOptions {
    std::string server = "127.0.0.1";
    uint16_t tcpPort = 7000;
    uint16_t udpPort = 6000;
    int64_t user = 0;
    std::vector<std::string> passwords;  // the first, then one per retry
    std::optional<std::string> createName, createIntroduction;
    std::optional<std::string> applyTo;  // host ID or room name
    std::vector<std::string> invite;
    AutoAnswer applications = AutoAnswer::Ask;
    AutoAnswer invitations = AutoAnswer::Ask;
    std::string chooseHost = "first";  // ID, "first" or "cancel"
    std::optional<std::string> candidate;
    std::vector<ChatLine> chat;
    std::optional<std::string> speak, record;
    std::optional<std::string> camera;         // a JOV_CAMERA setting; "none" by default
    std::optional<std::string> videoOut;       // the folder what each pane shows is written to
    std::optional<std::string> dataDirectory;  // the message board's files go to <it>/log
    std::optional<double> staySeconds;
    std::vector<PromptRule> answers;
    bool readMessages = true;
    bool commands = true;  // read commands from stdin
    double timerScale = 1.0;
    client::link::MediaPortRange mediaPorts;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    std::optional<HeadlessOptions> options;
    std::string error;
};

ParsedOptions parseHeadlessOptions(std::span<const std::string> arguments);

std::string headlessUsage();

}  // namespace jov::headless
