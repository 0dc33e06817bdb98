// Shared helpers of the speech tests: numbered copies of the stand-in codec in a temporary
// directory, loopback UDP sockets, and audio device openers that hand the callbacks to the test.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/process/child_process.h"
#include "speech/capture.h"
#include "speech/playback.h"

namespace jov::speech::testing {

// A temporary directory holding WvCodec_<n>.so copies of the stand-in codec.
class CodecCopies {
  public:
    explicit CodecCopies(std::initializer_list<int> numbers);
    static CodecCopies all16();
    ~CodecCopies();
    CodecCopies(CodecCopies&&) noexcept;
    CodecCopies(const CodecCopies&) = delete;

    void add(int number) const;
    const std::string& directory() const { return directory_; }

  private:
    std::string directory_;
};

// A UDP socket on 127.0.0.1 with an ephemeral port.
class LoopbackSocket {
  public:
    LoopbackSocket();
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;

    int fd() const { return fd_; }
    uint16_t port() const { return port_; }
    void sendTo(uint16_t port, std::span<const uint8_t> bytes) const;
    // The next datagram within the time-out, if any.
    std::optional<std::vector<uint8_t>> receive(std::chrono::milliseconds timeout) const;
    // Every datagram that arrives within the time-out.
    std::vector<std::vector<uint8_t>> drain(std::chrono::milliseconds quiet) const;

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

uint32_t loopbackAddress();  // 127.0.0.1 in network byte order

// Audio device openers that run nothing: the test calls the captured callbacks itself.
class ManualDevices {
  public:
    InputOpener inputOpener();
    OutputOpener outputOpener();
    void fillInput(std::span<const int16_t> samples);
    std::vector<int16_t> playOneBuffer();  // runs the output callback once
    bool inputOpen();
    bool outputOpen();

  private:
    std::mutex mutex_;
    audio::InputCallback input_;
    audio::OutputCallback output_;
    bool inputOpen_ = false;
    bool outputOpen_ = false;
};

std::vector<int16_t> constantBlock(int16_t value, size_t samples = 320);

// A voice-like test signal at 8 kHz: syllables of 1.2 s and pauses of 1.5 s, deterministic.
std::vector<int16_t> syntheticSpeech(double seconds);

// Where the programs of the build are (build/bin).
std::string programPath(const std::string& name);

// A speech_peer program with these arguments, its audio devices chosen by the environment
// entries, and the socket lent to it kept under its number.
process::ChildOptions speechPeer(std::vector<std::string> arguments,
                                 std::vector<std::string> environment, int lentSocket);

}  // namespace jov::speech::testing
