#pragma once
// `tralvine-plugin sc query|start|stop|config|delete ...`: the machine's services from a shell,
// in the manner of Windows' sc.exe, with full rights (the machine's administrator tool).
//
//   sc query [NAME]          the status of one service, or of every running Win32 service
//   sc start NAME            start, then its status
//   sc stop NAME             stop, then its status
//   sc config NAME OPTION= VALUE ...
//                            start= boot|system|auto|demand|disabled, type= own|share|kernel|
//                            filesys, error= ignore|normal|severe|critical, binPath= TEXT,
//                            group= TEXT, depend= A/B/+Group, obj= ACCOUNT, DisplayName= TEXT
//                            (sc.exe's "name= value" form; "name=value" is accepted too)
//   sc delete NAME
//
// Output as sc.exe prints it: the SERVICE_NAME block with TYPE, STATE, WIN32_EXIT_CODE,
// SERVICE_EXIT_CODE, CHECKPOINT and WAIT_HINT; "[SC] ChangeServiceConfig SUCCESS" and
// "[SC] DeleteService SUCCESS"; failures as "[SC] <Function> FAILED <code>:" followed by a blank
// line and the system's text. Exit status: 0 success, 1 failure, 64 usage error.
#include "platform/machine/Machine.h"

#include <ostream>
#include <string>
#include <vector>

// `args` are the words after "sc" (without --machine).
int RunScCommand(platform::Machine& machine, const std::vector<std::string>& args,
                 std::ostream& out, std::ostream& err);
