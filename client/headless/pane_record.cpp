// Writing what the headless client's panes show.
#include "client/headless/pane_record.h"

#include <QImage>
#include <QString>

#include <cstring>
#include <system_error>

namespace jov::headless {

// The stamp is absent when the picture does not carry the synthetic camera's pattern, so only the
// shown time can be given.
std::string paneLine(const std::optional<camera::PatternStamp>& stamp, uint32_t shownMs) {
    if (!stamp) return "frame ? shown " + std::to_string(shownMs);
    return "frame " + std::to_string(stamp->frameNumber) + " captured " +
           std::to_string(stamp->captureMs) + " shown " + std::to_string(shownMs);
}

// The error_code overload of create_directories does not throw; an existing folder is no error,
// and on success `problem` is left as the caller had it.
PaneRecord::PaneRecord(std::filesystem::path folder, std::string& problem)
    : folder_(std::move(folder)) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) problem = "cannot make " + folder_.string() + ": " + error.message();
}

void PaneRecord::picture(uint32_t id, const client::link::HandedPicture& picture,
                         uint32_t shownMs) {
    // The first picture from an ID creates its Member with lastWritten true and no writtenMs, so
    // that picture is always written to a file.
    Member& member = members_[id];
    if (!member.lines.is_open()) {
        // The file is opened in append mode, so the lines of an earlier run in the same folder are
        // kept and new ones follow them.
        member.lines.open(folder_ / (std::to_string(id) + ".txt"), std::ios::app);
    }
    member.lines << paneLine(camera::readTestPattern(picture.bgr, picture.width, picture.height),
                             shownMs)
                 << std::endl;  // readers follow the file as it grows
    member.last = picture;
    member.lastWritten = false;
    // Example: last written at 1000 ms, a picture shown at 1400 ms gives 400 < 500 and is only
    // kept, marked unwritten, until a picture at 1500 ms or later or a flush writes it.
    if (!member.writtenMs || shownMs - *member.writtenMs >= kPictureFileIntervalMs) {
        writePicture(id, member, shownMs);
    }
}

void PaneRecord::flush(uint32_t id) {
    const auto member = members_.find(id);
    if (member != members_.end() && !member->second.lastWritten) {
        // The last timed write's time is kept, so a flush does not push back the next timed write.
        writePicture(id, member->second, member->second.writtenMs.value_or(0));
    }
}

void PaneRecord::flushAll() {
    for (auto& [id, member] : members_) {
        if (!member.lastWritten) writePicture(id, member, member.writtenMs.value_or(0));
    }
}

// The copy goes row by row because QImage pads each scan line to four bytes; with a width of 161,
// a row holds 483 bytes while the image's line holds 484. The copy reads width*3*height bytes from
// bgr.
void PaneRecord::writePicture(uint32_t id, Member& member, uint32_t nowMs) {
    const client::link::HandedPicture& last = member.last;
    QImage image(last.width, last.height, QImage::Format_BGR888);
    const size_t row = static_cast<size_t>(last.width) * 3;
    for (int32_t r = 0; r < last.height; ++r) {
        std::memcpy(image.scanLine(r), last.bgr.data() + row * static_cast<size_t>(r), row);
    }
    const std::filesystem::path path = folder_ / (std::to_string(id) + ".png");
    std::filesystem::path partial = path;
    // The PNG is saved beside the target and then renamed over it, so a reader following <ID>.png
    // only ever finds a whole picture.
    partial += ".part";
    std::error_code ignored;  // a picture that cannot be written is tried again with the next
    if (image.save(QString::fromStdString(partial.string()), "PNG")) {
        std::filesystem::rename(partial, path, ignored);
    }
    // Set even when the save failed, so a flush does not retry it.
    member.lastWritten = true;
    member.writtenMs = nowMs;
}

}  // namespace jov::headless
