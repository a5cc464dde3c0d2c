#pragma once
// `tralvine-plugin sc query|queryex|qc|start|stop|config|create|delete ...`: the machine's
// services from a shell, in the manner of Windows' sc.exe, with full rights (the machine's
// administrator tool).
//
//   sc query [NAME] [type= service|driver|all|own|share|kernel|filesys]
//            [state= active|inactive|all]
//                            the status of one service, or of the services of the type
//                            (Win32 services) in the state (active) asked for
//   sc qc NAME               the configuration (QueryServiceConfig)
//   sc start NAME            start, then its status
//   sc stop NAME             stop, then its status
//   sc config NAME OPTION= VALUE ...
//                            start= boot|system|auto|demand|disabled, type= own|share|kernel|
//                            filesys, error= ignore|normal|severe|critical, binPath= TEXT,
//                            group= TEXT, depend= A/B/+Group, obj= ACCOUNT, DisplayName= TEXT
//                            (sc.exe's "name= value" form; "name=value" is accepted too)
//   sc create NAME binPath= TEXT [the options of config]
//   sc delete NAME
//
// Output as sc.exe prints it: the SERVICE_NAME block with TYPE, STATE, WIN32_EXIT_CODE,
// SERVICE_EXIT_CODE, CHECKPOINT and WAIT_HINT, and PID and FLAGS after query and start; the
// QueryServiceConfig block; "[SC] <Function> SUCCESS"; failures as "[SC] <Function> FAILED
// <code>:" followed by a blank line and the system's text. Answers 0, the Windows error code of
// a failure (a shell sees its low byte), or raises cli::UsageError.
#include "platform/machine/Machine.h"

#include <ostream>
#include <string>
#include <vector>

// `args` are the words after "sc" (without --machine).
int RunScCommand(platform::Machine& machine, const std::vector<std::string>& args,
                 std::ostream& out, std::ostream& err);
