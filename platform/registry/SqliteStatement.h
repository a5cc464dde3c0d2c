#pragma once
// A thin RAII layer over SQLite's prepared statements for the registry store. Failures throw
// SqliteFailure, which the store's public operations turn into Windows error codes.
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::registry_detail {

struct SqliteFailure {
    int code;            // SQLite's extended result code
    std::string message; // sqlite3_errmsg at the time
};

[[noreturn]] void ThrowSqliteFailure(sqlite3* db, int code);
// Runs SQL text without results (pragmas, transaction control, schema).
void Execute(sqlite3* db, const char* sql);

class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as in SQL's ?1. Bound texts and blobs must outlive
    // the statement's use (they are bound without copying).
    Statement& bind(int index, int64_t value);
    Statement& bindText(int index, std::string_view text);
    Statement& bindBlob(int index, std::string_view bytes);

    // True while a row is available; false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    int64_t columnInt(int column) const;
    std::string_view columnText(int column) const;
    std::string_view columnBlob(int column) const;
    bool columnIsNull(int column) const;

    // Makes the statement ready for the next use and releases the bound texts.
    void reset();

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when the scope of its use ends, however it ends.
class StatementUse {
public:
    explicit StatementUse(Statement& statement) : statement_(statement) {}
    ~StatementUse() { statement_.reset(); }
    Statement* operator->() { return &statement_; }

private:
    Statement& statement_;
};

} // namespace platform::registry_detail

namespace platform::registry_detail {

// The Windows code a registry function answers for a failure of the store.
uint32_t WinErrorFromSqlite(int code);

} // namespace platform::registry_detail
