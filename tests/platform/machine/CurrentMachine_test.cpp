// The process's current machine and the choice of the machine folder.
#include "common/CodePage.h"
#include "platform/machine/Machine.h"
#include "platform/machine/MachineError.h"
#include "platform/machine/MessagePump.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using namespace platform;
using test_support::TempFolder;

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    // Saves the old value before changing it, with nullopt when the variable was unset. A name set
    // twice is therefore saved twice. A null value unsets the variable instead of setting it.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores in reverse so the earliest saved value is written last. Example: HOME unset, set to
    // x, then set to null saves (HOME, unset) and then (HOME, x). Reversed, x is written first and
    // then HOME is unset again.
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace

// Traces the folder precedence step by step: an explicit folder beats the machine variable, that
// variable beats XDG_DATA_HOME, and XDG_DATA_HOME beats HOME/.local/share. ScopedEnv puts every
// variable back afterwards.
TEST(CurrentMachine, FolderComesFromOptionThenVariableThenXdg) {
    TempFolder dir;
    const std::string a = (dir.path() / "a").string();
    const std::string b = (dir.path() / "b").string();
    ScopedEnv env;
    env.set("TRALVINE_MACHINE", a.c_str());
    env.set("XDG_DATA_HOME", (dir.path() / "xdg").c_str());
    EXPECT_EQ(SelectMachineFolder(std::nullopt), a);
    EXPECT_EQ(SelectMachineFolder(b), b);

    env.set("TRALVINE_MACHINE", nullptr);
    // With the machine variable unset, the folder falls back to the application folder named after
    // the product under XDG_DATA_HOME.
    EXPECT_EQ(SelectMachineFolder(std::nullopt),
              dir.path() / "xdg" / "tralvine-plugin-editor" / "machine");
    env.set("XDG_DATA_HOME", nullptr);
    env.set("HOME", (dir.path() / "home").c_str());
    EXPECT_EQ(DefaultMachineFolder(),
              dir.path() / "home" / ".local" / "share" / "tralvine-plugin-editor" / "machine");
    env.set("HOME", nullptr);
    // With neither XDG_DATA_HOME nor HOME there is no folder to derive, and DefaultMachineFolder
    // throws EMachineError.
    EXPECT_THROW(DefaultMachineFolder(), EMachineError);
}

// setCurrent applies the machine's ansiCodePage to the process-wide code page. The test therefore
// saves the page first and sets it back at the end, so later tests see the page they started with.
TEST(CurrentMachine, SetCurrentTakesTheMachinesCodePage) {
    TempFolder dir;
    ASSERT_EQ(Machine::currentOrNull(), nullptr);
    EXPECT_THROW(Machine::current(), EMachineError);

    Machine::open(dir.path()); // create, then write another code page into machine.ini
    MachineConfig c = MachineConfig::Read(dir.path() / "machine.ini");
    // The second open below must read this edited value from machine.ini instead of creating fresh
    // defaults.
    c.ansiCodePage = 1251;
    c.write(dir.path() / "machine.ini");

    const int before = AnsiCodePage();
    Machine::setCurrent(Machine::open(dir.path()));
    EXPECT_EQ(Machine::current().folder(), dir.path());
    EXPECT_EQ(AnsiCodePage(), 1251);
    Machine::setCurrent(nullptr);
    EXPECT_EQ(Machine::currentOrNull(), nullptr);
    SetAnsiCodePage(before);
}

// The hook is process-wide. Installing an empty function turns processMessages back into a no-op,
// so only the two calls made while the counter hook was installed count.
TEST(MessagePump, CallsTheInstalledHookOnly) {
    processMessages(); // nothing installed: nothing happens
    int calls = 0;
    setProcessMessagesHook([&] { ++calls; });
    processMessages();
    processMessages();
    setProcessMessagesHook({});
    processMessages();
    EXPECT_EQ(calls, 2);
}
