/*
 * Checks TPathVariables on simulated machines: the global variable list built from each OS
 * profile's known folders and registry entries, the single-variable calls that read and change
 * that list, the resolving of a plugin's own variable list, and the substitution of both lists
 * into action and protect lines. A TPathVariables is made from a machine and the program's own
 * folder, and the tests prepare registry values and folders before calling the constructor. In a
 * plugin list, %n% names the resolved value of line n, counting from 1. Small helpers turn
 * TStringList contents into vectors so whole lists compare in one check.
 */
#include "common/Utf16.h"
#include "engine/PathVariables.h"
#include "engine/ProtectedItems.h"
#include "platform/registry/RegValueData.h"
#include "tests/engine/support/EngineTestMachine.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using engine_testing::EngineTestMachine;
using namespace platform;

namespace {

// Ends in a backslash; %OWN% and %USERDEF% come out without it.
constexpr const char* kOwnPath = "C:\\Program Files\\Tralvine\\";

// Options with only the OS profile set; the rest keep their defaults.
platform::MachineOptions Profile(const std::string& name) {
    platform::MachineOptions options;
    options.osProfile = name;
    return options;
}

// Texts of the list's items in order, so a whole list can be compared with one EXPECT_EQ.
std::vector<std::string> Lines(const TStringList& list) {
    std::vector<std::string> lines;
    for (const TStringList::Item& item : list)
        lines.push_back(item.text);
    return lines;
}

TStringList ListOf(std::initializer_list<std::string> lines) {
    TStringList list;
    for (const std::string& line : lines)
        list.Add(line);
    return list;
}

// Looks up by the name part of name=value entries, not by the whole text.
bool Has(const TStringList& list, const std::string& name) {
    return list.IndexOfName(name) >= 0;
}

} // namespace

// The default test machine with a user named User and no Opera, Windows Mail or Outlook Express
// data, so those look-ups are empty or keep the braced texts listed.
TEST(BuildGlobalVars, Windows10Values) {
    EngineTestMachine host;
    const TPathVariables vars(host.machine(), kOwnPath);
    const TStringList& list = vars.GlobalVars();
    const std::pair<const char*, const char*> expected[] = {
        {"%SYSTEMROOT%", "C:"},
        {"%USERNAME%", "User"},
        {"%CHROME%", "C:\\Users\\User\\AppData\\Local\\Google\\Chrome"},
        {"%FIREFOX%", "C:\\Users\\User\\AppData\\Roaming\\Mozilla\\Firefox"},
        {"%WINMAIL%", ""},
        {"%OUTLOOKEXPRESS%", ""},
        {"%USERDEF%", "C:\\Program Files\\Tralvine"},
        {"%OPERAEXE%", ""},
        {"%OWN%", "C:\\Program Files\\Tralvine"},
        {"%TEMP%", "C:\\Users\\User\\AppData\\Local\\Temp"},
        {"%WINTEMP%", "C:\\Windows\\Temp"},
        {"%DOWNLOADS%", "C:\\Users\\User\\Downloads"},
        {"%LOCALAPPDATALOW%", "C:\\Users\\User\\AppData\\LocalLow"},
        {"%PROGRAMFILESX64%", "C:\\Program Files (x86)"}, // the x86 folder, as plug-ins expect
        {"%PROGRAMFILESX86%", "C:\\Program Files (x86)"},
        {"%PROGRAMFILESCX64%", "C:\\Program Files\\Common Files"},
        {"%PUBLIC%", "C:\\Users\\Public"},
        {"%ROAMINGAPPDATA%", "C:\\Users\\User\\AppData\\Roaming"},
        {"%APPDATA%", "C:\\Users\\User\\AppData\\Roaming"},
        {"%LOCALAPPDATA%", "C:\\Users\\User\\AppData\\Local"},
        {"%CommonDocuments%", "C:\\Users\\Public\\Documents"},
        {"%CSIDL_PROFILES%", "C:\\Users"},
        {"%MYDOCUMENTS%", "C:\\Users\\User\\Documents"},
        {"%WINDIR%", "C:\\Windows"},
        {"%SYSTEM%", "C:\\Windows\\System32"},
        {"%SYSTEMX86%", "C:\\Windows\\SysWOW64"},
        {"%OPERA6%", "{76236F11-EFD7-40F9-8BED-73BAA87F05D8}"},
        {"%OPERADOMAIN6%", "{0453BC6F-3615-444B-B0A4-7A6D87CCC6DE}"},
        {"%OPERACACHE%", "{1E7E242B-0829-42E6-B89A-D24B095FF31C}"},
        {"%OPERADB%", "{28D34FDF-9E4A-49A5-BC12-B0083FDAC217}"},
    };
    // Names listed with an empty value are still present, so presence and value are checked
    // separately.
    for (const auto& [name, value] : expected) {
        EXPECT_TRUE(Has(list, name)) << name;
        EXPECT_EQ(list.Values(name), value) << name;
    }
    // Sorted with the list's own comparison, every name once.
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LT(list.CompareStrings(list[i - 1], list[i]), 0) << list[i];
    EXPECT_LE(list.Count(), 76);
    EXPECT_FALSE(Has(list, "%RECYCLEBINS%")); // virtual: the known-folder call fails
}

