// The skin painter: loads a skin's bitmaps and draws the window background, on/off buttons and
// status texts. A missing bitmap never fails a call: drawing falls back to plain colours.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "paintkit/skin_button.h"

class QPainter;
class QPaintDevice;

namespace paintkit {

// A colour value as the client passes it: 0x00BBGGRR (0xFF is red, 0xFF0000 is blue).
QColor colorFromColorref(uint32_t colorref);

// Draws strip image `index` of `button` (from (sx + width * index, sy)) over the button's
// rectangle; with a null strip, a plain face whose shade follows `index`.
void drawStripImage(QPainter& painter, const QPixmap& strip, const SkinButton& button, int index);

// Format bits of DrawStatus, as the client's text drawing knows them (0: left, top, one line).
enum StatusFormat : int { kStatusCenter = 0x1, kStatusRight = 0x2, kStatusVCenter = 0x4 };

enum class VolumeChannel { Microphone, Speaker };

class CDrawIF {
  public:
    // Skins live in `skinsRoot`, one folder per skin.
    explicit CDrawIF(QString skinsRoot = QStringLiteral("skins"));
    virtual ~CDrawIF();
    CDrawIF(const CDrawIF&) = delete;
    CDrawIF& operator=(const CDrawIF&) = delete;

    void SetSkinsRoot(QString skinsRoot) { skinsRoot_ = std::move(skinsRoot); }
    const QString& skinsRoot() const { return skinsRoot_; }

    // Remembers the window's surface and loads the skin's background and button strip. False
    // when either is missing; the other calls then draw plain colours where it is missing.
    bool Init(QPaintDevice* surface, const QString& skin, const QString& groundFile,
              const QString& groundFileAgain, const QString& buttonFile);

    // <skinsRoot>/<skin>/<file>. A null pixmap when the name is empty or "error", the file
    // is missing or unreadable, or the name would leave the skin's folder.
    QPixmap LoadOurBitmap(const QString& skin, const QString& file) const;

    // The background over 0, 0 to width, height (mode is kept for the caller's form; any value
    // draws the same).
    void DrawBase(QPainter& painter, int width, int height, int mode) const;

    // Mode 1: the on/off look, image 0 (off) or image 1 (on) of the button in the strip.
    // Any other mode: the image of the button's current state.
    void DrawButton(QPainter& painter, const SkinButton& button, int mode, int on) const;

    // GBK text in the box x, y, width, height (clipped to it), drawn in `textColour` with a
    // faint shadow in `shadowColour` when the two differ. `size` is the line height in pixels;
    // `format` holds StatusFormat bits.
    void DrawStatus(QPainter& painter, int x, int y, int width, int height,
                    std::string_view gbkText, uint32_t textColour, uint32_t shadowColour,
                    int format, int size) const;

    // The mute indicators: 1 when the microphone (speaker) is now muted, 0 otherwise. The
    // observer, when set, hears every change so the window can apply it to the audio.
    void SetVolumeIn(int muted);
    void SetVolumeOut(int muted);
    bool microphoneMuted() const { return microphoneMuted_; }
    bool speakerMuted() const { return speakerMuted_; }
    void setVolumeObserver(std::function<void(VolumeChannel, bool muted)> observer) {
        volumeObserver_ = std::move(observer);
    }

    QPaintDevice* surface() const { return surface_; }
    const QPixmap& background() const { return background_; }
    const QPixmap& buttonStrip() const { return buttonStrip_; }

  private:
    QString skinsRoot_;
    QPaintDevice* surface_ = nullptr;
    QPixmap background_;
    QPixmap buttonStrip_;
    bool microphoneMuted_ = false;
    bool speakerMuted_ = false;
    std::function<void(VolumeChannel, bool)> volumeObserver_;
};

}  // namespace paintkit
