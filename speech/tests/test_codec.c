/* A stand-in codec for the loader and engine tests: the three entries of the real one, with
 * state in static storage like the real one, but a trivial code: a frame carries the mean of
 * its 80 samples and the instance's frame count, and decodes to 80 copies of that mean. */
#include <stdint.h>

#include "wvcodec.h"

static int initCount;
static uint16_t framesEncoded;
static int framesDecoded;

int WV_Init(void) {
    ++initCount;
    framesEncoded = 0;
    framesDecoded = 0;
    return 0;
}

unsigned char* WV_Encoder(const short* samples, unsigned char* frame) {
    int32_t sum = 0;
    for (int i = 0; i < 80; ++i) sum += samples[i];
    const int16_t mean = (int16_t)(sum / 80);
    frame[0] = (unsigned char)((uint16_t)mean & 0xFF);
    frame[1] = (unsigned char)((uint16_t)mean >> 8);
    frame[2] = (unsigned char)(framesEncoded & 0xFF);
    frame[3] = (unsigned char)(framesEncoded >> 8);
    ++framesEncoded;
    for (int i = 4; i < 10; ++i) frame[i] = 0xA5;
    return frame + 10;
}

int WV_Decoder(const unsigned char* frame, short* samples, int erasure) {
    (void)erasure;
    const int16_t mean = (int16_t)(frame[0] | (frame[1] << 8));
    for (int i = 0; i < 80; ++i) samples[i] = mean;
    ++framesDecoded;
    return 0;
}

/* For tests: how often this loaded copy was initialised and how many frames it decoded. */
int TestCodec_InitCount(void) { return initCount; }
int TestCodec_FramesDecoded(void) { return framesDecoded; }
