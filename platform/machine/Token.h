#pragma once
// The process token of a machine's user, from machine.ini: elevated or not, and whether the
// account belongs to Administrators. Under User Account Control (Vista and later) a member of
// Administrators runs with a filtered token in which the group is deny-only until elevated;
// earlier NT versions give members the full token; the 9x family has no token at all.
#include <string>

namespace platform {

struct Token {
    std::string userName;
    std::string userSid;
    bool elevated = false;
    bool adminGroup = true;
    bool ntFamily = true;
    bool userAccountControl = true; // Vista and later

    // The user holds administrator rights right now: HKLM, Program Files and the Windows
    // folder are writable, the service manager opens with full access.
    bool hasAdministratorRights() const {
        if (!ntFamily || elevated)
            return true;
        return adminGroup && !userAccountControl;
    }
    // IsUserAnAdmin: the shell's judgement, the same facts.
    bool isUserAnAdmin() const { return hasAdministratorRights(); }
    // CheckTokenMembership(BUILTIN\Administrators): an enabled, not deny-only membership. The
    // 9x family answers true (no tokens).
    bool isAdminGroupMember() const { return hasAdministratorRights(); }
};

} // namespace platform
