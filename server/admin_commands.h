// The admin commands of jov-server on the database (add-user, set-password, set-name,
// delete-user, list-users, seed-load-users, backup) and the demo accounts. Names and passwords are
// typed in UTF-8 and stored as GBK.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "server/account_store.h"
#include "server/password_hash.h"
#include "server/server_options.h"

namespace jov::server {

// Runs the command in `options`; the result is the process exit code. A password that is not
// on the command line is read as one line from `in`.
int runAdminCommand(const ServerOptions& options, AccountStore& store, std::istream& in,
                    std::ostream& out, std::ostream& err);

struct DemoAccount {
    UserId id;
    const char* nameUtf8;
};
inline constexpr DemoAccount kDemoAccounts[] = {
    {10001, "张伟"}, {10002, "王芳"}, {10003, "李娜"}, {10004, "刘洋"}};

// Adds the demo accounts that do not exist yet, with `passwordUtf8`, and says on `out` which
// accounts there are and which password each has (an existing account keeps its own).
bool seedDemoAccounts(AccountStore& store, const std::string& passwordUtf8, HashCost cost,
                      std::ostream& out, std::ostream& err);

}  // namespace jov::server
