// The recorder's exports, each one line into the process-wide Recorder.
#include "recorder.h"
#include "wvrecord.h"

using jov::wvrecord::kLocalSource;
using jov::wvrecord::recorder;

extern "C" {

// A null or empty folder is refused before the Recorder is touched; null options become a zeroed
// struct, whose zero fields Recorder::open replaces with its defaults, and any exception becomes
// 0.
int OpenLocalRecord(const char* folderUtf8, const WvRecordOptions* options) noexcept {
    if (!folderUtf8 || !*folderUtf8) return 0;
    try {
        return recorder().open(folderUtf8, options ? *options : WvRecordOptions{}) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// 0 means that Recorder::close found no writer thread, so nothing was open, or that it threw.
int CloseLocalRecord(WvRecordSummary* summary) noexcept {
    try {
        return recorder().close(summary) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Returns 1 even when the call threw; the exclusion set lives in the process-wide Recorder and
// survives its open and close.
int OpenRemoteRecord(uint32_t key) noexcept {
    try {
        recorder().setRemoteExcluded(key, false);
    } catch (...) {
    }
    return 1;
}

void CloseRemoteRecord(uint32_t key) noexcept {
    try {
        recorder().setRemoteExcluded(key, true);
    } catch (...) {
    }
}

// A frame that cannot be copied (no memory) is simply not recorded.
void AddLocalVideo(const void* format, const void* data, uint32_t length) noexcept {
    try {
        recorder().addVideo(kLocalSource, format, data, length);
    } catch (...) {
    }
}

// The key is used as the frame's SourceId as it stands; frames of an excluded key are dropped
// inside addVideo.
void AddRemoteVideo(const void* format, const void* data, uint32_t length, uint32_t key) noexcept {
    try {
        recorder().addVideo(key, format, data, length);
    } catch (...) {
    }
}

void AddLocalAudio(const void*, const void*, uint32_t) noexcept {}

void AddRemoteAudio(const void*, const void*, uint32_t, uint32_t) noexcept {}

}  // extern "C"
