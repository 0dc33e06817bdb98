// The WAV-file devices: a microphone that plays a file (8 kHz 16-bit mono) and a speaker that
// records what it plays into a file whose header is kept correct after every buffer.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/audio/audio_backends.h"
#include "platform/audio/device_thread.h"
#include "platform/audio/wav_format.h"
#include "platform/bytes/byte_order.h"
#include "platform/log/log.h"

namespace jov::audio {
namespace {

// The only format these devices read or write: mono, kSampleRate, 16 bits.
constexpr WavFormat kDeviceFormat{1, kSampleRate, 16};

// Plays a WAV file's samples as if they came from a microphone.
class WavFileInput : public AudioInput {
  public:
    // An odd trailing data byte is dropped by the division. A zero period makes the thread run
    // step back to back. thread_ is the last member, so it starts only after the others exist and
    // stops before they are destroyed.
    WavFileInput(std::ifstream file, uint32_t dataBytes, bool asFastAsConsumed,
                 InputCallback callback)
        : file_(std::move(file)),
          remainingSamples_(dataBytes / 2),
          asFastAsConsumed_(asFastAsConsumed),
          callback_(std::move(callback)),
          thread_(asFastAsConsumed ? std::chrono::nanoseconds(0) : kBufferPeriod,
                  [this] { return step(); }) {}

  private:
    // One buffer from the file; past its end, silence at real time, or the end of the
    // recording when the input runs as fast as it is consumed.
    bool step() {
        // Returning false ends the recording; the fast test expects no buffer after the file has
        // run out.
        if (remainingSamples_ == 0 && asFastAsConsumed_) return false;
        // The bytes are zeroed on every step, so whatever the read does not fill stays silent.
        std::array<uint8_t, kBufferSamples * 2> bytes{};
        const size_t take = std::min<size_t>(remainingSamples_, kBufferSamples);
        if (take > 0) {
            file_.read(reinterpret_cast<char*>(bytes.data()),
                       static_cast<std::streamsize>(take * 2));
            const size_t got = static_cast<size_t>(file_.gcount()) / 2;
            // A short read, when the file ends before its header says or the stream fails, sets
            // the count to zero, so the following steps give silence or the end.
            remainingSamples_ = got < take ? 0 : remainingSamples_ - take;
        }
        for (size_t i = 0; i < kBufferSamples; ++i) {
            samples_[i] = static_cast<int16_t>(getLe16(bytes, 2 * i));
        }
        // The callback sees samples_ only for the duration of the call; the next step overwrites
        // it.
        callback_(samples_);
        return true;
    }

    std::ifstream file_;
    size_t remainingSamples_;
    const bool asFastAsConsumed_;
    InputCallback callback_;
    std::array<int16_t, kBufferSamples> samples_{};
    DeviceThread thread_;
};

// Writes every buffer the callback fills into a WAV file, keeping the header up to date.
class WavFileOutput : public AudioOutput {
  public:
    WavFileOutput(int fd, std::string path, OutputCallback callback)
        : fd_(fd), path_(std::move(path)), callback_(std::move(callback)) {
        // The device starts with its three buffers of silence queued.
        for (int i = 0; i < kBuffersInFlight; ++i) append(buffer_);
        // thread_ is an optional so that it can start only after the silent buffers are written,
        // and so that the destructor can stop it before the descriptor is closed.
        thread_.emplace(kBufferPeriod, [this] {
            // Each buffer is cleared before the callback, so a callback that leaves samples
            // untouched records silence.
            std::fill(buffer_.begin(), buffer_.end(), int16_t{0});
            callback_(buffer_);
            append(buffer_);
            return true;
        });
    }

    ~WavFileOutput() override {
        thread_.reset();
        ::close(fd_);
    }

