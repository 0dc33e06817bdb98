// Admin commands and demo accounts.
#include "server/admin_commands.h"

#include <istream>
#include <ostream>

#include "platform/text/gbk.h"
#include "server/account_rules.h"

namespace jov::server {

namespace {

// The argument at `index` when there is one, else one line from `in`; a trailing carriage return
// is dropped so CRLF input yields the same password. At end of input the result is empty, and
// passwordFromUtf8 decides whether that passes.
std::string passwordArgument(const ServerOptions& options, size_t index, std::istream& in) {
    if (options.arguments.size() > index) return options.arguments[index];
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Expects at least one argument; the message is written here, so each caller only has to return
// exit code 2 on nothing.
std::optional<UserId> idArgument(const ServerOptions& options, std::ostream& err) {
    const auto id = accountIdFrom(options.arguments[0]);
    if (!id) err << "jov-server: the user ID must be a number from 1 to 99999999\n";
    return id;
}

HashCost costOf(const ServerOptions& options) {
    return options.fastHash ? HashCost::Fast : HashCost::Interactive;
}

// Exit code 2 for bad input, 1 when the database refuses, 0 on success. The existence check comes
// before the password is read, so nobody is asked to type a password for an ID that is taken.
int addUser(const ServerOptions& options, AccountStore& store, std::istream& in, std::ostream& out,
            std::ostream& err) {
    const auto id = idArgument(options, err);
    if (!id) return 2;
    const CheckedText name = accountNameFromUtf8(options.arguments[1]);
    if (!name.ok) {
        err << "jov-server: " << name.problem << "\n";
        return 2;
    }
    if (store.findAccount(*id)) {
        err << "jov-server: user " << *id << " exists already\n";
        return 1;
    }
    const CheckedText password = passwordFromUtf8(passwordArgument(options, 2, in));
    if (!password.ok) {
        err << "jov-server: " << password.problem << "\n";
        return 2;
    }
    // addAccount can still refuse, as when another process adds the same ID between the check and
    // this call.
    if (!store.addAccount({*id, name.value, hashPassword(password.value, costOf(options))})) {
        err << "jov-server: user " << *id << " exists already (or the database failed)\n";
        return 1;
    }
    out << "added user " << *id << " " << options.arguments[1] << "\n";
    return 0;
}

int setPassword(const ServerOptions& options, AccountStore& store, std::istream& in,
                std::ostream& out, std::ostream& err) {
    const auto id = idArgument(options, err);
    if (!id) return 2;
    // Checked before the password is read from `in`; a false from setPasswordHash below reports a
    // missing account again if it went away meanwhile.
    if (!store.findAccount(*id)) {
        err << "jov-server: there is no user " << *id << "\n";
        return 1;
    }
    const CheckedText password = passwordFromUtf8(passwordArgument(options, 1, in));
    if (!password.ok) {
        err << "jov-server: " << password.problem << "\n";
        return 2;
    }
    if (!store.setPasswordHash(*id, hashPassword(password.value, costOf(options)))) {
        err << "jov-server: there is no user " << *id << "\n";
        return 1;
    }
    out << "password of user " << *id << " changed\n";
    return 0;
}

int setName(const ServerOptions& options, AccountStore& store, std::ostream& out,
            std::ostream& err) {
    const auto id = idArgument(options, err);
    if (!id) return 2;
    // The name is checked and turned into GBK before the store is touched; a false from setName is
    // reported as a missing user.
    const CheckedText name = accountNameFromUtf8(options.arguments[1]);
    if (!name.ok) {
        err << "jov-server: " << name.problem << "\n";
        return 2;
    }
    if (!store.setName(*id, name.value)) {
        err << "jov-server: there is no user " << *id << "\n";
        return 1;
    }
    out << "name of user " << *id << " is now " << options.arguments[1] << "\n";
    return 0;
}

int deleteUser(const ServerOptions& options, AccountStore& store, std::ostream& out,
               std::ostream& err) {
    const auto id = idArgument(options, err);
    if (!id) return 2;
    if (!store.deleteAccount(*id)) {
        err << "jov-server: there is no user " << *id << "\n";
        return 1;
    }
    out << "deleted user " << *id << " and the messages kept for him\n";
    return 0;
}

int backup(const ServerOptions& options, AccountStore& store, std::ostream& out,
           std::ostream& err) {
    std::string error;
    // backupTo leaves the target untouched on failure, so there is nothing to clean up here.
    if (!store.backupTo(options.arguments[0], error)) {
        err << "jov-server: backup: " << error << "\n";
        return 1;
    }
    out << "database copied to " << options.arguments[0] << "\n";
    return 0;
}

int seedLoadUsers(const ServerOptions& options, AccountStore& store, std::ostream& out,
                  std::ostream& err) {
    UserId count = 0;
    // The count goes through the user-ID parser, so a non-number leaves count at 0 and is refused
    // below. The last ID is loadFirstId + count - 1: with 50000 and 3 the accounts are 50000,
    // 50001 and 50002, and that last one must not pass kMaxUserId.
    const auto parsed = accountIdFrom(options.arguments[0]);
    if (parsed) count = *parsed;
    if (count == 0 || count > 100000 || options.loadFirstId + (count - 1) > kMaxUserId) {
        err << "jov-server: seed-load-users needs a count from 1 to 100000 that fits the IDs\n";
        return 2;
    }
    const CheckedText password = passwordFromUtf8(options.loadPassword);
    if (!password.ok) {
        err << "jov-server: " << password.problem << "\n";
        return 2;
    }
    // Load-test accounts get the cheap hash: they exist to be logged in by the thousand.
    std::vector<Account> missing;
    // IDs that exist already are skipped, so running the command again adds only the missing ones
    // and leaves existing passwords alone; names are "L" and the ID, as L50000.
    for (UserId k = 0; k < count; ++k) {
        const UserId id = options.loadFirstId + k;
        if (store.findAccount(id)) continue;
        missing.push_back(
            {id, "L" + std::to_string(id), hashPassword(password.value, HashCost::Fast)});
    }
    // One all-or-nothing insert for the whole batch: a failure adds none of them.
    if (!store.addAccounts(missing)) {
        err << "jov-server: the load accounts could not be added\n";
        return 1;
    }
    out << "load accounts " << options.loadFirstId << " to " << options.loadFirstId + count - 1
        << " ready (" << missing.size() << " added)\n";
    return 0;
}

}  // namespace

int runAdminCommand(const ServerOptions& options, AccountStore& store, std::istream& in,
                    std::ostream& out, std::ostream& err) {
    using C = ServerOptions::Command;
    switch (options.command) {
        case C::AddUser:
            return addUser(options, store, in, out, err);
        case C::SetPassword:
            return setPassword(options, store, in, out, err);
        case C::ListUsers:
            // Names are stored as GBK and turned into UTF-8 for the terminal.
            for (const Account& account : store.listAccounts()) {
                out << account.id << " " << text::gbkToUtf8(account.name) << "\n";
            }
            return 0;
        case C::SeedLoadUsers:
            return seedLoadUsers(options, store, out, err);
        case C::SetName:
            return setName(options, store, out, err);
        case C::DeleteUser:
            return deleteUser(options, store, out, err);
        case C::Backup:
            return backup(options, store, out, err);
        // Any command not handled here gives exit code 2.
        default:
            return 2;
    }
}

bool seedDemoAccounts(AccountStore& store, const std::string& passwordUtf8, HashCost cost,
                      std::ostream& out, std::ostream& err) {
    // The password is checked once before any account is touched, so a bad one adds no demo
    // account at all.
    const CheckedText password = passwordFromUtf8(passwordUtf8);
    if (!password.ok) {
        err << "jov-server: demo password: " << password.problem << "\n";
        return false;
    }
    out << "DEMO MODE: demo accounts for a first try (not for real use):\n";
    for (const DemoAccount& demo : kDemoAccounts) {
        // An existing demo account is left as it is, its password included, which is why its line
        // prints no password.
        if (store.findAccount(demo.id)) {
            out << "  " << demo.id << "  " << demo.nameUtf8 << "  (exists: password unchanged)\n";
            continue;
        }
        const Account account{demo.id, text::utf8ToGbk(demo.nameUtf8),
                              hashPassword(password.value, cost)};
        if (!store.addAccount(account)) {
            err << "jov-server: cannot add demo account " << demo.id << "\n";
            return false;
        }
        out << "  " << demo.id << "  " << demo.nameUtf8 << "  password " << passwordUtf8 << "\n";
    }
    return true;
}

}  // namespace jov::server
