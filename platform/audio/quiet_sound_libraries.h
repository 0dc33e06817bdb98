// The sound libraries under PortAudio (ALSA, JACK) print their own errors on standard error while
// PortAudio probes them: a hundred lines on a machine without a sound card. Ours already say
// what matters (no default device, a stream that would not open), so theirs are dropped.
#pragma once

namespace jov::audio {

// Drops the chatter of the sound libraries loaded in this process; call before PortAudio starts.
// Safe to call again and from any thread.
void quietSoundLibraries();

}  // namespace jov::audio
