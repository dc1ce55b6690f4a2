/*
 * Stores accounts in a SQLite database, one row per userkey, each with a random userid. Open
 * creates the tables, loads the salt used by KeyHash and puts a first connection into the pool.
 * Find and Register each borrow a connection, run its prepared statement, reset it and return it.
 * mutex_ guards only the list of idle connections, while writeMutex_ lets one Register write at a
 * time.
 */
#include "gameserver/account_store.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/random.h>

#include <chrono>
#include <ctime>

namespace {

constexpr int BusyTimeoutMs = 5000;

// getrandom may deliver fewer bytes than asked, so the loop continues where it stopped. On false
// the buffer may be partly filled and must not be used.
bool RandomBytes(unsigned char* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t got = getrandom(out + done, count - done, 0);
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Writes two digits per byte, high half first: 175 gives 10 and 15, so "af".
std::string Hex(const unsigned char* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string NowUtc() {
    std::time_t now = std::time(nullptr);
    // gmtime_r fills a local struct; plain gmtime shares one between threads, and Register may run
    // on several.
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// SQLite allocates the message, so it is copied into `error` first and then released with
// sqlite3_free, which accepts null.
bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

}  // namespace

// Opened with NOMUTEX, so SQLite does no locking for it and two threads must never use one at
// once. Borrow ensures this by taking it out of the pool.
struct AccountStore::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* insert = nullptr;

    ~Connection() {
        // Statements go first because sqlite3_close refuses to close while any are left. Null
        // handles are ignored, so a connection that failed halfway can be destroyed too.
        sqlite3_finalize(find);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    bool Open(const std::string& path, std::string& error) {
        if (sqlite3_open_v2(path.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error = db ? sqlite3_errmsg(db) : "out of memory";
            return false;
        }
        sqlite3_busy_timeout(db, BusyTimeoutMs);
        // FULL: a registration that was answered survives a power cut too.
        if (!Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error)) return false;
        return true;
    }

    // Needs the accounts table, so AccountStore::Open calls it after creating the tables. The
    // conflict clause names only userkey: a known key is skipped quietly, while a clash of userid
    // still raises an error that Register can tell apart.
    bool Prepare(std::string& error) {
        if (sqlite3_prepare_v2(db, "SELECT userid, platform FROM accounts WHERE userkey = ?1", -1, &find,
                               nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(
                db,
                "INSERT INTO accounts (userkey, userid, platform, created) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT (userkey) DO NOTHING",
                -1, &insert, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return false;
        }
        return true;
    }
};

std::unique_ptr<AccountStore> AccountStore::Open(const std::string& path, std::string& error) {
    std::unique_ptr<AccountStore> store(new AccountStore(path));
    auto connection = std::make_unique<Connection>();
    if (!connection->Open(path, error)) return nullptr;
    if (!Exec(connection->db,
              "CREATE TABLE IF NOT EXISTS accounts ("
              " userkey TEXT PRIMARY KEY NOT NULL,"
              " userid TEXT NOT NULL UNIQUE,"
              " platform INTEGER NOT NULL,"
              " created TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);",
              error))
        return nullptr;
    // The log hash's salt: made once, kept with the accounts.
    unsigned char fresh[16];
    if (!RandomBytes(fresh, sizeof fresh)) {
        error = "no random bytes for the log salt";
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    // A new salt is offered at every start, but the insert does nothing if one is stored. Either
    // way the step ends in SQLITE_DONE, and the select below reads the salt that counts, so hashes
    // stay the same across restarts.
    sqlite3_prepare_v2(connection->db,
                       "INSERT INTO meta (name, value) VALUES ('log_salt', ?1) ON CONFLICT DO NOTHING", -1,
                       &statement, nullptr);
    sqlite3_bind_blob(statement, 1, fresh, sizeof fresh, SQLITE_TRANSIENT);
    int step = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) {
        error = sqlite3_errmsg(connection->db);
        return nullptr;
    }
    sqlite3_prepare_v2(connection->db, "SELECT value FROM meta WHERE name = 'log_salt'", -1, &statement,
                       nullptr);
    // The blob belongs to the statement and is gone after finalize, so it is copied out here.
    if (sqlite3_step(statement) == SQLITE_ROW)
        store->salt_.assign(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    sqlite3_finalize(statement);
    if (!connection->Prepare(error)) return nullptr;
    store->Return(std::move(connection));
    return store;
}

AccountStore::AccountStore(std::string path) : path_(std::move(path)) {}

AccountStore::~AccountStore() {
    std::lock_guard lock(mutex_);
    idle_.clear();  // the last connection to close checkpoints the WAL
}

// The lock covers only the look into the pool. A new connection is opened outside it, so slow file
// access does not hold up other threads. Since Return keeps every connection, the pool grows to
// the highest number in use at once.
std::unique_ptr<AccountStore::Connection> AccountStore::Borrow(std::string& error) {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
    }
    auto connection = std::make_unique<Connection>();
    if (!connection->Open(path_, error) || !connection->Prepare(error)) return nullptr;
    return connection;
}

void AccountStore::Return(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
}

// An empty result has two meanings: with `failed` false the key has no account, with `failed` true
// the lookup did not work.
std::optional<Account> AccountStore::Find(std::string_view userkey, bool& failed) {
    failed = false;
    std::string error;
    auto connection = Borrow(error);
    if (!connection) {
        failed = true;
        return std::nullopt;
    }
    sqlite3_stmt* find = connection->find;
    sqlite3_bind_text(find, 1, userkey.data(), static_cast<int>(userkey.size()), SQLITE_STATIC);
    std::optional<Account> account;
    int step = sqlite3_step(find);
    if (step == SQLITE_ROW) {
        account =
            Account{reinterpret_cast<const char*>(sqlite3_column_text(find, 0)), sqlite3_column_int(find, 1)};
    } else if (step != SQLITE_DONE) {
        failed = true;
    }
    // A column's text is valid only until the reset, so the account is built before it. The reset
    // also ends the read, which would otherwise hold back WAL checkpoints, and clearing drops the
    // pointer to the caller's userkey.
    sqlite3_reset(find);
    sqlite3_clear_bindings(find);
    Return(std::move(connection));
    return account;
}

RegisterOutcome AccountStore::Register(std::string_view userkey, std::int32_t platform) {
    std::string error;
    auto connection = Borrow(error);
    if (!connection) return RegisterOutcome::Failed;
    sqlite3_stmt* insert = connection->insert;
    const std::string created = NowUtc();
    RegisterOutcome outcome = RegisterOutcome::Failed;
    // Writers queue here instead of using up SQLite's busy time-out against one another. Return
    // takes mutex_ while this lock is held, so code holding mutex_ must not wait for writeMutex_.
    std::lock_guard writing(writeMutex_);
    // A clash of two random 128-bit ids is next to impossible; try again if it happens.
    for (int attempt = 0; attempt < 3; ++attempt) {
        unsigned char bytes[16];
        if (!RandomBytes(bytes, sizeof bytes)) break;
        const std::string userid = Hex(bytes, sizeof bytes);
        sqlite3_bind_text(insert, 1, userkey.data(), static_cast<int>(userkey.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, userid.data(), static_cast<int>(userid.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 3, platform);
        sqlite3_bind_text(insert, 4, created.data(), static_cast<int>(created.size()), SQLITE_STATIC);
        int step = sqlite3_step(insert);
        // Read before the reset and clear calls, which may change the connection's last error. The
        // statement must be reset before another attempt can bind to it.
        int extended = sqlite3_extended_errcode(connection->db);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        if (step == SQLITE_DONE) {
            // Both cases finish without error; the row count separates them: 1 for a new account,
            // 0 when the userkey was already there.
            outcome = sqlite3_changes(connection->db) == 1 ? RegisterOutcome::Registered
                                                           : RegisterOutcome::AlreadyRegistered;
            break;
        }
        // Only a userid clash ends here as a UNIQUE error, and only that is worth another attempt
        // with new bytes. After three clashes the outcome is still Failed.
        if (extended != SQLITE_CONSTRAINT_UNIQUE) break;  // busy past the time-out, disk full, ...
    }
    Return(std::move(connection));
    return outcome;
}

// Hashes the salt followed by the key with SHA-256 and keeps 6 bytes, so 12 hex digits. Equal keys
// give equal text, but so short a hash cannot serve as a unique id. No lock is needed, as salt_ is
// set in Open before the store is handed out.
std::string AccountStore::KeyHash(std::string_view userkey) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    EVP_DigestUpdate(context, salt_.data(), salt_.size());
    EVP_DigestUpdate(context, userkey.data(), userkey.size());
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    return Hex(digest, 6);
}
