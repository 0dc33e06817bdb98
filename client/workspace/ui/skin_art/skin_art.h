// The default skin's artwork, drawn in code: the conference window's background, the button
// strip (each push button's normal, hover and pressed images, each toggle's off and on images
// at its table position), the two slider channels and the thumb; and the client's small
// resources (menu side strips, menu item icon, application icon).
#pragma once

#include <QImage>

namespace jov::skins {

struct SkinImages {
    QImage background;        // 800x600, push buttons in their normal look included
    QImage buttons;           // the button strip
    QImage sliderSpeaker;     // 76x18
    QImage sliderMicrophone;  // 77x18
    QImage thumb;             // the slider thumb, with transparency
};

struct ClientImages {
    QImage traySide;      // 20x239, the side strip of the tray menu
    QImage paneMenuSide;  // 20x100, the side strip of the video-pane menu
    QImage menuItem;      // 16x16, the icon of menu items
    QImage appIcon;       // 64x64, the program's icon
    QImage listHost;      // 16x16, the host's row in the member list
    QImage listMember;    // 16x16, a member's row
    QImage listRoom;      // 16x16, a row of the room list
    // 16x16, the status of a row of the application and invitation dialogs.
    QImage queueUnanswered;  // a clock: waiting for an answer
    QImage queueAnswered;    // a tick
    QImage queueTimedOut;    // a grey cross
};

SkinImages drawDefaultSkin();
ClientImages drawClientImages();

}  // namespace jov::skins
