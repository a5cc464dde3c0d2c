/*
 * Keeps the help text as a table of per-command entries, each tagged with the heading it is listed
 * under. PrintUsage prints the entries in table order and prints a heading only when it differs
 * from the previous entry's, so entries that share a heading must stay next to each other in the
 * table. PrintCommandUsage prints a single entry for an exact command name, and AsksForHelp tells
 * whether any argument is a help flag.
 */
#include "cli/commands/Usage.h"

#include <string_view>

namespace cli {

namespace {

struct CommandUsage {
    // Matched exactly and case-sensitively by PrintCommandUsage; "PS" finds no entry.
    std::string_view command;
    std::string_view heading; // the group it is listed under in the whole text
    // Printed verbatim: each line starts with two spaces and ends in a newline, so the entries can
    // be concatenated.
    std::string_view text;
};

// Headings are compared by content in PrintUsage, so two entries pointing at the same constant
// count as one group.
constexpr std::string_view kMachines = "Machines (a sandboxed Windows machine kept in a folder):";
constexpr std::string_view kRegistry =
    "Registry of a machine (full rights; --machine DIR, else the current machine):";
constexpr std::string_view kServices =
    "Services of a machine (full rights; --machine DIR, else the current machine):";
constexpr std::string_view kProcesses = "Processes and files of a machine (--machine DIR, else "
                                        "the current machine):";
constexpr std::string_view kPlugins = "Plug-ins:";

// The order sets the order of the whole usage text; ps and fingerprint, and run, lint, vars and
// import, share a heading and must stay adjacent, or their heading would be printed twice.
constexpr CommandUsage kCommands[] = {
    {"machine", kMachines,
     "  machine init DIR [--os NAME] [--elevated] [--user NAME]\n"
     "                  create a machine in a new or empty folder (NAME: win95 win98\n"
     "                  win98se winme nt4 win2000 winxp win2003 vista win2008 win7\n"
     "                  win2008r2 win8 win2012 win81 win2012r2 win10 win11; default win10)\n"
     "  machine info DIR\n"
     "                  show the version, token, user and drives of a machine\n"
     "  machine set DIR [--os NAME] [--elevated|--not-elevated]\n"
     "                  change the Windows version or the token of a machine\n"
     "  machine path DIR WINPATH\n"
     "                  print the host path a Windows path maps to\n"
     "  machine import DIR --windows ROOT | --image FILE [--profiles-only] |\n"
     "                 --wine PREFIX [--user NAME]\n"
     "                  make a machine from an offline Windows installation, a raw disk\n"
     "                  or partition image with an NTFS volume, or a Wine prefix (only\n"
     "                  read; the drive is a copy); --user picks the profile\n"
     "                  --profiles-only  of the image only Users and the registry hives\n"
     "  machine export-hives DIR OUTDIR\n"
     "                  write the machine's registry as hive files (SOFTWARE, SYSTEM,\n"
     "                  DEFAULT, NTUSER.DAT, UsrClass.dat) into OUTDIR\n"},
    {"reg", kRegistry,
     "  reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
     "  reg delete KEY [/v NAME | /ve | /va] /f\n"
     "  reg query KEY [/v NAME | /ve] [/s]\n"
     "  reg export KEY FILE [/y]\n"
     "  reg import FILE\n"
     "                  FILE is a .reg file of this computer\n"},
    {"sc", kServices,
     "  sc query [NAME] [type= service|driver|all] [state= active|inactive|all]\n"
     "  sc qc NAME      show the configuration of a service\n"
     "  sc start|stop|delete NAME\n"
     "  sc create NAME binPath= TEXT [start= auto|demand|disabled|boot|system]\n"
     "                 [DisplayName= TEXT] [type= own|share]\n"
     "  sc config NAME [start= auto|demand|disabled|boot|system] [DisplayName= TEXT]\n"
     "                 [binPath= TEXT] [depend= A/B] [type= own|share] [error= normal|...]\n"
     "                 [group= TEXT] [obj= ACCOUNT]\n"
     "                  exit status: the Windows error code (0 when it succeeded)\n"},
    {"ps", kProcesses,
     "  ps [--hash] [--machine DIR]\n"
     "                  list the machine's processes: id and Windows path, one a line;\n"
     "                  --hash adds the fingerprint of each program\n"},
    {"fingerprint", kProcesses,
     "  fingerprint WINPATH... [--machine DIR]\n"
     "                  print the fingerprint of each file, the value a HASH in a proc\n"
     "                  or lsp line is compared with\n"},
    {"run", kPlugins,
     "  run FILE [--machine DIR] [--real | --preview] [--section NAME] [--anti]\n"
     "           [--collect] [--days N] [--answer-path DIR] [--answer-file FILE]\n"
     "           [--backup-dir WINPATH] [--changes FILE|-] [--summary]\n"
     "                  run a plug-in (simulated unless --real) and print the log lines\n"
     "                  of the run; exit 0 succeeded, 1 failed, 2 nothing ran, 3 an error\n"
     "                  ended the run (its message on standard error)\n"
     "                  --backup-dir  save registry keys as .reg files there before\n"
     "                                deleting them\n"
     "                  --preview     run for real on a throwaway copy of the machine\n"
     "                  --changes     write what the run changed as JSON to FILE, a file\n"
     "                                outside the machine (- prints it readably after\n"
     "                                the log lines)\n"
     "                  --summary     print the files and bytes removed after the log\n"},
    {"lint", kPlugins,
     "  lint FILE|DIR... [--machine DIR] [--format text|json] [--enable ID,...]\n"
     "       [--disable ID,...] [--fix [--renumber] [--dry-run] [--no-backup]]\n"
     "                  check plug-in files (a folder: its *.sig *.kat *.ukn *.txt);\n"
     "                  rules by id or prefix (\"host-*\"), also from a tralvine-lint.ini\n"
     "                  ([lint] enable=, disable=) beside the files or above them;\n"
     "                  --fix applies the safe fixes in place and keeps the original as\n"
     "                  FILE.bak, --renumber also closes gaps of numbered keys,\n"
     "                  --dry-run prints the fixes as a unified diff instead; a summary\n"
     "                  goes to standard error; exit 1 when an error was found\n"
     "  lint --list-rules\n"
     "                  print the rule ids, one a line\n"},
    {"vars", kPlugins,
     "  vars [--machine DIR]\n"
     "                  print the global path variables of a machine, NAME=VALUE a line\n"},
    {"import", kPlugins,
     "  import winapp2 FILE --out DIR [--only NAME-PATTERN] [--force]\n"
     "                  convert the entries of a Winapp2.ini file into plug-in files in\n"
     "                  DIR, one per entry; prints the entries not converted or converted\n"
     "                  with a note and a summary; --force replaces existing files\n"},
};

// Printed after the whole text and after each single command's usage.
constexpr std::string_view kMachineChoice =
    "The current machine is the folder given with --machine, else $TRALVINE_MACHINE,\n"
    "else $XDG_DATA_HOME/tralvine-plugin-editor/machine. Only 'machine init' makes a\n"
    "machine in a folder given with --machine; the default machine is made on first use.\n";

} // namespace

void PrintUsage(std::ostream& out) {
    out << "Usage: tralvine-plugin COMMAND ...\n";
    // Starts empty, which no heading is, so the first entry always prints its heading.
    std::string_view heading;
    for (const CommandUsage& usage : kCommands) {
        // A new heading is preceded by a blank line; with the table as it stands the output has
        // five groups.
        if (usage.heading != heading) {
            heading = usage.heading;
            out << '\n' << heading << '\n';
        }
        out << usage.text;
    }
    // The closing section comes after the last entry's text, which already ends in a newline.
    out << '\n'
        << kMachineChoice << "\n"
        << "  COMMAND --help  show the usage of one command\n"
           "  --help          show this text\n";
}

// Returns false when no entry has this exact command name, leaving the caller to report the
// unknown command.
bool PrintCommandUsage(std::string_view command, std::ostream& out) {
    for (const CommandUsage& usage : kCommands) {
        if (usage.command != command)
            continue;
        // A single command's usage is its entry's text, a blank line and the rules for choosing
        // the current machine; no heading is printed.
        out << "Usage:\n" << usage.text << '\n' << kMachineChoice;
        return true;
    }
    return false;
}

// Checks every argument, in any position, for an exact match with --help, -h or /?; "reg add
// --help" counts, as does a word where an option's value would stand.
bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h" || arg == "/?")
            return true;
    return false;
}

} // namespace cli
