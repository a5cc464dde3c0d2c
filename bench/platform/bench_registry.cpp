// Writes 100,000 values (100 keys x 1,000 values) in one batch through the registry store and
// reads each back by name, then does the same with plain SQLite: prepared inserts in one
// transaction into a table with the (key, name) index a lookup needs, and prepared selects.
// Both databases use the store's settings (WAL, synchronous=NORMAL) in a fresh temporary
// folder. Prints the best of several runs of each (taken in turns, so that a busy moment of the
// machine weighs on both alike) and their ratio. Goal: at most 1.2x.
#include "bench/support/Goals.h"
#include "bench/support/RatioReport.h"
#include "platform/registry/RegValueData.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// 100 keys of 1,000 values make the 100,000 rows; both stores receive the same rows in the same
// order.
constexpr int kKeys = 100;
constexpr int kValuesPerKey = 1000;
constexpr int kRuns = 5;

// One value to write: keyNumber (0..99) selects the open RegKey in the store and is the integer
// key column in plain SQLite, while key is the path given to createKey.
struct Row {
    std::string key; // subkey path below HKCU
    int keyNumber;
    std::string name;
    std::string data; // REG_SZ bytes
};

std::vector<Row> makeRows() {
    std::vector<Row> rows;
    rows.reserve(kKeys * kValuesPerKey);
    for (int k = 0; k < kKeys; ++k) {
        for (int v = 0; v < kValuesPerKey; ++v) {
            // E.g. k = 2, v = 5 gives Software\Bench\Key2, Value5 and data naming file2005.dat, so
            // every value's data differs.
            rows.push_back({"Software\\Bench\\Key" + std::to_string(k), k,
                            "Value" + std::to_string(v),
                            platform::MakeSzData("C:\\Program Files\\Vendor\\file" +
                                                 std::to_string(k * kValuesPerKey + v) + ".dat")});
        }
    }
    return rows;
}

// Any failed step ends the program with status 1, so no time is reported for work that did not
// complete.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_registry: %s failed\n", what);
        std::exit(1);
    }
}

// Times of one run; total() is what selects the best run in main.
struct Times {
    double write = 0;
    double read = 0;
    double total() const { return write + read; }
};

double seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Times runRegistry(const std::string& folder, const std::vector<Row>& rows) {
    using namespace platform;
    // The store is opened before the clock starts, as the plain database is opened before its
    // timed parts.
    Registry registry(folder + "/registry.db", RegistryIdentity{"S-1-5-21-1-2-3-1001", false});
    Times times;
    std::vector<RegKey> keys(kKeys);
    times.write = seconds([&] {
        Registry::Batch batch(registry);
        // Each key's path is read from its first row, index k * 1000, since all 1,000 rows of a
        // key share it.
        for (int k = 0; k < kKeys; ++k)
            check(registry.createKey(HKEY_CURRENT_USER, rows[k * kValuesPerKey].key, KEY_ALL_ACCESS,
                                     keys[k]) == ERROR_SUCCESS,
                  "createKey");
        for (const Row& row : rows)
            check(keys[row.keyNumber].setValue(row.name, REG_SZ, row.data) == ERROR_SUCCESS,
                  "setValue");
        // The commit is inside the timed part, like the plain side's COMMIT, so both write times
        // include making the batch durable.
        check(batch.commit() == ERROR_SUCCESS, "commit");
    });
    times.read = seconds([&] {
        RegValue value;
        for (const Row& row : rows)
            check(keys[row.keyNumber].queryValue(row.name, value) == ERROR_SUCCESS &&
                      value.data.size() == row.data.size(),
                  "queryValue");
    });
    return times;
}

Times runPlainSqlite(const std::string& folder, const std::vector<Row>& rows) {
    sqlite3* db = nullptr;
    check(sqlite3_open((folder + "/plain.db").c_str(), &db) == SQLITE_OK, "open");
    auto exec = [&](const char* sql) {
        check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
    };
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE plain(key INTEGER NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL, "
         "data BLOB NOT NULL)");
    // The unique (key, name) index lets each select find its one row without scanning the table.
    exec("CREATE UNIQUE INDEX plain_by_name ON plain(key, name)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    // Both statements are prepared once, outside the timed parts, and reused for every row through
    // reset.
    sqlite3_prepare_v2(db, "INSERT INTO plain(key, name, type, data) VALUES(?1, ?2, ?3, ?4)", -1,
                       &insert, nullptr);
    sqlite3_prepare_v2(db, "SELECT type, data FROM plain WHERE key=?1 AND name=?2", -1, &select,
                       nullptr);
    Times times;
    times.write = seconds([&] {
        // One transaction around all inserts, so the writes are committed once rather than per
        // row.
        exec("BEGIN IMMEDIATE");
        for (const Row& row : rows) {
            sqlite3_bind_int64(insert, 1, row.keyNumber);
            // SQLITE_STATIC is valid here because the row's strings outlive the step that reads
            // them.
            sqlite3_bind_text(insert, 2, row.name.data(), int(row.name.size()), SQLITE_STATIC);
            sqlite3_bind_int64(insert, 3, 1);
            sqlite3_bind_blob(insert, 4, row.data.data(), int(row.data.size()), SQLITE_STATIC);
            check(sqlite3_step(insert) == SQLITE_DONE, "insert");
            sqlite3_reset(insert);
        }
        exec("COMMIT");
    });
    times.read = seconds([&] {
        std::string data;
        for (const Row& row : rows) {
            sqlite3_bind_int64(select, 1, row.keyNumber);
            sqlite3_bind_text(select, 2, row.name.data(), int(row.name.size()), SQLITE_STATIC);
            check(sqlite3_step(select) == SQLITE_ROW, "select");
            // The blob is copied into a string, so the read includes taking the data out.
            data.assign(static_cast<const char*>(sqlite3_column_blob(select, 1)),
                        sqlite3_column_bytes(select, 1));
            check(data.size() == row.data.size(), "select");
            sqlite3_reset(select);
        }
    });
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
    return times;
}

std::string makeTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-registry-XXXXXX";
    check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    return pattern;
}

Times runInFreshFolder(const std::function<Times(const std::string&)>& run) {
    const std::string folder = makeTempFolder();
    const Times times = run(folder);
    // Removing the folder after each run makes every run start from empty databases.
    std::filesystem::remove_all(folder);
    return times;
}

} // namespace

int main() {
    const std::vector<Row> rows = makeRows();
    // Best times start high so the first run always replaces them.
    Times ours{1e9, 1e9};
    Times plain{1e9, 1e9};
    for (int i = 0; i < kRuns; ++i) {
        // The two stores run in turns within each round, so a busy moment of the machine weighs on
        // both.
        const Times o =
            runInFreshFolder([&](const std::string& folder) { return runRegistry(folder, rows); });
        const Times p = runInFreshFolder(
            [&](const std::string& folder) { return runPlainSqlite(folder, rows); });
        // A run is kept whole by its total, so the printed write and read times come from the same
        // run.
        if (o.total() < ours.total())
            ours = o;
        if (p.total() < plain.total())
            plain = p;
    }
    std::printf("%d values, best of %d runs\n", kKeys * kValuesPerKey, kRuns);
    std::printf("registry store: write %.3f s  read %.3f s  total %.3f s\n", ours.write, ours.read,
                ours.total());
    std::printf("plain SQLite:   write %.3f s  read %.3f s  total %.3f s\n", plain.write,
                plain.read, plain.total());
    bench_support::ReportRatio("registry batch of 100,000 values, read back", ours.total(),
                               "plain SQLite", plain.total(), bench_goals::kRegistryBatch);
    return 0;
}
