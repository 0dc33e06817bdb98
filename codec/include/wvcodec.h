/* wvcodec: the 8 kbit/s speech codec behind three C functions. One loaded copy of the library
   holds one encoder and one decoder; independent coders come from separately loaded copies
   (WvCodec_1.so ... WvCodec_16.so). A frame is 80 samples (10 ms at 8 kHz) or 10 bytes.
   Nothing inside allocates or throws: in C++ the entries are noexcept. None of their results
   needs to be looked at. */
#ifndef WVCODEC_H
#define WVCODEC_H

#ifdef __cplusplus
extern "C" {
#endif

#define WV_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define WV_NOEXCEPT noexcept
#else
#define WV_NOEXCEPT
#endif

/* Puts the encoder and the decoder into their initial state. The return value means nothing. */
WV_EXPORT int WV_Init(void) WV_NOEXCEPT;

/* Encodes 80 samples into 10 bytes; returns the address just past the tenth byte. */
WV_EXPORT unsigned char* WV_Encoder(const short* samples, unsigned char* frame) WV_NOEXCEPT;

/* Decodes 10 bytes into 80 samples; `erased` non-zero marks a lost frame, whose bytes are not
   read for meaning. The return value means nothing. */
WV_EXPORT int WV_Decoder(const unsigned char* frame, short* samples, int erased) WV_NOEXCEPT;

/* The types of the three entries, for code that looks them up by name. */
typedef int (*WvInitFunction)(void);
typedef unsigned char* (*WvEncoderFunction)(const short*, unsigned char*);
typedef int (*WvDecoderFunction)(const unsigned char*, short*, int);

#ifdef __cplusplus
}
#endif

#endif
