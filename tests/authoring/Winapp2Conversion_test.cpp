// The conversion of Winapp2.ini entries, key kind by key kind, on small entries of our own: the
// lines each key becomes, the variables, the categories, and the notes and refusals where the
// engine cannot do exactly what the rule says.
#include "authoring/PluginLinter.h"
#include "authoring/winapp2/Winapp2Conversion.h"
#include "tests/authoring/support/PluginBytes.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Wraps the keys under a fixed header with CRLF line ends and converts the single entry that
// parsing yields. The header "[Foo Cache *]" is what gives the name "Foo Cache" checked in the
// header test.
Winapp2Conversion Convert(const std::string& keys) {
    const std::vector<Winapp2Entry> entries = ParseWinapp2("[Foo Cache *]\r\n" + keys);
    // Throwing instead of indexing means a fixture that parses into zero entries or several (for
    // instance keys that contain a bracketed line of their own) fails loudly rather than
    // converting the wrong entry.
    if (entries.size() != 1)
        throw std::runtime_error("fixture is not one entry");
    return ConvertWinapp2Entry(entries[0]);
}

// Whole-line equality, case included, so "AdminRequired=1" matches only as written and not as part
// of a longer line.
bool Contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Substring match in any line. Notes are checked this way because each case pins down only a
// distinctive part of a note, not its full wording.
bool AnyContains(const Lines& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

// Keeps the matching lines in their original order. starts_with is case-sensitive, so the prefix
// "Action" does not pick up "AdminRequired".
Lines KeysOf(const Lines& lines, const std::string& prefix) {
    Lines keys;
    for (const std::string& line : lines)
        if (line.starts_with(prefix))
            keys.push_back(line);
    return keys;
}

// One row of the key-kind table: the input keys, the complete lines per family that must come out,
// an optional part of a note, and whether administrator rights must be requested.
struct ConvertedCase {
    const char* what;
    const char* keys;      // the entry's keys, "\n" between them
    // These are compared as one list, Indicator lines first, then Action, then Protect. Within
    // each family the order and numbering must match exactly, and no extra line of those families
    // may appear.
    Lines expected;        // Indicator/Action/Protect lines, exactly and complete per family
    // An empty string does not mean "any notes". The loop then demands that the note list is
    // empty.
    const char* note = ""; // part of a note the conversion must make; "" for none
    bool admin = false;
};

// Each row converts one small entry and checks only the plug-in's Indicator, Action and Protect
// lines, its notes and the AdminRequired line. Header lines such as Name and Parent are left to
// other tests.
TEST(Winapp2Conversion, KeyKindsBecomePluginLines) {
    // Examples from the rows: "|*.*|RECURSE" becomes the mask "*" with "++". One %ProgramFiles%
    // key becomes two Action lines, one for each program folder, and sets admin. A mask with a
    // subfolder part gets its own Action line with its folder joined to the path. Exclusions
    // become case-ignoring expressions. Keys with unknown variables or flags are left out, but the
    // entry still converts as long as one action remains.
    const ConvertedCase cases[] = {
        {"file key with masks",
         "FileKey1=%LocalAppData%\\Foo\\Cache|*.tmp;*.log",
         {"Action1=file|delete|%LOCALAPPDATA%\\Foo\\Cache\\*.tmp;*.log|-"}},
        {"RECURSE, *.* as every name",
         "FileKey1=%AppData%\\Foo\\|*.*|RECURSE",
         {"Action1=file|delete|%APPDATA%\\Foo\\*|++"}},
        {"REMOVESELF of a whole folder",
         "FileKey1=%Temp%\\Foo|*|REMOVESELF",
         {"Action1=path|deletepath|%TEMP%\\Foo|INCLUDEPATH"}},
        {"REMOVESELF with a mask: files of subfolders, folders stay",
         "FileKey1=%Temp%\\Foo|*.log|REMOVESELF",
         {"Action1=file|delete|%TEMP%\\Foo\\*.log|++"},
         "die geleerten Ordner bleiben stehen"},
        {"REMOVESELF of a folder with wildcards",
         "FileKey1=%LocalLowAppData%\\Foo\\*|*|REMOVESELF",
         {"Action1=file|delete|%LOCALAPPDATALOW%\\Foo\\*\\*|++"},
         "die geleerten Ordner bleiben stehen"},
        {"REMOVESELF of a bare variable keeps the folder",
         "FileKey1=%Temp%|*|REMOVESELF",
         {"Action1=path|deletepath|%TEMP%"},
         "selbst bleibt stehen"},
        {"%ProgramFiles% stands for both folders",
         "FileKey1=%ProgramFiles%\\Foo|*.log",
         {"Action1=file|delete|%PROGRAMFILES%\\Foo\\*.log|-",
          "Action2=file|delete|%PROGRAMFILESX86%\\Foo\\*.log|-"},
         "",
         true},
        {"variables of the format and of Windows",
         "FileKey1=%Documents%\\Foo|a.txt\nFileKey2=%UserProfile%\\.foo|*\n"
         "FileKey3=%ProgramData%\\Foo|*\nFileKey4=%SystemDrive%\\Foo|*\n"
         "FileKey5=%Public%\\Foo\\%UserName%|*\nFileKey6=%CommonProgramFiles%\\Foo|*\n"
         "FileKey7=%WinDir%\\Temp|*.foo",
         {"Action1=file|delete|%PERSONAL%\\Foo\\a.txt|-",
          "Action2=file|delete|%PROFILE%\\.foo\\*|-", "Action3=file|delete|%CAPPDATA%\\Foo\\*|-",
          "Action4=file|delete|%SYSTEMROOT%\\Foo\\*|-",
          "Action5=file|delete|%PUBLIC%\\Foo\\%USERNAME%\\*|-",
          "Action6=file|delete|%PROGRAMFILESC%\\Foo\\*|-",
          "Action7=file|delete|%WINDIR%\\Temp\\*.foo|-"},
         "",
         true},
        {"masks in subfolders get lines of their own",
         "FileKey1=%AppData%\\Foo|*.log;Logs\\*.txt;Logs\\*.bak",
         {"Action1=file|delete|%APPDATA%\\Foo\\*.log|-",
          "Action2=file|delete|%APPDATA%\\Foo\\Logs\\*.txt;*.bak|-"}},
        {"a bracket in a mask is literal",
         "FileKey1=%AppData%\\Foo|log[1].txt",
         {"Action1=file|delete|%APPDATA%\\Foo\\log[[]1].txt|-"}},
        {"unknown variable, unknown flag, no mask, ?-folder, .. in a mask: left out",
         "FileKey1=%Bogus%\\Foo|*\nFileKey2=%AppData%\\Foo|*|NOW\nFileKey3=%AppData%\\Foo\n"
         "FileKey4=%AppData%\\F?o|*\nFileKey5=%AppData%\\Foo|..\\*\n"
         "FileKey6=%AppData%\\Foo|*.log",
         {"Action1=file|delete|%APPDATA%\\Foo\\*.log|-"},
         "unbekannte Variable %Bogus%"},
        {"registry key and value",
         "RegKey1=HKCU\\Software\\Foo\\MRU\nRegKey2=HKEY_CURRENT_USER\\Software\\Foo|Last[1]",
         {"Action1=reg|delkey|HKCU|Software\\Foo\\MRU",
          "Action2=reg|delvalue|HKCU|Software\\Foo|Last[[]1]"}},
        {"roots other than HKCU need administrator rights",
         "RegKey1=HKLM\\Software\\Foo|Path\nRegKey2=HKCR\\.foo\nRegKey3=HKU\\."
         "DEFAULT\\Software\\Foo",
         {"Action1=reg|delvalue|HKLM|Software\\Foo|Path", "Action2=reg|delkey|HKCR|.foo",
          "Action3=reg|delkey|HKEY_USERS|.DEFAULT\\Software\\Foo"},
         "",
         true},
        {"HKU of any user narrows to the current user",
         "RegKey1=HKU\\*\\Software\\Foo",
         {"Action1=reg|delkey|HKCU|Software\\Foo"},
         "eingeengt auf den angemeldeten Benutzer"},
        {"registry wildcards and bare roots are left out",
         "RegKey1=HKCU\\Software\\Foo*\nRegKey2=HKCU\\Software\\Foo|Val*\nRegKey3=HKCU\n"
         "RegKey4=HKXY\\Foo\nRegKey5=HKCU\\Software\\Foo\\Bar",
         {"Action1=reg|delkey|HKCU|Software\\Foo\\Bar"},
         "Platzhalter"},
        {"exclusions of every kind",
         "FileKey1=%AppData%\\Foo|*|RECURSE\nExcludeKey1=FILE|%AppData%\\Foo|keep.dat;*.ini\n"
         "ExcludeKey2=PATH|%AppData%\\Foo\\Keep\\\nExcludeKey3=PATH|%AppData%\\Foo|*.cfg\n"
         "ExcludeKey4=REG|HKCU\\Software\\Foo\\Keep\nExcludeKey5=PATH|%ProgramFiles%\\Foo\n"
         "ExcludeKey6=REG|HKU\\*\\Software\\Foo",
         // Expressions that hold in the host too: case ignored, the x86 folder written out.
         {"Action1=file|delete|%APPDATA%\\Foo\\*|++",
          "Protect1=(?i)%APPDATA%\\\\foo\\\\(keep\\.dat|[^\\\\]*\\.ini)$",
          "Protect2=(?i)%APPDATA%\\\\foo\\\\keep(\\\\|$)",
          "Protect3=(?i)%APPDATA%\\\\foo\\\\(.*\\\\)?[^\\\\]*\\.cfg$",
          "Protect4=(?i)hkey_current_user\\\\software\\\\foo\\\\keep(\\\\|$)",
          "Protect5=(?i)%PROGRAMFILES%\\\\foo(\\\\|$)",
          "Protect6=(?i)[a-z]:\\\\program files \\(x86\\)\\\\foo(\\\\|$)",
          "Protect7=(?i)hkey_current_user\\\\software\\\\foo(\\\\|$)",
          "Protect8=(?i)hkey_users\\\\[^\\\\]*\\\\software\\\\foo(\\\\|$)"}},
        {"a file without extension is that file",
         "FileKey1=%AppData%\\Foo|*\nExcludeKey1=FILE|%AppData%\\Foo\\index",
         {"Action1=file|delete|%APPDATA%\\Foo\\*|-", "Protect1=(?i)%APPDATA%\\\\foo\\\\index$"}},
        {"keys that say the same give one line",
         "FileKey1=%AppData%\\Foo|*.log\nFileKey2=%APPDATA%\\foo\\|*.log\nFileKey3=%AppData%\\Foo|*"
         ".tmp",
         {"Action1=file|delete|%APPDATA%\\Foo\\*.log|-",
          "Action2=file|delete|%APPDATA%\\Foo\\*.tmp|-"}},
        {"variables the format documents",
         "FileKey1=%CommonAppData%\\Foo|*.log\nFileKey2=%Pictures%\\Foo|*.tmp",
         {"Action1=file|delete|%CAPPDATA%\\Foo\\*.log|-",
          "Action2=file|delete|%MYPICTURES%\\Foo\\*.tmp|-"}},
        {"detections are alternatives of one line, in file order",
         "Detect=HKCU\\Software\\Foo\nDetectFile=%AppData%\\Foo\\foo.exe\nDetect2="
         "HKLM\\Software\\Foo\n"
         "FileKey1=%AppData%\\Foo|*.log",
         {"Indicator1=HKCU|Software\\Foo+or+%APPDATA%\\Foo\\foo.exe+or+HKLM|Software\\Foo",
          "Action1=file|delete|%APPDATA%\\Foo\\*.log|-"}},
        {"a wildcard detection is cut back to its folder",
         "DetectFile=%ProgramFiles%\\Foo\\*\\foo.exe\nFileKey1=%AppData%\\Foo|*.log",
         {"Indicator1=%PROGRAMFILES%\\Foo+or+%PROGRAMFILESX86%\\Foo",
          "Action1=file|delete|%APPDATA%\\Foo\\*.log|-"},
         "geprüft wird der Ordner %PROGRAMFILES%\\Foo"},
        {"a wildcard detection with nothing testable left is dropped",
         "DetectFile1=%AppData%\\Foo*\\foo.exe\nDetect=HKLM\\Software\\Foo\\*\\Bar\n"
         "Detect2=HKCU\\Software\\Foo\nFileKey1=%AppData%\\Foo|*.log",
         {"Indicator1=HKLM|Software\\Foo+or+HKCU|Software\\Foo",
          "Action1=file|delete|%APPDATA%\\Foo\\*.log|-"},
         "keinen prüfbaren Ordner"},
        {"HKU detection of any user is tested in HKCU, of one hive as it is",
         "Detect=HKU\\*\\Software\\Foo\nDetect2=HKU\\S-1-5-18\\Software\\Foo\n"
         "FileKey1=%AppData%\\Foo|*.log",
         {"Indicator1=HKCU|Software\\Foo+or+HKEY_USERS|S-1-5-18\\Software\\Foo",
          "Action1=file|delete|%APPDATA%\\Foo\\*.log|-"},
         "geprüft als Schlüssel des angemeldeten Benutzers"},
        {"DetectOS from a version on",
         "DetectOS=6.2|\nFileKey1=%AppData%\\Foo|*.log",
         {"Indicator1=OSW8+or+OSW2012+or+OSW81+or+OSW2012R2+or+OSW10",
          "Action1=file|delete|%APPDATA%\\Foo\\*.log|-"}},
        {"DetectOS up to a version, beside a detection",
         "DetectOS=|6.1\nDetectFile=%AppData%\\Foo\nFileKey1=%AppData%\\Foo|*.log",
         {"Indicator1=%APPDATA%\\Foo",
          "Indicator2=OSWNT+or+OSW2K+or+OSWXP+or+OS2003+or+OSVISTA+or+OSW7",
          "Action1=file|delete|%APPDATA%\\Foo\\*.log|-"},
         "Windows Server 2008"},
        {"DetectOS between two versions",
         "DetectOS=6.3|10.0\nFileKey1=%AppData%\\Foo|*.log",
         {"Indicator1=OSW81+or+OSW2012R2+or+OSW10", "Action1=file|delete|%APPDATA%\\Foo\\*.log|-"}},
        {"a key of no known kind is left out, Default is known",
         "Default=False\nComment=x\nFileKey1=%AppData%\\Foo|*.log",
         {"Action1=file|delete|%APPDATA%\\Foo\\*.log|-"},
         "Comment: unbekannter Schlüssel"},
    };
    for (const ConvertedCase& c : cases) {
        // Labels every failure inside the loop with the row's description, since the cases share
        // one test.
        SCOPED_TRACE(c.what);
        const Winapp2Conversion conversion = Convert(c.keys);
        // ASSERT rather than EXPECT, so a refused row prints its refusal and skips the line
        // checks, which would only repeat the failure.
        ASSERT_TRUE(conversion.converted) << conversion.refusal;
        Lines got;
        // Regrouping by family makes the comparison independent of where the header and comment
        // lines sit among the converted lines.
        for (const char* family : {"Indicator", "Action", "Protect"})
            for (const std::string& line : KeysOf(conversion.lines, family))
                got.push_back(line);
        EXPECT_EQ(got, c.expected);
        // Dereferencing tests the first character, so only a non-empty note string is searched
        // for.
        if (*c.note)
            EXPECT_TRUE(AnyContains(conversion.notes, c.note));
        else
            EXPECT_EQ(conversion.notes, Lines{});
        // Only rows marked admin may carry the line. A missing line and an unexpected one both
        // fail.
        EXPECT_EQ(Contains(conversion.lines, "AdminRequired=1"), c.admin);
        // Every note must also be written into the plug-in as a ";Hinweis: " comment line. No such
        // line may appear when there are no notes.
        EXPECT_EQ(AnyContains(conversion.lines, ";Hinweis: "), !conversion.notes.empty());
    }
}

// Each row here is an entry that cannot be converted as stated, with a fragment of the reason that
// the refusal must name.
TEST(Winapp2Conversion, EntriesThatWouldDoMoreAreRefused) {
    const struct {
        const char* what;
        const char* keys;
        const char* reason;
    } cases[] = {
        {"no action left, with the reasons", "RegKey1=HKCU\\Software\\Foo*\nFileKey1=%Bogus%|*",
         "keine Aktion ist umsetzbar (FileKey1: ausgelassen, unbekannte Variable %Bogus%; "
         "RegKey1: ausgelassen, Platzhalter"},
        {"only untestable detections", "DetectFile=%ProgramFiles%\\Foo*\\a.exe\nFileKey1=%Temp%|*",
         "keine Erkennung"},
        {"exclusion that cannot be kept", "FileKey1=%Temp%|*\nExcludeKey1=PATH|%Bogus%\\Foo",
         "ExcludeKey1 nicht umsetzbar: unbekannte Variable %Bogus%"},
        {"exclusion of unknown kind", "FileKey1=%Temp%|*\nExcludeKey1=DIR|%Temp%\\Foo",
         "ExcludeKey1 nicht umsetzbar"},
        {"empty exclusion", "FileKey1=%Temp%|*\nExcludeKey1=", "ExcludeKey1 nicht umsetzbar"},
        {"unknown detection kind", "SpecialDetect=DET_FOO\nFileKey1=%Temp%|*", "SpecialDetect"},
        {"DetectOS beyond every version", "DetectOS=11.0|\nFileKey1=%Temp%|*",
         "keine Windows-Version"},
        {"DetectOS without numbers", "DetectOS=win7|\nFileKey1=%Temp%|*", "nennt keine"},
        {"DetectOS without bar", "DetectOS=6.1\nFileKey1=%Temp%|*", "min|max"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Winapp2Conversion conversion = Convert(c.keys);
        // A refused entry must produce no lines at all, so no partial plug-in can be written from
        // it.
        EXPECT_FALSE(conversion.converted);
        EXPECT_TRUE(conversion.lines.empty());
        // Only a fragment is matched. For the row with no action left, it checks that the reasons
        // are listed per key, in key-name order: FileKey1 before RegKey1.
        EXPECT_NE(conversion.refusal.find(c.reason), std::string::npos) << conversion.refusal;
    }
}

// Checks the fixed head of a converted plug-in and the name and file name taken from the section
// header.
TEST(Winapp2Conversion, HeaderNameIdWarningAndCategory) {
    const Winapp2Conversion conversion =
        Convert("LangSecRef=3029\nWarning=Löscht auch gespeicherte Sitzungen.\n"
                "FileKey1=%LocalAppData%\\Foo|*.log");
    ASSERT_TRUE(conversion.converted);
    // The trailing " *" of the header "Foo Cache *" is not part of the name.
    EXPECT_EQ(conversion.name, "Foo Cache");
    EXPECT_EQ(conversion.fileName, "Foo Cache.sig");
    // The Warning value appears twice, as a comment and as ShortHelp. LangSecRef 3029 gives Parent
    // 200004, which is the same mapping the category table below expects.
    const Lines expectedHead{
        ";Importiert aus Winapp2.ini (CC BY-SA), Eintrag [Foo Cache *]",
        "Name=Foo Cache",
        "UID=",
        "ID=" + conversion.id,
        ";Warnung: Löscht auch gespeicherte Sitzungen.",
        "ShortHelp=Löscht auch gespeicherte Sitzungen.",
        "Parent=200004",
    };
    // Only the first seven lines are compared; the action lines after them are covered by the
    // key-kind table.
    EXPECT_EQ(Lines(conversion.lines.begin(), conversion.lines.begin() + 7), expectedHead);
    // The plug-in text opens with the section header "[1]". Its last element is empty, so joining
    // the elements with newlines ends the file with a line break.
    const Lines text = Winapp2PluginText(conversion);
    EXPECT_EQ(text.front(), "[1]");
    EXPECT_EQ(text.back(), "");
}

// The entry's ID must depend on the name taken from the header. The two calls below differ in keys
// and LangSecRef, yet must produce the same ID.
TEST(Winapp2Conversion, IdIsNameBasedAndStable) {
    const std::string id = Convert("FileKey1=%Temp%|*.x").id;
    EXPECT_EQ(id, Convert("LangSecRef=3021\nFileKey1=%Temp%|*.y").id); // same name, same ID
    // A different header name must give a different ID.
    const std::vector<Winapp2Entry> other = ParseWinapp2("[Bar *]\nFileKey1=%Temp%|*.x\n");
    EXPECT_NE(ConvertWinapp2Entry(other[0]).id, id);
    // Thirty-eight characters are a 36-character UUID in braces, as in
    // "{6F9619FF-8B86-D011-B42D-00C04FC964FF}". The brace sits at 0, the first hyphen at 9 and the
    // second at 14, so index 15 is the version digit. The third hyphen sits at 19, so index 20 is
    // the variant digit.
    ASSERT_EQ(id.size(), 38u);
    EXPECT_EQ(id[15], '5'); // version 5: name-based with SHA-1
    EXPECT_NE(std::string("89AB").find(id[20]), std::string::npos); // RFC 4122 variant
}

// LangSecRef values and Section names choose the Parent category. An unknown LangSecRef such as
// 3999, an unlisted section, or neither key all fall back to 100000.
TEST(Winapp2Conversion, CategoriesFromLangSecRefAndSection) {
    const struct {
        const char* key;
        int parent;
    } cases[] = {
        {"LangSecRef=3021", 100000},     {"LangSecRef=3022", 30000},
        {"LangSecRef=3023", 40000},      {"LangSecRef=3024", 80000},
        {"LangSecRef=3025", 10000},      {"LangSecRef=3026", 30000},
        {"LangSecRef=3029", 200004},     {"LangSecRef=3006", 30000},
        {"LangSecRef=3031", 100000},     {"LangSecRef=3999", 100000},
        {"Section=Games", 40000},        {"Section=office", 200007},
        {"Section=Some Vendor", 100000}, {"", 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // For the empty case the keys begin with an empty line, so this row also checks that a
        // blank line is passed over.
        const Winapp2Conversion conversion = Convert(std::string(c.key) + "\nFileKey1=%Temp%|*.x");
        EXPECT_TRUE(Contains(conversion.lines, "Parent=" + std::to_string(c.parent)));
    }
}

// Characters that Windows forbids in file names become '_', trailing dots are dropped, the device
// name CON gets a leading '_', and non-ASCII letters stay. For example, "A/B: C?*" becomes "A_B_
// C__.sig", with the slash, colon, question mark and star each replaced.
TEST(Winapp2Conversion, FileNamesAreSafe) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"A/B: C?*", "A_B_ C__.sig"}, {"Tool...", "Tool.sig"}, {"CON", "_CON.sig"},
        {"\"<>|\\", "_____.sig"},     {"Größe", "Größe.sig"},
    };
    for (const auto& c : cases) {
        const std::vector<Winapp2Entry> entries =
            ParseWinapp2("[" + std::string(c.name) + " *]\nFileKey1=%Temp%|*.x\n");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(ConvertWinapp2Entry(entries[0]).fileName, c.file) << c.name;
    }
}

