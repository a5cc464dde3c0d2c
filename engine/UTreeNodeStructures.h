#pragma once
// The records the engine hands out: one plug-in as read from its section (TActionInfo), one
// entry of a hash signature table (TNodeInfo), and the action types the dispatcher knows.
#include "common/StringList.h"

#include <cstdint>
#include <memory>
#include <string>

// Action types, in the order the host's plug-in format defines them.
enum TActionTyp : int {
    atInternal,
    atReg,
    atRegExport,
    atFile,
    atPath,
    atProc,
    atServ,
    atIni,
    atRas,
    atCom,
    atLSP,
    atWait,
    atUnknown,
};

// One plug-in. ReadActionInfo hands out a new record that the caller owns; the five line lists
// always exist after reading (possibly empty) and hold the lines with every variable replaced.
struct TActionInfo {
    bool Katalog = false;
    std::string ActionName;
    std::string Hilfe;
    int32_t AutoActivate = 0;
    std::string Parent;   // stored for the host only
    std::string IconFile; // stored for the host only
    std::string PluginFileName;
    std::unique_ptr<TStringList> lIndicators;
    std::unique_ptr<TStringList> lActions;
    std::unique_ptr<TStringList> lAntiIndicators;
    std::unique_ptr<TStringList> lAntiActions;
    std::unique_ptr<TStringList> lProtectionList;
    bool bAdminRequired = false;
    std::string UID;
    bool PatternMatching = false; // the protected items are regular expressions already
    int32_t ver = 5;              // format version, 5 or 6
};

// One known file hash of a signature file.
struct TNodeInfo {
    std::string AName;               // not filled by the engine
    std::string Info;                // the section's "hint"
    uint32_t IdentificationType = 0; // not filled by the engine
    uint32_t PID = 0;                // not filled by the engine
    int32_t No = -1;                 // the section number; -1 when the name is no integer
};
