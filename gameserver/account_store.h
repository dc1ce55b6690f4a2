// AccountStore: the game server's accounts in SQLite. One row per account
// key with the user id the server gave it; ids are 128 random bits in hex,
// so they are stable (kept with the key), unique (a UNIQUE column) and not
// guessable. The database runs in WAL mode with a busy time-out; every
// statement is prepared with bound parameters. Safe to use from many
// threads: each borrows a connection of its own from a pool.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct Account {
    std::string userid;
    std::int32_t platform = 0;
};

enum class RegisterOutcome { Registered, AlreadyRegistered, Failed };

class AccountStore {
public:
    // Opens (creating when missing) the database; nullptr with `error` set
    // when it cannot be opened or set up.
    static std::unique_ptr<AccountStore> Open(const std::string& path, std::string& error);
    ~AccountStore();

    // The account of `userkey`; nullopt when unknown. `failed` is set when
    // the database could not answer.
    std::optional<Account> Find(std::string_view userkey, bool& failed);
    // Registers a new key with a fresh user id; a known key keeps its id.
    RegisterOutcome Register(std::string_view userkey, std::int32_t platform);

    // A short salted hash of the key for log lines (the key itself is never logged).
    std::string KeyHash(std::string_view userkey) const;

private:
    struct Connection;
    explicit AccountStore(std::string path);
    std::unique_ptr<Connection> Borrow(std::string& error);
    void Return(std::unique_ptr<Connection> connection);

    std::string path_;
    std::string salt_;  // random, kept in the database
    std::mutex mutex_;
    // Registrations take turns here rather than in SQLite's busy handler,
    // whose sleeps would add whole milliseconds to a waiting writer.
    std::mutex writeMutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};