  private:
    // Appends the buffer's samples and rewrites the two sizes of the header, so that the file is
    // a valid WAV file whenever the process ends.
    void append(std::span<const int16_t> samples) {
        // After a failed write, nothing more is written; the header keeps the last count that
        // matched the file.
        if (failed_) return;
        std::array<uint8_t, kBufferSamples * 2> bytes{};
        for (size_t i = 0; i < samples.size(); ++i) {
            putLe16(bytes, 2 * i, static_cast<uint16_t>(samples[i]));
        }
        const size_t size = samples.size() * 2;
        // The RIFF sizes are 32-bit. A buffer that would push the file past 0xFFFFFFFF bytes is
        // dropped without setting failed_.
        const uint64_t room = 0xFFFFFFFFull - kWavHeaderSize - dataBytes_;
        // The samples are written before the header, so the header never counts bytes that are not
        // yet in the file.
        if (size > room || !writeAt(bytes.data(), size, kWavHeaderSize + dataBytes_)) return;
        dataBytes_ += static_cast<uint32_t>(size);
        const auto header = makeWavHeader(kDeviceFormat, dataBytes_);
        // Only the RIFF size (bytes 4 to 7) and the data size (bytes 40 to 43) change; they are
        // copied from a freshly built header.
        writeAt(header.data() + 4, 4, 4);
        writeAt(header.data() + 40, 4, 40);
    }

    // Loops until every byte is written, because pwrite may write only part. It retries on EINTR,
    // and treats any other error, or a zero return, as final: it logs once and sets failed_.
    bool writeAt(const uint8_t* data, size_t size, uint64_t offset) {
        while (size > 0) {
            const ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                logging::writef(logging::Level::error,
                                "wav output %s: write failed (%s); recording stops", path_.c_str(),
                                std::strerror(errno));
                failed_ = true;
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
            offset += static_cast<uint64_t>(n);
        }
        return true;
    }

    const int fd_;
    const std::string path_;
    OutputCallback callback_;
    // Counts every data byte in the file, including the three silent buffers written first.
    uint32_t dataBytes_ = 0;
    bool failed_ = false;
    std::array<int16_t, kBufferSamples> buffer_{};
    std::optional<DeviceThread> thread_;
};

}  // namespace

// The chunks are looked for only in the first 65536 bytes, but the full file size is passed on, so
// that the data size can be clipped to what exists.
std::unique_ptr<AudioInput> openWavFileInput(const std::string& path, bool asFastAsConsumed,
                                             InputCallback callback, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "wav input " + path + ": cannot open the file";
        return nullptr;
    }
    file.seekg(0, std::ios::end);
    const auto fileSize = static_cast<uint64_t>(file.tellg());
    file.seekg(0);
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(fileSize, 65536)));
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    auto layout = parseWavHeader(head, fileSize, error);
    if (!layout) {
        error = "wav input " + path + ": " + error;
        return nullptr;
    }
    const WavFormat& f = layout->format;
    // parseWavHeader accepts any 16-bit PCM, so the rate and channel count are checked here.
    if (f.sampleRate != kSampleRate || f.channels != 1 || f.bitsPerSample != 16) {
        error = "wav input " + path + ": needs 8000 Hz 16-bit mono, the file has " +
                std::to_string(f.sampleRate) + " Hz " + std::to_string(f.bitsPerSample) +
                "-bit with " + std::to_string(f.channels) + " channel(s)";
        return nullptr;
    }
    // Reading the head of a file shorter than 65536 bytes sets eofbit and failbit, and seekg would
    // fail unless they are cleared.
    file.clear();
    file.seekg(layout->dataOffset);
    return std::make_unique<WavFileInput>(std::move(file), layout->dataBytes, asFastAsConsumed,
                                          std::move(callback));
}

std::unique_ptr<AudioOutput> openWavFileOutput(const std::string& path, OutputCallback callback,
                                               std::string& error) {
    // An existing file is truncated. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "wav output " + path + ": cannot create the file (" + std::strerror(errno) + ")";
        return nullptr;
    }
    // The header is written with a data size of 0, so the file is already valid before the first
    // buffer.
    const auto header = makeWavHeader(kDeviceFormat, 0);
    if (::write(fd, header.data(), header.size()) != static_cast<ssize_t>(header.size())) {
        error = "wav output " + path + ": cannot write the file (" + std::strerror(errno) + ")";
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<WavFileOutput>(fd, path, std::move(callback));
}

}  // namespace jov::audio
