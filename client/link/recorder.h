// The recorder (wvrecord) as the client drives it, and its null form. The video engine hands
// it the frames itself; the client begins and ends the meeting's recording, and may leave a
// member out and take him in again by his key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace jov::client::link {

class Recorder {
  public:
    // Called when a recording ends by itself (a file reached its cap, the disk failed), with
    // the recorder's reason, on the recorder's own thread.
    using StopHandler = std::function<void(int reason)>;

    virtual ~Recorder() = default;

    // OpenLocalRecord into `folder` (UTF-8) / CloseLocalRecord: false when no recording could
    // be begun.
    [[nodiscard]] virtual bool openLocalRecord(const std::string& folder, StopHandler stopped) = 0;
    virtual void closeLocalRecord() = 0;
    // OpenRemoteRecord / CloseRemoteRecord for the member with this key.
    [[nodiscard]] virtual bool openRemoteRecord(uint32_t key) = 0;
    virtual void closeRemoteRecord(uint32_t key) = 0;
};

class NullRecorder final : public Recorder {
  public:
    bool openLocalRecord(const std::string&, StopHandler) override { return false; }
    void closeLocalRecord() override {}
    bool openRemoteRecord(uint32_t) override { return false; }
    void closeRemoteRecord(uint32_t) override {}
};

}  // namespace jov::client::link
