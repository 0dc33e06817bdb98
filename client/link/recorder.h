// The recorder (wvrecord) as a host would drive it, and its null form. The video engine hands
// it the frames itself; the client calls nothing of it yet, so the interface holds only what
// begins and ends a recording: of the own picture, and of one member's by his key.
#pragma once

#include <cstdint>

namespace jov::client::link {

class Recorder {
  public:
    virtual ~Recorder() = default;

    // OpenLocalRecord / CloseLocalRecord: false when no recording could be begun.
    [[nodiscard]] virtual bool openLocalRecord() = 0;
    virtual void closeLocalRecord() = 0;
    // OpenRemoteRecord / CloseRemoteRecord for the member with this key.
    [[nodiscard]] virtual bool openRemoteRecord(uint32_t key) = 0;
    virtual void closeRemoteRecord(uint32_t key) = 0;
};

class NullRecorder final : public Recorder {
  public:
    bool openLocalRecord() override { return false; }
    void closeLocalRecord() override {}
    bool openRemoteRecord(uint32_t) override { return false; }
    void closeRemoteRecord(uint32_t) override {}
};

}  // namespace jov::client::link
