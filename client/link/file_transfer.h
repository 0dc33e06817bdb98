// The file-transfer component (filexfer: WvFile_init, WvFile_AddPoint, WvFile_RemovePoint,
// WvFile_SHOW) as the client calls it, and its null form, used where the component is missing
// or the shell has no windows for it (the headless client).
#pragma once

#include <cstdint>
#include <string_view>

namespace jov::client::link {

class FileTransfer {
  public:
    virtual ~FileTransfer() = default;

    // Once, at the conference window's start-up: the own ID, the component's port and the
    // server's address text.
    virtual void start(uint32_t ownId, int port, std::string_view serverAddress) = 0;
    // A member files can be sent to: his ID, IP address text, file-transfer port and name.
    virtual void addMember(uint32_t memberId, std::string_view ip, int port,
                           std::string_view name) = 0;
    virtual void removeMember(uint32_t memberId) = 0;
    // The component's own file-sending window, offering the members added.
    virtual void showSendWindow() = 0;
};

class NullFileTransfer final : public FileTransfer {
  public:
    void start(uint32_t, int, std::string_view) override {}
    void addMember(uint32_t, std::string_view, int, std::string_view) override {}
    void removeMember(uint32_t) override {}
    void showSendWindow() override {}
};

}  // namespace jov::client::link
