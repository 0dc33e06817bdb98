// A file of fixed-size records with a cursor, as the message board keeps its files: opened for
// reading and writing (created when missing), counted by whole records (a partial tail is never
// read), every write flushed to the file before the call returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace jov::client {

class RecordFile {
  public:
    explicit RecordFile(size_t recordSize) : recordSize_(recordSize), current_(recordSize) {}
    ~RecordFile() { close(); }
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens (or creates) the file; the first record, if any, becomes the current one. False
    // when the file can be neither opened nor created.
    bool open(const std::filesystem::path& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    void moveFirst();
    // One record on; at the end nothing is read and the current record stays.
    void moveNext();
    // By `records` (negative: back), kept within the file.
    void move(long records);
    bool isEof() const { return index_ == count_; }
    size_t count() const { return count_; }
    size_t index() const { return index_; }

  protected:
    // The current record's bytes (zeros before any read).
    std::span<const uint8_t> current() const { return current_; }
    // Writes a record at the end; it becomes the current one.
    bool append(std::span<const uint8_t> record);
    // Removes the current record, moving the later ones down in place, and makes the first
    // record current when any remain. False when there is no current record.
    bool removeCurrent();
    // Told when another record became the current one (read, or appended).
    virtual void currentChanged() {}
    // Told when the file closed: what a subclass holds of the current record goes.
    virtual void cleared() {}

  private:
    void readCurrent();

    size_t recordSize_;
    int fd_ = -1;
    size_t count_ = 0;
    size_t index_ = 0;
    std::vector<uint8_t> current_;
};

}  // namespace jov::client