// On the XP profile the folders follow the Documents and Settings layout; names only later
// profiles provide are missing entirely rather than empty, while %MYDOCUMENTS% stays listed with
// no value and the documents folder appears as %PERSONAL%.
TEST(BuildGlobalVars, WindowsXpHasNoVistaFoldersAndNoChrome) {
    EngineTestMachine host(Profile("winxp"));
    const TPathVariables vars(host.machine(), kOwnPath);
    const TStringList& list = vars.GlobalVars();
    const std::pair<const char*, const char*> expected[] = {
        {"%SYSTEMROOT%", "C:"},
        {"%APPDATA%", "C:\\Documents and Settings\\User\\Application Data"},
        {"%LOCALAPPDATA%", "C:\\Documents and Settings\\User\\Local Settings\\Application Data"},
        {"%FIREFOX%", "C:\\Documents and Settings\\User\\Application Data\\Mozilla\\Firefox"},
        {"%TEMP%", "C:\\Documents and Settings\\User\\Local Settings\\Temp"},
        {"%WINDIR%", "C:\\WINDOWS"},
        {"%WINTEMP%", "C:\\WINDOWS\\Temp"},
        {"%PERSONAL%", "C:\\Documents and Settings\\User\\My Documents"},
        {"%MYDOCUMENTS%", ""}, // a virtual folder on XP
        {"%CSIDL_PROFILES%", "C:\\Documents and Settings"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_TRUE(Has(list, name)) << name;
        EXPECT_EQ(list.Values(name), value) << name;
    }
    for (const char* name :
         {"%CHROME%", "%DOWNLOADS%", "%INTERNETFOLDER%", "%LOCALAPPDATALOW%", "%PROGRAMFILESX64%",
          "%PROGRAMFILESCX64%", "%PUBLIC%", "%PUBLICDESKTOP%", "%PUBLICDOCUMENTS%", "%RECYCLEBINS%",
          "%ROAMINGAPPDATA%", "%SAVEDSEARCHES%"})
        EXPECT_FALSE(Has(list, name)) << name;
}

TEST(BuildGlobalVars, NoX64VariablesOnA32BitSystem) {
    // A Windows 10 machine whose settings say 32-bit.
    std::string temp = (std::filesystem::temp_directory_path() / "tralvine-vars-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so temp names the new folder afterwards.
    ASSERT_NE(mkdtemp(temp.data()), nullptr);
    const std::filesystem::path folder = std::filesystem::path(temp) / "machine";
    // Opening the machine and releasing it at once leaves the machine.ini that the next lines read
    // and edit.
    Machine::open(folder).reset();
    std::stringstream ini;
    ini << std::ifstream(folder / "machine.ini").rdbuf();
    std::string text = ini.str();
    // The default settings must hold X64=1; the test fails here if they do not.
    const std::size_t at = text.find("X64=1");
    ASSERT_NE(at, std::string::npos);
    // Five characters, exactly the length of X64=1.
    text.replace(at, 5, "X64=0");
    // Binary, so the rest of the file is written back byte for byte.
    std::ofstream(folder / "machine.ini", std::ios::binary) << text;
    {
        auto machine = Machine::open(folder);
        const TPathVariables vars(*machine, kOwnPath);
        EXPECT_FALSE(Has(vars.GlobalVars(), "%PROGRAMFILESX64%"));
        EXPECT_FALSE(Has(vars.GlobalVars(), "%PROGRAMFILESCX64%"));
        // %PUBLIC% stays, so only the x64 names depend on the flag.
        EXPECT_TRUE(Has(vars.GlobalVars(), "%PUBLIC%"));
    }
    std::filesystem::remove_all(temp);
}

TEST(BuildGlobalVars, OperaWindowsMailAndOutlookExpressLookUps) {
    platform::MachineOptions elevated; // to install a program below Program Files
    elevated.elevated = true;
    EngineTestMachine host(elevated);
    Machine& m = host.machine();
    const std::string roaming = "C:\\Users\\User\\AppData\\Roaming";
    const std::string local = "C:\\Users\\User\\AppData\\Local";
    // The first value names a folder that is gone, so the second is consulted.
    host.setString(HKEY_CURRENT_USER, "Software\\Opera Software", "Last Stable Install Path",
                   "C:\\Old Opera\\launcher.exe");
    host.setString(HKEY_CURRENT_USER, "Software\\Opera Software", "Last Directory",
                   "C:\\Program Files\\Opera");
    // Names a folder that is never created; its value would only show up if Last Directory were
    // passed over.
    host.setString(HKEY_CURRENT_USER, "Software\\Opera Software", "Last Directory2",
                   "C:\\Not Consulted");
    // The identity's key name reappears in the expected Outlook Express folder below local
    // AppData.
    host.setString(HKEY_CURRENT_USER, "Identities\\{11111111-2222-3333-4444-555555555555}",
                   "Username", "Main Identity");
    // Every folder the look-ups should find is created here; without them the values stay as in
    // the Windows 10 test.
    for (const std::string& folder :
         {std::string("C:\\Program Files\\Opera"), roaming + "\\Opera\\Opera",
          local + "\\Opera Software\\Opera Stable\\Cache", local + "\\Microsoft\\Windows Mail",
          local + "\\Identities\\{11111111-2222-3333-4444-555555555555}\\Microsoft\\Outlook "
                  "Express"})
        ASSERT_TRUE(m.files().forceDirectories(folder)) << folder;

    const TPathVariables vars(m, kOwnPath);
    const TStringList& list = vars.GlobalVars();
    EXPECT_EQ(list.Values("%OPERAEXE%"), "C:\\Program Files\\Opera");
    EXPECT_EQ(list.Values("%OPERA6%"), roaming + "\\Opera\\Opera");
    // %OPERADOMAIN6% and %OPERADB% keep their braced texts even with Opera present.
    EXPECT_EQ(list.Values("%OPERADOMAIN6%"), "{0453BC6F-3615-444B-B0A4-7A6D87CCC6DE}");
    EXPECT_EQ(list.Values("%OPERACACHE%"), local + "\\Opera Software\\Opera Stable\\Cache");
    EXPECT_EQ(list.Values("%OPERADB%"), "{28D34FDF-9E4A-49A5-BC12-B0083FDAC217}");
    EXPECT_EQ(list.Values("%WINMAIL%"), local + "\\Microsoft\\Windows Mail");
    EXPECT_EQ(list.Values("%OUTLOOKEXPRESS%"),
              local + "\\Identities\\{11111111-2222-3333-4444-555555555555}\\Microsoft\\Outlook "
                      "Express");
}

TEST(GlobalVarOperations, OwnPathUserDefinedPathAddAndResolve) {
    EngineTestMachine host;
    TPathVariables vars(host.machine(), kOwnPath);

    // Names match without regard to case; an unknown name, an empty value and an empty argument
    // all answer the same marker text.
    EXPECT_EQ(vars.ResolveGlobalVar("%LocalAppData%"), "C:\\Users\\User\\AppData\\Local");
    EXPECT_EQ(vars.ResolveGlobalVar("%NOSUCHNAME%"), "(((888");
    EXPECT_EQ(vars.ResolveGlobalVar("%WINMAIL%"), "(((888"); // empty value
    EXPECT_EQ(vars.ResolveGlobalVar(""), "(((888");

    EXPECT_TRUE(vars.SetUserDefinedPath("D:\\Mine"));
    EXPECT_EQ(vars.ResolveGlobalVar("%USERDEF%"), "D:\\Mine");
    EXPECT_TRUE(vars.SetUserDefinedPath(""));
    // An empty folder removes the entry instead of storing an empty value.
    EXPECT_EQ(vars.GlobalVars().IndexOfName("%USERDEF%"), -1); // gone until the next build

    // SetOwnPath drops the trailing backslash, and with no user folder set %USERDEF% comes back
    // holding the own folder.
    vars.SetOwnPath("C:\\Tools\\");
    EXPECT_EQ(vars.ResolveGlobalVar("%OWN%"), "C:\\Tools");
    EXPECT_EQ(vars.ResolveGlobalVar("%USERDEF%"), "C:\\Tools");
    // The user's folder loses its trailing backslash too.
    vars.SetUserDefinedPath("D:\\Mine\\");
    vars.SetOwnPath("C:\\Other\\");
    EXPECT_EQ(vars.ResolveGlobalVar("%USERDEF%"), "D:\\Mine"); // the user's folder wins

    // A line equal to one already listed, compared without case, is not added again, but a known
    // name with a new value gets a second entry; resolving then answers the first one.
    const int before = vars.GlobalVars().Count();
    vars.AddGlobalVar("%EXTRA%=C:\\Extra");
    vars.AddGlobalVar("%extra%=c:\\extra"); // equal ignoring case: not added again
    vars.AddGlobalVar("%EXTRA%=C:\\Second");
    EXPECT_EQ(vars.GlobalVars().Count(), before + 2);
    EXPECT_EQ(vars.ResolveGlobalVar("%Extra%"), "C:\\Extra");
}

std::string Utf16LeFile(const std::string& text) {
    // A UTF-16 little-endian file as Windows writes it: the FF FE byte-order mark, then the text's
    // bytes.
    return "\xFF\xFE" + Utf8ToUtf16LeBytes(text);
}

TEST(ResolvePluginVars, EachSourceKind) {
    EngineTestMachine host;
    // An empty value name sets the key's default value, which the word standard reads in the first
    // case.
    host.setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\App", "", "C:\\App");
    host.setString(HKEY_CURRENT_USER, "Software\\Vendor", "Data", "C:\\Data");
    host.setDword(HKEY_CURRENT_USER, "Software\\Vendor", "Count", 3);
    host.writeTextFile("C:\\cfg\\app.ini", "[Paths]\nCache = \"C:\\Cache\"\n");
    // Read as the private-profile functions read: indented lines, blanks after the quotes,
    // UTF-16 with its byte-order mark.
    host.writeTextFile("C:\\cfg\\loose.ini", "  [Paths]  \n\tLogs = \"C:\\Logs\"  \n");
    host.writeFile("C:\\cfg\\wide.ini", Utf16LeFile("[Paths]\r\nData=C:\\Wide\r\n"));
    host.machine().files().forceDirectories("C:\\cfg\\folder.d");
    TPathVariables vars(host.machine(), kOwnPath);
    // The first callback answers ASKPATH lines and writes caption and root into the result so both
    // can be checked; the second answers askfile lines and always cancels.
    vars.SetPrompt({[](const std::string& caption, const std::string& root, std::string& folder) {
                        folder = "picked:" + caption + "@" + root;
                        return true;
                    },
                    [](const std::string&, const std::string&, std::string&) { return false; }});

    struct Case {
        std::vector<std::string> lines;
        bool resolved;
        std::vector<std::string> values; // the list afterwards
    };
    // Registry lines accept full hive names in any case and blanks around fields; ini lines match
    // section and key without case and lose the quotes. A missing value, file or key, a folder in
    // place of the ini file, or a cancelled prompt leaves the line as read and makes the result
    // false. A two-field line stays as it is yet counts as resolved, and %1% takes the first
    // line's resolved value, as the HKCU case shows in its second line.
    const Case cases[] = {
        {{"HKLM|SOFTWARE\\Vendor\\App|standard"}, true, {"C:\\App"}},
        {{"hkey_current_user | \\Software\\Vendor | Data"}, true, {"C:\\Data"}},
        {{"HKCU|Software\\Vendor|Default"}, false, {"HKCU|Software\\Vendor|Default"}},
        {{"HKLM|SOFTWARE\\Missing|standard"}, false, {"HKLM|SOFTWARE\\Missing|standard"}},
        {{"C:\\cfg\\app.ini|Paths|Cache"}, true, {"C:\\Cache"}},
        {{"C:\\cfg\\loose.ini|paths|LOGS"}, true, {"C:\\Logs"}},
        {{"C:\\cfg\\wide.ini|Paths|Data"}, true, {"C:\\Wide"}},
        {{"C:\\cfg\\app.ini|Paths|Missing"}, false, {"C:\\cfg\\app.ini|Paths|Missing"}},
        {{"C:\\cfg\\none.ini|Paths|Cache"}, false, {"C:\\cfg\\none.ini|Paths|Cache"}},
        {{"C:\\cfg\\folder.d|Paths|Cache"}, false, {"C:\\cfg\\folder.d|Paths|Cache"}},
        {{"ASKPATH|Choose|C:\\"}, true, {"picked:Choose@C:\\"}},
        {{"askfile|Open|C:\\"}, false, {"askfile|Open|C:\\"}}, // cancelled
        {{"two|pieces"}, true, {"two|pieces"}},
        {{"%appdata%\\One", "%1%\\Two", "%APPDATA%|x"},
         true,
         {"C:\\Users\\User\\AppData\\Roaming\\One", "C:\\Users\\User\\AppData\\Roaming\\One\\Two",
          "C:\\Users\\User\\AppData\\Roaming|x"}},
        {{"HKCU|Software\\Vendor|Data", "%1%\\Sub"}, true, {"C:\\Data", "C:\\Data\\Sub"}},
        {{"HKCU|Software\\None|Data", "never"}, false, {"HKCU|Software\\None|Data", "never"}},
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        TStringList list;
        for (const std::string& line : c.lines)
            list.Add(line);
        // The line count only tells failing cases apart.
        EXPECT_EQ(vars.ResolvePluginVars(list), c.resolved) << c.lines.size();
        EXPECT_EQ(Lines(list), c.values);
    }

    // Removes both callbacks.
    vars.SetPrompt({});
    TStringList noPrompt = ListOf({"ASKPATH|Choose|C:\\"});
    EXPECT_FALSE(vars.ResolvePluginVars(noPrompt)); // no dialog: a cancel
}

// An empty line, a three-field line whose first field is neither a hive nor a file with an
// extension, or a DWORD registry value raise EPathVariableError instead of returning false.
TEST(ResolvePluginVars, MalformedLinesRaise) {
    EngineTestMachine host;
    host.setDword(HKEY_CURRENT_USER, "Software\\Vendor", "Count", 3);
    TPathVariables vars(host.machine(), kOwnPath);
    const std::pair<const char*, const char*> cases[] = {
        {"", "Fehler in Variablenliste"},
        {"noextension|Section|Key", "Variable hat falschen Aufbau noextension"},
        {"C:\\dir.d\\file|Section|Key", "Variable hat falschen Aufbau C:\\dir.d\\file"},
        {"HKCU|Software\\Vendor|Count", "Invalid data type for 'Count'"},
    };
    for (const auto& [line, message] : cases) {
        TStringList list = ListOf({line});
        try {
            vars.ResolvePluginVars(list);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "no error for " << line;
        } catch (const EPathVariableError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// Variables that double one another reach the length limit after a few lines and count as not
// resolved, before they take the memory; a value just at the limit still resolves.
TEST(ResolvePluginVars, LengthLimit) {
    EngineTestMachine host;
    TPathVariables vars(host.machine(), kOwnPath);
    TStringList doubling = ListOf({"abcdefghij"});
    for (int n = 2; n <= 31; ++n)
        doubling.Add("%" + std::to_string(n - 1) + "%%" + std::to_string(n - 1) + "%");
    EXPECT_FALSE(vars.ResolvePluginVars(doubling));
    EXPECT_EQ(doubling[12], "%12%%12%"); // 10 * 2^12 characters: past the limit, left as read
    EXPECT_EQ(doubling[11].size(), 20480u);

    // A value of exactly MaxVariableLength characters copied whole by %1% still resolves; one more
    // character makes the second line too long.
    TStringList atLimit = ListOf({std::string(MaxVariableLength, 'a'), "%1%"});
    EXPECT_TRUE(vars.ResolvePluginVars(atLimit));
    TStringList pastLimit = ListOf({std::string(MaxVariableLength, 'a'), "%1%b"});
    EXPECT_FALSE(vars.ResolvePluginVars(pastLimit));

    // Values that hold the tokens of later variables multiply while the line is built.
    TStringList chained;
    for (int n = 1; n <= 31; ++n)
        chained.Add(n == 31 ? "%1%"
                            : "%" + std::to_string(n + 1) + "%%" + std::to_string(n + 1) + "%");
    EXPECT_FALSE(vars.ResolvePluginVars(chained));
}

TEST(SubstituteVars, LineThatWouldGrowPastTheLimitStaysAsItWas) {
    EngineTestMachine host;
    TPathVariables vars(host.machine(), kOwnPath);
    TStringList plugin;
    for (int n = 1; n <= 30; ++n)
        plugin.Add("%" + std::to_string(n + 1) + "%%" + std::to_string(n + 1) + "%");
    plugin.Add("x");
    TStringList lines = ListOf({"file|%1%", "file|%30%\\%APPDATA%"});
    // False because one line could not be substituted; the other line is still substituted.
    EXPECT_FALSE(vars.SubstituteVars(lines, plugin, false));
    EXPECT_EQ(Lines(lines),
              (std::vector<std::string>{"file|%1%", "file|xx\\C:\\Users\\User\\AppData\\Roaming"}));
}

TEST(SubstituteVars, PluginThenGlobalNamesIgnoringCase) {
    EngineTestMachine host;
    TPathVariables vars(host.machine(), kOwnPath);
    // A global with an empty value, to show what an empty substitution gives.
    vars.AddGlobalVar("%EMPTYVAR%=");
    const TStringList plugin = ListOf({"%WINDIR%\\One", "C:\\Two"});
    TStringList lines = ListOf({
        "file|%AppData%\\x|%APPDATA%\\y",
        "path|%2%\\%1%",
        "path|%UNKNOWN%\\%3%",
        "path|a%EMPTYVAR%b",
        "no variables here",
    });
    // %UNKNOWN% and %3%, past the two plugin lines, stay as written and do not make the result
    // false.
    EXPECT_TRUE(vars.SubstituteVars(lines, plugin, false));
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{
                                "file|C:\\Users\\User\\AppData\\Roaming\\x|C:\\Users\\User\\AppData"
                                "\\Roaming\\y",
                                "path|C:\\Two\\C:\\Windows\\One", // %WINDIR% of a value replaced
                                "path|%UNKNOWN%\\%3%",
                                "path|a(((888b", // no value: a folder that never exists
                                "no variables here",
                            }));

    // With the last argument true each backslash of a substituted value is doubled, while
    // backslashes in the line's own text stay single.
    TStringList doubled = ListOf({"reg|%WINDIR%\\x", "path|%1%"});
    vars.SubstituteVars(doubled, plugin, true);
    EXPECT_EQ(Lines(doubled),
              (std::vector<std::string>{"reg|C:\\\\Windows\\x", "path|C:\\\\Windows\\\\One"}));
}

TEST(SubstituteProtectLines, WildcardLinesProtectTheRealFolders) {
    EngineTestMachine host;
    TPathVariables vars(host.machine(), kOwnPath);
    TProtectedItems matcher;
    const TStringList plugin = ListOf({"%PROGRAMFILESX86%\\Vendor"});

    // Without the expression flag values go in unchanged, so these lines stay an ordinary folder
    // protection and a file-mask protection.
    TStringList wildcard = ListOf({"path|%WINDIR%", "file|%1%|*.cfg"});
    vars.SubstituteProtectLines(wildcard, plugin, false);
    EXPECT_EQ(Lines(wildcard),
              (std::vector<std::string>{"path|C:\\Windows",
                                        "file|C:\\Program Files (x86)\\Vendor|*.cfg"}));
    // The converted list is passed again to each IsProtected call.
    ASSERT_TRUE(matcher.ConvertProtectList(wildcard));
    // A path line protects everything beneath its folder.
    EXPECT_TRUE(matcher.IsProtected("C:\\Windows\\System32\\kernel32.dll", wildcard));
    EXPECT_TRUE(matcher.IsProtected("C:\\Program Files (x86)\\Vendor\\app.cfg", wildcard));
    // A file line with a mask covers matching files only in its own folder.
    EXPECT_FALSE(matcher.IsProtected("C:\\Program Files (x86)\\Other\\app.cfg", wildcard));

    // Expressions written by the author: the values go in as lower-cased literal text (the
    // engine searches lower-cased texts); the author's own text keeps its case, escapes too.
    TStringList expressions =
        ListOf({"^%WINDIR%\\\\fonts", "^%1%\\\\\\D*\\.cfg$", "^%WINDIR%\\\\Temp"});
    // In expression mode each value is lower-cased and escaped for a regular expression:
    // backslashes doubled, parentheses escaped, blanks kept.
    vars.SubstituteProtectLines(expressions, plugin, true);
    EXPECT_EQ(Lines(expressions),
              (std::vector<std::string>{"^c:\\\\windows\\\\fonts",
                                        "^c:\\\\program files \\(x86\\)\\\\vendor\\\\\\D*\\.cfg$",
                                        "^c:\\\\windows\\\\Temp"}));
    EXPECT_TRUE(matcher.IsProtected("C:\\Windows\\Fonts\\arial.ttf", expressions));
    EXPECT_TRUE(matcher.IsProtected("C:\\Program Files (x86)\\Vendor\\app.cfg", expressions));
    // app2 has a digit before .cfg, which the author's \D* does not allow.
    EXPECT_FALSE(matcher.IsProtected("C:\\Program Files (x86)\\Vendor\\app2.cfg", expressions));
    // Capitals the author wrote match without case: the searched text is lower-cased.
    EXPECT_TRUE(matcher.IsProtected("C:\\Windows\\Temp\\x.tmp", expressions));
}
