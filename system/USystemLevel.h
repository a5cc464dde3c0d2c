#pragma once
// Which Windows is this, and may the user do administrative work? The answers are computed once
// from the current machine when a front end starts (InitSystemLevel) and read everywhere else.
#include "platform/machine/Machine.h"
#include "platform/machine/Token.h"
#include "platform/machine/VersionProfile.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum TOsEnum : int {
    osNone,
    osWin95,
    osWin95osr2,
    osWin98,
    osWin98se,
    osWinME,
    osWin9xNew,
    osWinNtOld,
    osWinNt4,
    osWin2k,
    osWinXP,
    osWin2003,
    osWinVista,
    osWin2008,
    osWin7,
    osWin2008r2,
    osWin8,
    osWin2012,
    osWin81,
    osWin2012r2,
    osWin10,
    osWinNtNew,
};
inline constexpr int OsEnumCount = osWinNtNew + 1;
extern const std::array<std::string_view, OsEnumCount> OSNames;

struct TOS {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    std::string spStr;
    bool win9x = false;
    TOsEnum win9xEnum = osNone;
    bool winNt = false;
    TOsEnum winNtEnum = osNone;
    TOsEnum Enum = osNone;
    bool x64 = false;
    uint32_t spNo = 0;
    std::string description;
};

// Classifies a version record as the version functions report it.
TOS ClassifyOS(const platform::VersionRecord& record, bool nativeX64,
               const platform::EditionMetrics& metrics);

// The facts of the running system: set by InitSystemLevel, read-only afterwards.
extern TOS CurrentOS;
extern bool IsAdmin;
extern bool IsAdminGroupMember;

// GetOS: the kept record of the current machine (computed on first use, and again while its
// description is empty).
TOS GetOS();
// The shell's IsUserAnAdmin answer for the current machine's token; true where the shell has
// no such function (Windows NT 4 and earlier).
bool CheckUserIsAdmin();
// Enabled (not deny-only) membership of BUILTIN\<rid> in the current token; 544 = Administrators.
bool CheckGroupMembership(uint32_t rid);

// Computes CurrentOS, IsAdmin and IsAdminGroupMember from a machine's facts. The front ends call
// it once the current machine is open; GetOS does it on first use otherwise.
void InitSystemLevel(const platform::Machine& machine);
void InitSystemLevel(const platform::VersionRecord& record, bool nativeX64,
                     const platform::EditionMetrics& metrics, const platform::Token& token);
