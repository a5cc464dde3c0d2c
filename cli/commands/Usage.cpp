#include "cli/commands/Usage.h"

namespace cli {

void PrintUsage(std::ostream& out) {
    out << "Usage: tralvine-plugin COMMAND ...\n"
           "\n"
           "Machines (a sandboxed Windows machine kept in a folder):\n"
           "  machine init DIR [--os NAME] [--elevated] [--user NAME]\n"
           "                  create a machine (NAME: win95 win98 win98se winme nt4 win2000\n"
           "                  winxp win2003 vista win2008 win7 win2008r2 win8 win2012 win81\n"
           "                  win2012r2 win10 win11; default win10)\n"
           "  machine info DIR\n"
           "                  show the version, token, user and drives of a machine\n"
           "  machine set DIR [--os NAME] [--elevated|--not-elevated]\n"
           "                  change the Windows version or the token of a machine\n"
           "  machine path DIR WINPATH\n"
           "                  print the host path a Windows path maps to\n"
           "\n"
           "Registry of a machine (full rights; --machine DIR, else the current machine):\n"
           "  reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
           "  reg delete KEY [/v NAME | /ve | /va] /f\n"
           "  reg query KEY [/v NAME | /ve] [/s]\n"
           "\n"
           "Plug-ins:\n"
           "  run FILE [--machine DIR] [--real] [--section NAME] [--anti] [--collect]\n"
           "           [--days N] [--answer-path DIR] [--answer-file FILE]\n"
           "                  run a plug-in (simulated unless --real) and print the log lines\n"
           "                  of the run; exit 0 succeeded, 1 failed, 2 nothing ran\n"
           "  vars [--machine DIR]\n"
           "                  print the global path variables of a machine, NAME=VALUE a line\n"
           "\n"
           "The current machine is the folder given with --machine, else $TRALVINE_MACHINE,\n"
           "else $XDG_DATA_HOME/tralvine-plugin-editor/machine.\n"
           "\n"
           "  --help          show this text\n";
}

} // namespace cli
