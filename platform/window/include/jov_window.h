/* The window bridge: what an engine receives as its opaque window handle. The host (a Qt
 * widget, the headless client, a test) fills in the two callbacks; the engine never learns
 * what is behind them. Callbacks may be called from any engine thread, so a host hands the
 * work over to its own thread. */
#ifndef JOV_WINDOW_H
#define JOV_WINDOW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A picture in 24-bit BGR, top row first, `stride` bytes from one row to the next. */
typedef struct JovPicture {
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
} JovPicture;

typedef struct JovWindow {
    void* user;
    /* Draw the whole picture stretched into the rectangle (client coordinates). */
    void (*draw)(void* user, const JovPicture* picture, int32_t x, int32_t y, int32_t width,
                 int32_t height);
    /* Post a message with two parameters, as a window message would carry them. */
    void (*post)(void* user, uint32_t message, uintptr_t wparam, intptr_t lparam);
} JovWindow;

/* Engines call through these so that a null window or a missing callback is simply nothing. */
static inline void jovWindowDraw(const JovWindow* window, const JovPicture* picture, int32_t x,
                                 int32_t y, int32_t width, int32_t height) {
    if (window && window->draw) window->draw(window->user, picture, x, y, width, height);
}

static inline void jovWindowPost(const JovWindow* window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam) {
    if (window && window->post) window->post(window->user, message, wparam, lparam);
}

#ifdef __cplusplus
}
#endif

#endif /* JOV_WINDOW_H */
