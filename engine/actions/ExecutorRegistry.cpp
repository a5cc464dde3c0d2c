// The one place that maps action types to executors. A type whose executor is not part of this
// build answers false with an error naming the type, so a plug-in that uses it fails visibly
// instead of seeming to have done its work.
#include "engine/UMagicCleaner.h"
#include "engine/actions/ActionExecutor.h"
#include "engine/actions/FileAction.h"
#include "engine/actions/IniAction.h"
#include "engine/actions/InternAction.h"
#include "engine/actions/PathAction.h"
#include "engine/actions/ProcessAction.h"
#include "engine/actions/RegAction.h"
#include "engine/actions/ServiceAction.h"

#include <string>

namespace {

template <TActionTyp Type>
bool ExecutorNotYetAvailable(TMagicCleaner& engine, const std::string&, TStringList&) {
    engine.DoError("Aktion: Aktionstyp " + std::string(ActionTypeKeyword(Type)) +
                   " ist noch nicht verfügbar");
    return false;
}

} // namespace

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
        return ExecutorNotYetAvailable<atCom>;
    case atLSP:
        return ExecutorNotYetAvailable<atLSP>;
    case atWait:
        return ExecutorNotYetAvailable<atWait>;
    case atUnknown:
        break;
    }
    return nullptr;
}

std::string_view ActionTypeKeyword(TActionTyp type) {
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
