// Record files on POSIX descriptors: positioned reads and writes, no stdio buffering to flush.
#include "client/dialogs/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace jov::client {

namespace {

// Loops over partial writes and retries a call broken by a signal. A zero or failed write returns
// false, and part of the data may already be in the file.
bool writeAll(int fd, const uint8_t* data, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
        at += written;
    }
    return true;
}

// Returns how many bytes were read. The count is short only at the end of the file or on an error.
size_t readUpTo(int fd, uint8_t* data, size_t size, off_t at) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace

// Closing first drops the cursor and current record of any file opened before.
bool RecordFile::open(const std::filesystem::path& path) {
    close();
    // The archive is the user's private correspondence.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return false;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        close();
        return false;
    }
    // The integer division leaves out a partial tail: 250 bytes with 100-byte records gives a
    // count of 2.
    count_ = static_cast<size_t>(info.st_size) / recordSize_;
    index_ = 0;
    if (count_ > 0) readCurrent();
    return true;
}

void RecordFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    count_ = 0;
    index_ = 0;
    std::fill(current_.begin(), current_.end(), 0);
    cleared();
}

void RecordFile::readCurrent() {
    std::vector<uint8_t> record(recordSize_);
    const off_t at = static_cast<off_t>(index_ * recordSize_);
    // After a short read, current_ stays as it was and currentChanged is not called.
    if (readUpTo(fd_, record.data(), recordSize_, at) != recordSize_) return;
    current_ = std::move(record);
    currentChanged();
}

void RecordFile::moveFirst() {
    if (!isOpen()) return;
    index_ = 0;
    if (count_ > 0) readCurrent();
}

void RecordFile::moveNext() {
    // Moving past the last record leaves index_ equal to count_, which is end of file. Later calls
    // then do nothing.
    if (!isOpen() || count_ == 0 || index_ == count_) return;
    ++index_;
    if (index_ < count_) readCurrent();
}

void RecordFile::move(long records) {
    if (!isOpen() || count_ == 0) return;
    // The target is clamped to the range 0 to count−1, so this also leaves end of file. At index 3
    // of 5, −10 gives 0 and +10 gives 4.
    const long target =
        std::clamp(static_cast<long>(index_) + records, 0L, static_cast<long>(count_) - 1);
    index_ = static_cast<size_t>(target);
    readCurrent();
}

bool RecordFile::append(std::span<const uint8_t> record) {
    if (!isOpen() || record.size() != recordSize_) return false;
    // A partial tail left by an earlier writer stays behind the last whole record.
    const off_t at = static_cast<off_t>(count_ * recordSize_);
    if (!writeAll(fd_, record.data(), record.size(), at)) return false;
    // The new record's index is the old count, and count_ grows by one.
    index_ = count_++;
    current_.assign(record.begin(), record.end());
    currentChanged();
    return true;
}

bool RecordFile::removeCurrent() {
    if (!isOpen() || count_ == 0 || index_ == count_) return false;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return false;
    const off_t end = info.st_size;
    // Every byte after the removed record, a partial tail included, moves down by one record size
    // in 1024-byte blocks. The file is then cut by that size.
    off_t to = static_cast<off_t>(index_ * recordSize_);
    off_t from = to + static_cast<off_t>(recordSize_);
    std::array<uint8_t, 1024> block{};
    while (from < end) {
        const size_t got = readUpTo(fd_, block.data(), block.size(), from);
        if (got == 0 || !writeAll(fd_, block.data(), got, to)) return false;
        from += static_cast<off_t>(got);
        to += static_cast<off_t>(got);
    }
    if (::ftruncate(fd_, end - static_cast<off_t>(recordSize_)) != 0) return false;
    // The count is worked out again from the new size, so a tail still does not count. With 250
    // bytes and 100-byte records, 150 bytes remain and the count is 1.
    count_ = static_cast<size_t>(end - static_cast<off_t>(recordSize_)) / recordSize_;
    if (count_ > 0) {
        moveFirst();
    } else {
        // With no records left, index_ equals count_, so isEof is true.
        index_ = 0;
    }
    return true;
}

}  // namespace jov::client
