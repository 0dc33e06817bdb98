// A stand-in for the recorder and the screen-image library in tests: a shared library that
// exports InputImage, AddLocalVideo and AddRemoteVideo and records each call, in order, with
// copies of what it was handed. A test links it to read the calls and to add marks of its own
// (a window's draws) into the same order; the engine, pointed at the same file, loads the same
// copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jov::video::testing {

struct HookCall {
    std::string function;         // "InputImage", "AddLocalVideo", "AddRemoteVideo" or a mark
    std::vector<uint8_t> format;  // the 40-byte header; empty when the pointer was null
    std::vector<uint8_t> data;    // compressed data, or the first 16 bytes of the pixels
    uint32_t key = 0;
};

std::vector<HookCall> hookCalls();
void clearHookCalls();
void markHookCall(const std::string& mark);

}  // namespace jov::video::testing