// Covers a UTF-8 byte order mark, a key before the first section (which is not counted as an
// entry), comment lines, blanks around key names and values, a line without '=', and mixed CRLF
// and LF endings.
TEST(Winapp2Source, ReadsEntriesKeysCommentsAndEncodings) {
    const std::string utf8 = "\xEF\xBB\xBF; Version 1\r\nStray=1\r\n[First *]\r\n"
                             "; a comment\r\n  FileKey1 = %Temp%|*.tmp  \r\nnot a key\r\n"
                             "[Zweite Größe *]\r\nWarning=Ä\r\n[No Star]\n";
    const std::vector<Winapp2Entry> entries = ParseWinapp2(utf8);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "First");
    // The name drops " *", while section keeps the header text whole.
    EXPECT_EQ(entries[0].section, "First *");
    ASSERT_EQ(entries[0].keys.size(), 1u);
    EXPECT_EQ(entries[0].keys[0].name, "FileKey1");
    EXPECT_EQ(entries[0].keys[0].value, "%Temp%|*.tmp");
    // Lines are counted from 1 and include the BOM line and the comment line: "; Version 1",
    // Stray, the header and the comment come first, so the FileKey1 line is the fifth.
    EXPECT_EQ(entries[0].keys[0].line, 5);
    EXPECT_EQ(entries[1].name, "Zweite Größe");
    EXPECT_EQ(entries[1].keys[0].value, "Ä");
    // A header without the trailing star is still an entry, and its name is the whole header text.
    EXPECT_EQ(entries[2].name, "No Star");

    // The same in ANSI (cp1252) bytes.
    const std::vector<Winapp2Entry> ansi = ParseWinapp2("[Gr\xF6\xDF"
                                                        "e *]\r\nWarning=\xC4\r\n");
    // The ANSI bytes must be decoded into the same UTF-8 text that the first input gives, both in
    // the header name and in the key value.
    ASSERT_EQ(ansi.size(), 1u);
    EXPECT_EQ(ansi[0].name, "Größe");
    EXPECT_EQ(ansi[0].keys[0].value, "Ä");
}

