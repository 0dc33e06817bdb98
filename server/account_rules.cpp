// Checks of administrator input.
#include "server/account_rules.h"

#include "platform/text/gbk.h"

namespace jov::server {

namespace {

// GBK trail bytes are 0x40 or above and never 0x7f, so scanning the GBK form cannot mistake half
// of a Chinese character for a control character.
bool hasControlCharacter(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

CheckedText fail(std::string problem) {
    return CheckedText{false, {}, std::move(problem)};
}

// The GBK form of `utf8`, or a problem when some character has none.
CheckedText toGbk(std::string_view utf8, const char* what) {
    std::string gbk = text::utf8ToGbk(utf8);
    // A character GBK lacks, or broken UTF-8, comes out as '?', so converting back does not give
    // the input; an emoji, for example, turns into '?' and is refused here.
    if (text::gbkToUtf8(gbk) != utf8) {
        return fail(std::string(what) + " has characters that GBK cannot write");
    }
    return CheckedText{true, std::move(gbk), {}};
}

// Length is counted in GBK bytes, so the 10-byte limit allows five Chinese characters of two bytes
// each but not six.
CheckedText checkLength(CheckedText checked, const char* what, size_t most) {
    if (!checked.ok) return checked;
    if (checked.value.empty()) return fail(std::string(what) + " is empty");
    if (checked.value.size() > most) {
        return fail(std::string(what) + " is longer than " + std::to_string(most) + " GBK bytes");
    }
    if (hasControlCharacter(checked.value)) {
        return fail(std::string(what) + " has control characters");
    }
    return checked;
}

}  // namespace

std::optional<UserId> accountIdFrom(std::string_view text) {
    return userIdFrom(text);
}

CheckedText accountNameFromUtf8(std::string_view utf8) {
    CheckedText checked = checkLength(toGbk(utf8, "the name"), "the name", kMaxNameBytes);
    // front and back are read only after checkLength has refused an empty value.
    if (checked.ok && (checked.value.front() == ' ' || checked.value.back() == ' ')) {
        return fail("the name begins or ends with a space");
    }
    return checked;
}

CheckedText passwordFromUtf8(std::string_view utf8) {
    CheckedText checked =
        checkLength(toGbk(utf8, "the password"), "the password", kMaxPasswordBytes);
    // Trailing spaces stay allowed in a password; only a leading one is refused.
    if (checked.ok && checked.value.front() == ' ') {
        return fail("the password begins with a space");
    }
    return checked;
}

}  // namespace jov::server
