// Password hashes as libsodium's self-describing strings: the cost is stored in each string, so
// a hash made cheaply for tests is still checked correctly by a server running normally.
#pragma once

#include <string>
#include <string_view>

namespace jov::server {

enum class HashCost {
    Interactive,  // libsodium's interactive limits: what real accounts get
    Fast,         // the minimum limits: for test and load-test accounts only
};

// Must run once before hashing (idempotent). False when libsodium cannot start.
bool startPasswordHashing();

// Throws std::runtime_error when the hash cannot be made (out of memory).
std::string hashPassword(std::string_view password, HashCost cost);

bool passwordMatches(const std::string& hash, std::string_view password);

}  // namespace jov::server
