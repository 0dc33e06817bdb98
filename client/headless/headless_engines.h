// The engines as the headless client uses them: the wiring of every member is printed, the first
// member wired can start the speaking of a WAV file, and the pictures the video engine draws are
// watched per member (his first picture printed, and what his pane shows written out on request)
// instead of being shown. Null sound devices sleep while nobody is wired (see sleepIfIdle).
#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "client/headless/console.h"
#include "client/headless/pane_record.h"
#include "client/link/linked_engines.h"
#include "client/link/picture_hand_over.h"

namespace jov::headless {

class HeadlessEngines : public client::link::LinkedEngines {
  public:
    // With `videoOut`, what each pane shows is written there (see PaneRecord).
    HeadlessEngines(client::link::MediaSocketSet& sockets, Console& console,
                    std::optional<std::string> videoOut);
    ~HeadlessEngines() override;

    // Video is drawn from now on, with the capture drivers JOV_CAMERA offers; `ownId` names
    // the own preview.
    void drawVideo(uint32_t ownId);
    // The engines' messages to the conference window, on the program's thread.
    void setOnPost(std::function<void(uint32_t message, uintptr_t wparam)> onPost) {
        onPost_ = std::move(onPost);
    }
    void setOnWired(std::function<void()> onWired) { onWired_ = std::move(onWired); }
    // Writes every pane's last picture (the program ends).
    void flushVideoOut();

    void speechOpenSpeaker(int device) override;
    void speechOpenMicrophone(int device, uint32_t ownId) override;
    void speechAddEndpoint(uint32_t memberId, std::string_view ip, int port,
                           int socketIndex) override;
    void speechRemoveEndpoint(uint32_t memberId) override;
    void speechRemoveAll() override;

    bool videoInit(const client::VideoRect& preview) override;
    void videoAddEndpoint(uint32_t memberId, int socketIndex, std::string_view ip, int port,
                          const client::VideoRect& window) override;
    void videoSetEndpointWindow(uint32_t memberId, const client::VideoRect& window,
                                bool show) override;
    void videoReleaseEndpoint(uint32_t memberId) override;
    void videoReleaseAll() override;

  private:
    // Where a member's (or the own preview's) pictures are drawn, and what was seen of them.
    struct Pane {
        client::VideoRect place;
        bool shown = true;
        bool pictured = false;
    };
    void takePictures();
    void forgetPane(uint32_t memberId);
    void sleepIfIdle();

    // The null speaker, opened only while a member is wired: the device number asked for.
    std::optional<int> sleepingSpeaker_;
    int speakerDevice_ = 0;
    bool microphoneSettled_ = false;  // a null microphone's silence can change nothing more
    std::set<uint32_t> speaking_;     // the members wired to the speech engine

    Console& console_;
    std::function<void()> onWired_;
    std::function<void(uint32_t, uintptr_t)> onPost_;
    QObject context_;  // lives on the program's thread: the pictures are taken there
    client::link::PictureHandOver pictures_;
    std::optional<PaneRecord> record_;
    uint32_t ownId_ = 0;
    std::map<uint32_t, Pane> panes_;  // by member number; the own preview under ownId_
};

}  // namespace jov::headless
