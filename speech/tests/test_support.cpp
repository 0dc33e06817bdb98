// Helpers of the speech tests.
#include "speech/tests/test_support.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace jov::speech::testing {

namespace fs = std::filesystem;

CodecCopies::CodecCopies(std::initializer_list<int> numbers) {
    // mkdtemp replaces the trailing XXXXXX in place, writing into the string's own buffer, and
    // creates a directory no other caller can get.
    std::string pattern = (fs::temp_directory_path() / "jov_codecs_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    for (int n : numbers) add(n);
}

// Starts from an empty list so that copies 1 to 16 are added in order, then returns by move.
CodecCopies CodecCopies::all16() {
    CodecCopies copies({});
    for (int n = 1; n <= 16; ++n) copies.add(n);
    return copies;
}

CodecCopies::CodecCopies(CodecCopies&& other) noexcept : directory_(std::move(other.directory_)) {
    // Emptying the source's path means only the new owner's destructor removes the directory.
    other.directory_.clear();
}

CodecCopies::~CodecCopies() {
    if (!directory_.empty()) fs::remove_all(directory_);
}

void CodecCopies::add(int number) const {
    // Each copy is a separate file named WvCodec_<n>.so, so each loads as its own object with its
    // own static state; an existing copy is overwritten.
    fs::copy_file(JOV_TEST_CODEC,
                  fs::path(directory_) / ("WvCodec_" + std::to_string(number) + ".so"),
                  fs::copy_options::overwrite_existing);
}

uint32_t loopbackAddress() {
    // Network byte order, as sockaddr_in and AddEndPoint take it.
    return htonl(INADDR_LOOPBACK);
}

LoopbackSocket::LoopbackSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The zeroed port asks the kernel for any free port; getsockname then reads back which one it
    // chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = loopbackAddress();
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot bind a loopback UDP socket");
    }
    // Stored in host order for sendTo and for the tests.
    port_ = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket() {
    ::close(fd_);
}

void LoopbackSocket::sendTo(uint16_t port, std::span<const uint8_t> bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = loopbackAddress();
    to.sin_port = htons(port);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

std::optional<std::vector<uint8_t>> LoopbackSocket::receive(
    std::chrono::milliseconds timeout) const {
    pollfd watch{fd_, POLLIN, 0};
    // A timeout or a poll error both give nullopt.
    if (::poll(&watch, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    std::vector<uint8_t> bytes(2048);
    // MSG_DONTWAIT keeps recv from blocking if the readiness seen by poll is gone; a datagram over
    // 2048 bytes is cut to that size.
    const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (n < 0) return std::nullopt;
    bytes.resize(static_cast<size_t>(n));
    return bytes;
}

// Collects datagrams until one quiet period passes with none.
std::vector<std::vector<uint8_t>> LoopbackSocket::drain(std::chrono::milliseconds quiet) const {
    std::vector<std::vector<uint8_t>> all;
    while (auto d = receive(quiet)) all.push_back(std::move(*d));
    return all;
}

namespace {
// Devices that do nothing by themselves: the test drives their callbacks through fillInput and
// playOneBuffer.
class IdleInput : public audio::AudioInput {};
class IdleOutput : public audio::AudioOutput {};
}  // namespace

InputOpener ManualDevices::inputOpener() {
    // The device number and error text are ignored; the open always succeeds and keeps the
    // engine's callback.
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
    // The callback is copied under the lock and called outside it, so a callback that calls back
    // into these devices cannot deadlock; before an open, nothing happens.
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
    // Starts as silence, so with no speaker open the result is all zeros.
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

// A voice-like test signal: a glottal pulse train with gliding pitch through two moving
// resonances, in syllables, with pauses long enough for the detector to hold some back.
std::vector<int16_t> syntheticSpeech(double seconds) {
    // 8000 samples per second.
    std::vector<int16_t> out(static_cast<size_t>(seconds * 8000));
    // A fixed seed makes the signal identical on every run.
    std::mt19937 random(11);
    std::normal_distribution<double> breath(0, 3);
    double phase = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = i / 8000.0;
        // Each 2.7 s cycle has three 0.4 s syllables, each shaped by a squared sine, then silence.
        const double cycle = std::fmod(t, 2.7);  // 1.2 s of three syllables, 1.5 s of pause
        const double envelope =
            cycle < 1.2 ? std::pow(std::sin(M_PI * std::fmod(cycle, 0.4) / 0.4), 2) : 0;
        // Pitch glides between 70 and 150 Hz.
        const double pitch = 110 + 40 * std::sin(2 * M_PI * 0.7 * t);
        phase += pitch / 8000;
        // One pulse each time the phase passes 1, that is, once per pitch period.
        const double pulse = phase >= 1 ? (phase -= 1, 1.0) : 0.0;
        // A two-pole resonator: pole radius r sets how long it rings, f its frequency; y = x +
        // 2r·cos(2πf/8000)·a − r²·b, where a and b are the last two outputs.
        auto resonate = [](double x, double& a, double& b, double f, double r) {
            const double c = 2 * r * std::cos(2 * M_PI * f / 8000);
            const double y = x + c * a - r * r * b;
            b = a;
            a = y;
            return y;
        };
        const double f1 = 500 + 250 * std::sin(2 * M_PI * 1.3 * t);
        const double f2 = 1500 + 600 * std::sin(2 * M_PI * 0.9 * t + 1);
        const double v =
            resonate(pulse, y1, y2, f1, 0.97) + 0.6 * resonate(pulse, z1, z2, f2, 0.95);
        // Clamped to ±32767 before the cast so loud peaks cannot wrap.
        out[i] = static_cast<int16_t>(
            std::clamp(2500 * envelope * v + breath(random), -32767.0, 32767.0));
    }
    return out;
}

std::string programPath(const std::string& name) {
    return std::string(JOV_BIN_DIR) + "/" + name;
}

process::ChildOptions speechPeer(std::vector<std::string> arguments,
                                 std::vector<std::string> environment, int lentSocket) {
    process::ChildOptions options;
    options.arguments = {programPath("speech_peer")};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = std::move(environment);
    // The peer inherits the lent socket descriptor so it can use that socket directly.
    options.inheritedDescriptors = {lentSocket};
    return options;
}

}  // namespace jov::speech::testing
