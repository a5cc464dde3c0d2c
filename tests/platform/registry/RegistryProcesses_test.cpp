// Several processes on one registry file, and a process killed in the middle of a batch.
#include "platform/errors/WinError.h"
#include "platform/registry/RegValueData.h"
#include "platform/registry/Registry.h"
#include "support/TempRegistry.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using registry_test::TempRegistry;

namespace {

constexpr const char* kSharedKey = "Software\\Shared";

// Runs `body` in a child process with its own connection; the child's exit status is
// the body's answer (0 = all went well).
pid_t Spawn(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
        }
        _exit(status);
    }
    return pid;
}

int ExitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

uint32_t ValueCount(const TempRegistry& temp) {
    auto registry = temp.open(false);
    RegKey key;
    RegKeyInfo info;
    if (registry->openKey(HKEY_CURRENT_USER, kSharedKey, KEY_READ, key) != ERROR_SUCCESS ||
        key.queryInfo(info) != ERROR_SUCCESS)
        return ~0u;
    return info.values;
}

std::string IntegrityCheck(const std::string& dbPath) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

// Writes `count` values named prefix0, prefix1, ... to the shared key, each its own
// transaction, or all in one batch that `beforeCommit` may interrupt.
int WriteValues(const TempRegistry& temp, const std::string& prefix, int count, bool batch,
                const std::function<void()>& beforeCommit = {}) {
    auto registry = temp.open(false);
    RegKey key;
    if (registry->openKey(HKEY_CURRENT_USER, kSharedKey, KEY_SET_VALUE, key) != ERROR_SUCCESS)
        return 2;
    std::optional<Registry::Batch> transaction;
    if (batch)
        transaction.emplace(*registry);
    for (int i = 0; i < count; ++i) {
        if (key.setValue(prefix + std::to_string(i), REG_DWORD, MakeDwordData(i)) != ERROR_SUCCESS)
            return 3;
    }
    if (beforeCommit)
        beforeCommit();
    return transaction && transaction->commit() != ERROR_SUCCESS ? 4 : 0;
}

class RegistryProcesses : public ::testing::Test {
protected:
    TempRegistry temp;
    void SetUp() override {
        auto registry = temp.open(false);
        RegKey key;
        ASSERT_EQ(registry->createKey(HKEY_CURRENT_USER, kSharedKey, KEY_ALL_ACCESS, key),
                  ERROR_SUCCESS);
        ASSERT_EQ(key.setValue("before", REG_SZ, MakeSzData("kept")), ERROR_SUCCESS);
    }
};

} // namespace

TEST_F(RegistryProcesses, TwoWritersAtOnceLoseNothing) {
    const pid_t first = Spawn([&] { return WriteValues(temp, "first", 1000, false); });
    const pid_t second = Spawn([&] { return WriteValues(temp, "second", 1000, false); });
    EXPECT_EQ(ExitStatus(first), 0);
    EXPECT_EQ(ExitStatus(second), 0);
    EXPECT_EQ(ValueCount(temp), 2001u);
    auto registry = temp.open(false);
    RegKey key;
    ASSERT_EQ(registry->openKey(HKEY_CURRENT_USER, kSharedKey, KEY_READ, key), ERROR_SUCCESS);
    uint32_t type = 0;
    std::string data;
    ASSERT_EQ(key.queryValue("second999", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, MakeDwordData(999));
}

TEST_F(RegistryProcesses, ABatchKilledMidwayLeavesNothingOfItself) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = Spawn([&] {
        return WriteValues(temp, "batch", 5000, true, [&] {
            // Every value is written but nothing committed: tell the parent, wait for the end.
            (void)!write(ready[1], "x", 1);
            pause();
        });
    });
    close(ready[1]); // so that the read below ends if the writer fails before telling
    char signal = 0;
    const ssize_t told = read(ready[0], &signal, 1);
    kill(writer, SIGKILL);
    ASSERT_EQ(told, 1);
    EXPECT_EQ(ExitStatus(writer), 128 + SIGKILL);
    close(ready[0]);
    EXPECT_EQ(IntegrityCheck(temp.dbPath()), "ok");
    EXPECT_EQ(ValueCount(temp), 1u); // only the value written before the batch
}

TEST_F(RegistryProcesses, ABatchKilledWhileCommittingIsAllOrNothing) {
    // The kill lands somewhere around the commit; whichever side of it, no batch is half there.
    for (int round = 0; round < 5; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const std::string prefix = "round" + std::to_string(round) + "_";
        const pid_t writer = Spawn([&] {
            return WriteValues(temp, prefix, 2000, true, [&] { (void)!write(ready[1], "x", 1); });
        });
        close(ready[1]);
        char signal = 0;
        const ssize_t told = read(ready[0], &signal, 1);
        ASSERT_EQ(told, 1);
        usleep(round * 300);
        kill(writer, SIGKILL);
        ExitStatus(writer);
        close(ready[0]);
        ASSERT_EQ(IntegrityCheck(temp.dbPath()), "ok");
        const uint32_t count = ValueCount(temp);
        EXPECT_EQ((count - 1) % 2000, 0u) << "round " << round << ": " << count << " values";
    }
}
