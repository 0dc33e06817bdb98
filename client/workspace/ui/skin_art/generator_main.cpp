// jov-skin-generator: writes the default skin (bitmaps, skin.ini, skinx.ini) into a skins folder,
// and optionally the client's menu and icon images into a second folder.
//   jov-skin-generator SKINS_DIR [CLIENT_IMAGES_DIR]
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <cstdio>

#include "client/workspace/ui/skin_art/skin_art.h"

namespace {

bool save(const QImage& image, const QDir& directory, const QString& name) {
    // Writes PNG with quality argument 9; on failure the path is reported on stderr and the
    // caller's chain stops.
    const QString path = directory.filePath(name);
    if (!image.save(path, "PNG", 9)) {
        std::fprintf(stderr, "jov-skin-generator: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool writeText(const QDir& directory, const QString& name, const QByteArray& text) {
    QFile file(directory.filePath(name));
    // A short write counts as a failure just as a failed open does; Truncate drops any older,
    // longer file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        std::fprintf(stderr, "jov-skin-generator: cannot write %s\n",
                     qPrintable(directory.filePath(name)));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A platform already chosen in the environment is kept; otherwise the offscreen one lets Qt
    // render text with no display attached.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // fonts without a display
    }
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Exit status 2 means wrong usage, and 1 means a folder or a file could not be written.
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: jov-skin-generator SKINS_DIR [CLIENT_IMAGES_DIR]\n");
        return 2;
    }
    const QDir skins(arguments[1]);
    // mkpath creates SKINS_DIR and its default subfolder, parents included, and also succeeds when
    // they already exist.
    if (!QDir().mkpath(skins.filePath(QStringLiteral("default")))) {
        std::fprintf(stderr, "jov-skin-generator: cannot create %s\n", qPrintable(arguments[1]));
        return 1;
    }
    const QDir skin(skins.filePath(QStringLiteral("default")));

    const jov::skins::SkinImages images = jov::skins::drawDefaultSkin();
    // The && chain stops at the first failed write and leaves the later files unwritten.
    bool ok = save(images.background, skin, QStringLiteral("background.png")) &&
              save(images.buttons, skin, QStringLiteral("buttons.png")) &&
              save(images.sliderSpeaker, skin, QStringLiteral("slider_speaker.png")) &&
              save(images.sliderMicrophone, skin, QStringLiteral("slider_microphone.png")) &&
              save(images.thumb, skin, QStringLiteral("thumb.png"));
    // The keys here name the PNG files just written, relative to the skin's folder.
    ok = ok && writeText(skin, QStringLiteral("skin.ini"),
                         "; The default skin's bitmaps (made by jov-skin-generator).\n"
                         "[bmp]\n"
                         "groundbmp=background.png\n"
                         "button=buttons.png\n"
                         "slider1=slider_speaker.png\n"
                         "slider2=slider_microphone.png\n"
                         "arrow=thumb.png\n");
    // skinx.ini goes in SKINS_DIR itself and names the default subfolder as the skin.
    ok = ok && writeText(skins, QStringLiteral("skinx.ini"),
                         "; The skin the conference window uses: a folder beside this file.\n"
                         "[skin]\n"
                         "skin=default\n");

    if (ok && arguments.size() == 3) {
        const QDir client(arguments[2]);
        // The result of mkpath is not checked; an unusable folder shows up as the first failed
        // save.
        QDir().mkpath(client.path());
        const jov::skins::ClientImages extra = jov::skins::drawClientImages();
        // Reached only when every skin file was written, so assigning ok directly gives the same
        // outcome as chaining onto it.
        ok = save(extra.traySide, client, QStringLiteral("menu_side_tray.png")) &&
             save(extra.paneMenuSide, client, QStringLiteral("menu_side_pane.png")) &&
             save(extra.menuItem, client, QStringLiteral("menu_item.png")) &&
             save(extra.appIcon, client, QStringLiteral("jov.png")) &&
             save(extra.listHost, client, QStringLiteral("list_host.png")) &&
             save(extra.listMember, client, QStringLiteral("list_member.png")) &&
             save(extra.listRoom, client, QStringLiteral("list_room.png")) &&
             save(extra.queueUnanswered, client, QStringLiteral("queue_unanswered.png")) &&
             save(extra.queueAnswered, client, QStringLiteral("queue_answered.png")) &&
             save(extra.queueTimedOut, client, QStringLiteral("queue_timed_out.png"));
    }
    return ok ? 0 : 1;
}
