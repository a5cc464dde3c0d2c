// What the token may do: without elevation only the user's own hive can be changed.
#include "platform/errors/WinError.h"
#include "platform/registry/RegValueData.h"
#include "platform/registry/Registry.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

using namespace platform;
using registry_test::kUserSid;
using registry_test::TempRegistry;

namespace {

// One existing key, and whether a non-elevated token may change it.
struct Place {
    uint32_t root;
    std::string path; // an existing key
    bool userMayWrite;
};

// The last two HKEY_USERS entries lie outside the current user's hive, so only elevation lets them
// change.
std::vector<Place> places() {
    return {
        {HKEY_CURRENT_USER, "Software", true},
        {HKEY_USERS, std::string(kUserSid) + "\\Software", true},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", false},
        {HKEY_CLASSES_ROOT, ".txt", false},
        {HKEY_CURRENT_CONFIG, "Display", false},
        {HKEY_USERS, "S-1-5-21-1-2-3-1002\\Software", false}, // another user's hive
        {HKEY_USERS, ".DEFAULT\\Software", false},
    };
}

} // namespace

// An elevated connection first creates every place with a value "v". Then both non-elevated and
// elevated connections check reading, opening for write, MAXIMUM_ALLOWED, creating and deleting at
// each place.
TEST(RegistryRights, EachTokenChangesWhatWindowsLetsIt) {
    TempRegistry temp;
    {
        auto admin = temp.open(true);
        for (const Place& place : places()) {
            RegKey key;
            ASSERT_EQ(admin->createKey(place.root, place.path, KEY_ALL_ACCESS, key), ERROR_SUCCESS);
            ASSERT_EQ(key.setValue("v", REG_DWORD, MakeDwordData(1)), ERROR_SUCCESS);
        }
    }
    for (bool elevated : {false, true}) {
        auto registry = temp.open(elevated);
        for (const Place& place : places()) {
            SCOPED_TRACE(place.path + (elevated ? " elevated" : " not elevated"));
            // Elevation allows every change, and without it only the places marked userMayWrite
            // can change.
            const uint32_t writeResult =
                elevated || place.userMayWrite ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
            RegKey key;
            // Reading is always allowed; asking for a right to change is refused at open time.
            ASSERT_EQ(registry->openKey(place.root, place.path, KEY_READ, key), ERROR_SUCCESS);
            uint32_t type = 0;
            std::string data;
            EXPECT_EQ(key.queryValue("v", type, data), ERROR_SUCCESS);
            // A handle opened with KEY_READ refuses setValue even where the token could write.
            EXPECT_EQ(key.setValue("v", REG_DWORD, MakeDwordData(2)), ERROR_ACCESS_DENIED);
            // Each of these asks for a right to change the key. They either all open or are all
            // refused with ERROR_ACCESS_DENIED at open time.
            for (uint32_t access :
                 {uint32_t(KEY_SET_VALUE), uint32_t(KEY_ALL_ACCESS), uint32_t(KEY_WRITE),
                  uint32_t(GENERIC_WRITE), uint32_t(DELETE)}) {
                RegKey writable;
                EXPECT_EQ(registry->openKey(place.root, place.path, access, writable), writeResult)
                    << std::hex << access;
            }
            // MAXIMUM_ALLOWED opens with what the token may have.
            RegKey maximum;
            ASSERT_EQ(registry->openKey(place.root, place.path, MAXIMUM_ALLOWED, maximum),
                      ERROR_SUCCESS);
            EXPECT_EQ(maximum.setValue("v", REG_DWORD, MakeDwordData(3)), writeResult);
            // Creating and deleting keys; an existing key opens for reading through create.
            bool existed = false;
            EXPECT_EQ(registry->createKey(place.root, place.path, KEY_READ, key, &existed),
                      ERROR_SUCCESS);
            EXPECT_TRUE(existed);
            EXPECT_EQ(registry->createKey(place.root, place.path + "\\New", KEY_READ, key),
                      writeResult);
            // Where the create above was refused, "New" never came to exist, so the delete answers
            // ERROR_FILE_NOT_FOUND rather than ERROR_ACCESS_DENIED.
            EXPECT_EQ(registry->deleteKey(place.root, place.path + "\\New"),
                      writeResult == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
            // A predefined root carries KEY_ALL_ACCESS only when elevated or for
            // HKEY_CURRENT_USER, and otherwise KEY_READ.
            RegKey predefined = registry->root(place.root);
            EXPECT_EQ(
                predefined.access(),
                uint32_t(elevated || place.root == HKEY_CURRENT_USER ? KEY_ALL_ACCESS : KEY_READ));
        }
    }
}

// A non-elevated connection cannot delete a key or tree below HKEY_LOCAL_MACHINE. withFullRights()
// gives a connection whose identity is elevated, and through it the same deleteTree succeeds.
TEST(RegistryRights, DeletingNeedsTheRightToChangeTheKey) {
    TempRegistry temp;
    auto admin = temp.open(true);
    RegKey key;
    ASSERT_EQ(admin->createKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Leaf", KEY_READ, key),
              ERROR_SUCCESS);
    auto user = temp.open(false);
    EXPECT_EQ(user->deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Leaf"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(user->deleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(user->withFullRights()->deleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor"),
              ERROR_SUCCESS);
    EXPECT_TRUE(user->withFullRights()->identity().elevated);
}