// Every imported plug-in passes the linter: no finding but the warnings about an entry that
// really cleans a broad folder.
TEST(Winapp2Conversion, ImportedPluginsPassTheLinter) {
    // Five entries: file keys with every flag, registry keys, DetectOS beside a detection, HKU
    // detections of any user, and exclusions of every kind. Their plug-ins are fed to the linter
    // as the editor would save them.
    const std::vector<Winapp2Entry> entries = ParseWinapp2(
        "[Alpha *]\nLangSecRef=3021\nDefault=False\nDetectFile=%LocalAppData%\\Alpha\n"
        "FileKey1=%LocalAppData%\\Alpha\\Cache|*.*|RECURSE\nFileKey2=%AppData%\\Alpha|*.log;*.tmp\n"
        "ExcludeKey1=FILE|%LocalAppData%\\Alpha\\Cache\\index\n"
        "ExcludeKey2=PATH|%LocalAppData%\\Alpha\\Cache\\Keep\\\n"
        "ExcludeKey3=FILE|%AppData%\\Alpha|settings.ini;Notepad++.cfg\n"
        "[Beta *]\nDetect=HKCU\\Software\\Beta\nRegKey1=HKCU\\Software\\Beta\\MRU\n"
        "RegKey2=HKLM\\Software\\Beta|LastRun\nExcludeKey1=REG|HKCU\\Software\\Beta\\MRU\\Keep\n"
        "[Gamma *]\nDetectOS=6.1|\nDetectFile=%ProgramFiles%\\Gamma\\gamma.exe\n"
        "Warning=Schließt Gamma.\nFileKey1=%ProgramFiles%\\Gamma\\Logs|*.log\n"
        "ExcludeKey1=PATH|%ProgramFiles%\\Gamma\\Logs|keep*.log\n"
        "FileKey2=%CommonAppData%\\Gamma|*.dmp\n"
        "[Delta *]\nDetect=HKU\\*\\Software\\Delta\nFileKey1=%Temp%|delta*.tmp\n"
        "ExcludeKey1=REG|HKU\\*\\Software\\Delta\\Keep\n"
        "[Epsilon *]\nFileKey1=%Temp%|*|RECURSE\nFileKey2=%LocalAppData%\\Eps|*|REMOVESELF\n");
    ASSERT_EQ(entries.size(), 5u);
    for (const Winapp2Entry& entry : entries) {
        const Winapp2Conversion conversion = ConvertWinapp2Entry(entry);
        // The entry's name and refusal are printed, so a failure identifies which of the five
        // entries did not convert.
        ASSERT_TRUE(conversion.converted) << entry.name << ": " << conversion.refusal;
        std::string text;
        for (const std::string& line : Winapp2PluginText(conversion))
            text += line + "\n";
        std::string findings;
        for (const auto& m : authoring::LintPluginBytes(lint_testing::PluginBytes(text), "w.sig"))
            if (!m.id.starts_with("safety-"))
                findings += std::to_string(m.line) + " " + m.id + " " + m.message + "\n";
        // Collecting line, id and message into one string shows every unexpected finding together
        // with the plug-in text in a single failure message.
        EXPECT_EQ(findings, "") << text;
    }
}

} // namespace
