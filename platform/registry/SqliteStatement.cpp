/*
 * Turns each SQLite failure into a thrown SqliteFailure, prepares long-lived statements that bind
 * texts and blobs without copying, and maps SQLite result codes to Windows error codes. Statements
 * are used through StatementUse, which resets them and clears their bindings however the use ends.
 */
#include "platform/registry/SqliteStatement.h"

#include "platform/errors/WinError.h"

#include <sqlite3.h>

namespace platform::registry_detail {

void ThrowSqliteFailure(sqlite3* db, int code) {
    // Without a handle, the message comes from the code alone.
    throw SqliteFailure{code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code)};
}

void Execute(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteFailure(db, sqlite3_extended_errcode(db));
}

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
    // PERSISTENT tells SQLite that each statement is kept and run many times.
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteFailure(db, rc);
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

// A null pointer would bind SQL NULL; an empty text or blob must stay empty.
Statement& Statement::bindText(int index, std::string_view text) {
    // SQLITE_STATIC makes SQLite read the caller's bytes in place until reset, which is why bound
    // texts must outlive the use.
    sqlite3_bind_text(stmt_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                      SQLITE_STATIC);
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob(stmt_, index, bytes.empty() ? "" : bytes.data(),
                      static_cast<int>(bytes.size()), SQLITE_STATIC);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // ThrowSqliteFailure never returns, so no value is needed after it.
    ThrowSqliteFailure(db_, sqlite3_extended_errcode(db_));
}

void Statement::run() {
    while (step()) {
    }
}

int64_t Statement::columnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string_view Statement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // SQL NULL gives an empty view; a non-null view points into SQLite's buffer and is valid only
    // until the next step or reset.
    return text ? std::string_view(text, sqlite3_column_bytes(stmt_, column)) : std::string_view();
}

std::string_view Statement::columnBlob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return bytes ? std::string_view(bytes, sqlite3_column_bytes(stmt_, column))
                 : std::string_view();
}

bool Statement::columnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

void Statement::reset() {
    // The bindings are cleared after the reset, so no pointer to the caller's text stays bound.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

} // namespace platform::registry_detail

namespace platform::registry_detail {

uint32_t WinErrorFromSqlite(int code) {
    // Masking to the low byte gives the primary code, so each extended code maps like its primary
    // code.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return ERROR_ACCESS_DENIED;
    case SQLITE_TOOBIG:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

} // namespace platform::registry_detail
