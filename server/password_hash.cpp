// Password hashing with libsodium's crypto_pwhash_str.
#include "server/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace jov::server {

// sodium_init returns 0 when it starts the library, 1 when it was already started and -1 on
// failure; >= 0 accepts both successes.
bool startPasswordHashing() {
    return sodium_init() >= 0;
}

std::string hashPassword(std::string_view password, HashCost cost) {
    const bool fast = cost == HashCost::Fast;
    char out[crypto_pwhash_STRBYTES];
    const int result =
        crypto_pwhash_str(out, password.data(), password.size(),
                          fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE);
    if (result != 0) throw std::runtime_error("cannot hash the password (out of memory)");
    return std::string(out);
}

bool passwordMatches(const std::string& hash, std::string_view password) {
    // An empty string, or one too long for libsodium's hash string buffer, is refused before
    // verifying.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace jov::server
