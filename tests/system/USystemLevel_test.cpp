/*
 * Checks how ClassifyOS turns a version record, a 64-bit flag and edition metrics into a TOS, and
 * how InitSystemLevel sets the administrator globals from a token. Every named version profile
 * must classify as its expected Windows, and a second loop fails for any profile that has no
 * expectation. Records built by the nt and win9x helpers probe the version boundaries and the
 * order of the description suffixes.
 */
#include "system/USystemLevel.h"

#include <gtest/gtest.h>
#include <set>

using platform::EditionMetrics;
using platform::VersionRecord;

namespace {

// Builds an NT-family record with a fixed build number. The product type separates editions, so
// nt(5, 2, 3) classifies as Windows 2003 while nt(5, 2, 1) gives XP.
VersionRecord nt(uint32_t major, uint32_t minor, uint8_t productType = 1, std::string sp = {},
                 uint16_t spMajor = 0) {
    VersionRecord r;
    r.platformId = platform::VER_PLATFORM_WIN32_NT;
    r.major = major;
    r.minor = minor;
    r.build = 7601;
    r.productType = productType;
    r.csdVersion = std::move(sp);
    r.servicePackMajor = spMajor;
    return r;
}

// For win9x(10, 2222) the build becomes 0x040A08AE. The classifier uses the low 16 bits, 2222, as
// the description test confirms.
VersionRecord win9x(uint32_t minor, uint32_t build) {
    VersionRecord r;
    r.platformId = platform::VER_PLATFORM_WIN32_WINDOWS;
    r.major = 4;
    r.minor = minor;
    // The 9x family repeats major and minor in the high word of the build number.
    r.build = (4u << 24) | (minor << 16) | build;
    return r;
}

} // namespace

TEST(USystemLevel, EveryVersionProfileClassifiesAsItsWindows) {
    const std::pair<std::string_view, TOsEnum> expected[] = {
        {"win95", osWin95},         {"win98", osWin98},     {"win98se", osWin98se},
        {"winme", osWinME},         {"nt4", osWinNt4},      {"win2000", osWin2k},
        {"winxp", osWinXP},         {"win2003", osWin2003}, {"vista", osWinVista},
        {"win2008", osWin2008},     {"win7", osWin7},       {"win2008r2", osWin2008r2},
        {"win8", osWin8},           {"win2012", osWin2012}, {"win81", osWin81},
        {"win2012r2", osWin2012r2}, {"win10", osWin10},     {"win11", osWin10},
    };
    std::set<std::string_view> seen;
    // The family-specific field must hold the same level as Enum and the other family's field must
    // be osNone. The description must begin with the level's entry in OSNames, and win11 is
    // expected to classify as osWin10.
    for (auto [name, level] : expected) {
        const platform::VersionProfile* profile = platform::FindVersionProfile(name);
        ASSERT_NE(profile, nullptr) << name;
        TOS os = ClassifyOS(profile->record, profile->x64, profile->metrics);
        EXPECT_EQ(os.Enum, level) << name;
        EXPECT_EQ(os.win9x ? os.win9xEnum : os.winNtEnum, level) << name;
        EXPECT_EQ(os.win9x ? os.winNtEnum : os.win9xEnum, osNone) << name;
        EXPECT_TRUE(os.description.starts_with(OSNames[level])) << name << ": " << os.description;
        seen.insert(name);
    }
    // Fails for any profile in VersionProfiles that has no row above.
    for (const auto& profile : platform::VersionProfiles())
        EXPECT_TRUE(seen.count(profile.name)) << "profile without expectation: " << profile.name;
}

