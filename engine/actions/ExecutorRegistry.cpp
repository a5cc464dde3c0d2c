// The one place that maps action types to executors.
#include "engine/UMagicCleaner.h"
#include "engine/actions/ActionExecutor.h"
#include "engine/actions/ComAction.h"
#include "engine/actions/FileAction.h"
#include "engine/actions/IniAction.h"
#include "engine/actions/InternAction.h"
#include "engine/actions/LspAction.h"
#include "engine/actions/PathAction.h"
#include "engine/actions/ProcessAction.h"
#include "engine/actions/RegAction.h"
#include "engine/actions/ServiceAction.h"
#include "engine/actions/WaitAction.h"

#include <string>

// Answers the executor function for a type. atUnknown, and any value no case matches, gives
// nullptr, which a caller must test before calling.
TActionExecutor ExecutorFor(TActionTyp type) {
    switch (type) {
    case atInternal:
        return ExecuteInternAction;
    case atReg:
        return ExecuteRegAction;
    case atRegExport:
        return ExecuteRegExportAction;
    case atFile:
        return ExecuteFileAction;
    case atPath:
        return ExecutePathAction;
    case atProc:
        return ExecuteProcessAction;
    case atServ:
        return ExecuteServiceAction;
    case atIni:
        return ExecuteIniAction;
    case atRas:
        return ExecuteRasAction;
    case atCom:
        return ExecuteComAction;
    case atLSP:
        return ExecuteLspAction;
    case atWait:
        return ExecuteWaitAction;
    case atUnknown:
        break;
    }
    return nullptr;
}

// The keyword each type is written with in an action line. For example, atRegExport is "regex" and
// atReg is "reg". atUnknown gives an empty view.
std::string_view ActionTypeKeyword(TActionTyp type) {
    // This switch and the one in ExecutorFor list the same types, so a new type needs a case in
    // each.
    switch (type) {
    case atInternal:
        return "intern";
    case atReg:
        return "reg";
    case atRegExport:
        return "regex";
    case atFile:
        return "file";
    case atPath:
        return "path";
    case atProc:
        return "proc";
    case atServ:
        return "serv";
    case atIni:
        return "ini";
    case atRas:
        return "ras";
    case atCom:
        return "com";
    case atLSP:
        return "lsp";
    case atWait:
        return "wait";
    case atUnknown:
        break;
    }
    return "";
}
