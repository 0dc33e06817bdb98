// Helpers of the speech tests.
#include "speech/tests/test_support.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace jov::speech::testing {

namespace fs = std::filesystem;

CodecCopies::CodecCopies(std::initializer_list<int> numbers) {
    std::string pattern = (fs::temp_directory_path() / "jov_codecs_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    for (int n : numbers) add(n);
}

CodecCopies CodecCopies::all16() {
    CodecCopies copies({});
    for (int n = 1; n <= 16; ++n) copies.add(n);
    return copies;
}

CodecCopies::CodecCopies(CodecCopies&& other) noexcept : directory_(std::move(other.directory_)) {
    other.directory_.clear();
}

CodecCopies::~CodecCopies() {
    if (!directory_.empty()) fs::remove_all(directory_);
}

void CodecCopies::add(int number) const {
    fs::copy_file(JOV_TEST_CODEC, fs::path(directory_) / ("WvCodec_" + std::to_string(number) + ".so"),
                  fs::copy_options::overwrite_existing);
}

uint32_t loopbackAddress() { return htonl(INADDR_LOOPBACK); }

LoopbackSocket::LoopbackSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = loopbackAddress();
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot bind a loopback UDP socket");
    }
    port_ = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket() { ::close(fd_); }

void LoopbackSocket::sendTo(uint16_t port, std::span<const uint8_t> bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = loopbackAddress();
    to.sin_port = htons(port);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

std::optional<std::vector<uint8_t>> LoopbackSocket::receive(std::chrono::milliseconds timeout) const {
    pollfd watch{fd_, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    std::vector<uint8_t> bytes(2048);
    const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (n < 0) return std::nullopt;
    bytes.resize(static_cast<size_t>(n));
    return bytes;
}

std::vector<std::vector<uint8_t>> LoopbackSocket::drain(std::chrono::milliseconds quiet) const {
    std::vector<std::vector<uint8_t>> all;
    while (auto d = receive(quiet)) all.push_back(std::move(*d));
    return all;
}

namespace {
class IdleInput : public audio::AudioInput {};
class IdleOutput : public audio::AudioOutput {};
}  // namespace

InputOpener ManualDevices::inputOpener() {
    return [this](unsigned, audio::InputCallback callback, std::string&) {
        std::lock_guard lock(mutex_);
        input_ = std::move(callback);
        inputOpen_ = true;
        return std::make_unique<IdleInput>();
    };
}

OutputOpener ManualDevices::outputOpener() {
    return [this](unsigned, audio::OutputCallback callback, std::string&) {
        std::lock_guard lock(mutex_);
        output_ = std::move(callback);
        outputOpen_ = true;
        return std::make_unique<IdleOutput>();
    };
}

void ManualDevices::fillInput(std::span<const int16_t> samples) {
    audio::InputCallback callback;
    {
        std::lock_guard lock(mutex_);
        callback = input_;
    }
    if (callback) callback(samples);
}

std::vector<int16_t> ManualDevices::playOneBuffer() {
    audio::OutputCallback callback;
    {
        std::lock_guard lock(mutex_);
        callback = output_;
    }
    std::vector<int16_t> buffer(audio::kBufferSamples, 0);
    if (callback) callback(buffer);
    return buffer;
}

bool ManualDevices::inputOpen() {
    std::lock_guard lock(mutex_);
    return inputOpen_;
}

bool ManualDevices::outputOpen() {
    std::lock_guard lock(mutex_);
    return outputOpen_;
}

std::vector<int16_t> constantBlock(int16_t value, size_t samples) {
    return std::vector<int16_t>(samples, value);
}

}  // namespace jov::speech::testing