TEST(USystemLevel, ClassificationBoundaries) {
    struct Case {
        VersionRecord record;
        TOsEnum level;
    } cases[] = {
        {win9x(0, 950), osWin95},     {win9x(0, 1111), osWin95osr2}, {win9x(10, 1998), osWin98},
        {win9x(10, 2222), osWin98se}, {win9x(10, 2701), osWinME},    {win9x(90, 3000), osWinME},
        {win9x(91, 1), osWin9xNew},   {nt(3, 51), osWinNtOld},       {nt(5, 2, 1), osWinXP},
        {nt(5, 2, 3), osWin2003},     {nt(6, 4), osWinNtNew},        {nt(10, 0, 3), osWin10},
        {nt(11, 0), osWinNtNew},
    };
    // The 9x rows separate builds 950, 1111, 1998, 2222 and 2701 into their releases. Minor 90
    // gives ME and minor 91 the newer-9x level. NT 3.51 falls below the known NT set, and 6.4 and
    // 11.0 fall above it.
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyOS(c.record, false, {}).Enum, c.level)
            << c.record.major << "." << c.record.minor << " build " << c.record.build;

    // A platform id of 0 matches neither family: the result is osNone, described as "None", and
    // the x64 flag passed in is dropped.
    VersionRecord none;
    none.platformId = 0;
    TOS os = ClassifyOS(none, true, {});
    EXPECT_EQ(os.Enum, osNone);
    EXPECT_EQ(os.description, "None");
    EXPECT_FALSE(os.x64);
}

TEST(USystemLevel, DescriptionSuffixesInTheirOrder) {
    EditionMetrics all;
    all.serverR2 = all.tabletPc = all.starter = all.mediaCenter = 1;
    // Suffixes follow the name in the order R2, Tablet PC, Starter, Media Center, then the
    // service-pack text. "x64" goes before the service pack, and spNo takes the service-pack major
    // number.
    EXPECT_EQ(ClassifyOS(nt(5, 1, 1, "Service Pack 3", 3), false, all).description,
              "Windows XP R2 Tablet PC Starter Media Center Service Pack 3");
    // From Vista on the media-center metric adds nothing.
    TOS win7 = ClassifyOS(nt(6, 1, 1, "Service Pack 1", 1), true, {});
    EXPECT_EQ(win7.description, "Windows 7 x64 Service Pack 1");
    EXPECT_EQ(win7.spNo, 1u);
    EditionMetrics mediaCenter;
    mediaCenter.mediaCenter = 1;
    EXPECT_EQ(ClassifyOS(nt(6, 2), false, mediaCenter).description, "Windows 8");
    // The 9x family gets no suffix, and its build keeps only the low 16 bits.
    TOS se = ClassifyOS(win9x(10, 2222), true, all);
    EXPECT_EQ(se.description, "Windows 98 SE");
    EXPECT_EQ(se.build, 2222u);
    EXPECT_FALSE(se.x64);
}

TEST(USystemLevel, AdministratorFlagsFollowTheToken) {
    struct Case {
        const char* profile;
        bool elevated, adminGroup;
        bool isAdmin, isGroupMember;
    } cases[] = {
        // A UAC user in Administrators runs with a deny-only group until elevated.
        {"win7", false, true, false, false},
        {"win7", true, true, true, true},
        {"win10", false, false, false, false},
        // Before Vista a member of Administrators holds the full token.
        {"winxp", false, true, true, true},
        {"winxp", false, false, false, false},
        // NT 4's shell has no IsUserAnAdmin: IsAdmin is true; the group test still answers.
        {"nt4", false, false, true, false},
        {"nt4", false, true, true, true},
        // The 9x family has no tokens: both flags are true.
        {"win98", false, false, true, true},
    };
    for (const auto& c : cases) {
        // The family and UAC flags come from the profile's record, with UAC from NT 6 on, so only
        // the elevated and group flags vary per row.
        const platform::VersionProfile& p = *platform::FindVersionProfile(c.profile);
        platform::Token token;
        token.elevated = c.elevated;
        token.adminGroup = c.adminGroup;
        token.ntFamily = p.record.isNt();
        token.userAccountControl = p.record.isNt() && p.record.major >= 6;
        // InitSystemLevel sets the globals IsAdmin and IsAdminGroupMember and the current OS, and
        // GetOS must report the same description as CurrentOS.
        InitSystemLevel(p.record, p.x64, p.metrics, token);
        EXPECT_EQ(IsAdmin, c.isAdmin) << c.profile << " elevated=" << c.elevated;
        EXPECT_EQ(IsAdminGroupMember, c.isGroupMember) << c.profile << " elevated=" << c.elevated;
        EXPECT_EQ(GetOS().description, CurrentOS.description);
    }
}
