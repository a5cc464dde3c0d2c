#pragma once
// How many files and bytes a run removed, or would remove, per drive and per action line. The
// recorder listens to the engine's reports: a simulated run counts the files it announces ("Lösche
// …", and every file below a folder of "Lösche Pfad …"); a real run counts only the files that
// are gone after their action. A size-collection run announces nothing: it counts the files the
// engine counts for its collected size (per drive; there are no per-action figures).
#include "engine/UMagicCleaner.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TDeletionTotals {
    uint64_t files = 0;
    uint64_t bytes = 0;
};

struct TActionTotals {
    std::string line; // the action line as the run read it
    TDeletionTotals totals;
};

struct TRunTotals {
    bool real = false;    // counts files gone after their action, not announced ones
    bool preview = false; // a real run on a copy: what would go
    TDeletionTotals all;
    std::map<char, TDeletionTotals> perDrive;
    std::vector<TActionTotals> perAction; // every action line that ran, in order
};

// The action lines a run of the record goes through.
std::vector<std::string> ActionLinesOf(const TActionInfo& record, bool anti);

class TRunTotalsRecorder {
public:
    // Chains itself behind the engine's OnLog, OnBeforeAction and OnAfterAction (connect the
    // run log first) until it is destroyed; the engine must outlive it.
    TRunTotalsRecorder(TMagicCleaner& engine, bool real, bool preview = false);
    ~TRunTotalsRecorder();
    TRunTotalsRecorder(const TRunTotalsRecorder&) = delete;
    TRunTotalsRecorder& operator=(const TRunTotalsRecorder&) = delete;
    // The lines of the record about to run, for the per-action figures.
    void setActionLines(std::vector<std::string> lines) { lines_ = std::move(lines); }
    const TRunTotals& totals() const { return totals_; }

private:
    struct Pending {
        std::string windowsPath;
        std::string hostPath;
        uint64_t size;
    };
    void announced(const std::string& message);
    void collected(const std::string& windowsPath, int64_t bytes);
    void beforeAction();
    void afterAction();
    void count(const std::string& windowsPath, uint64_t size);
    // Every file below a folder (never through a link) with its host path and size.
    std::vector<Pending> filesBelow(const std::string& windowsFolder);

    TMagicCleaner& engine_;
    TLogFunction previousOnLog_;
    TActionBeforeFunction previousOnBeforeAction_;
    TActionAfterFunction previousOnAfterAction_;
    TCollectedFileFunction previousOnCollectedFile_;
    TRunTotals totals_;
    std::vector<std::string> lines_;
    std::vector<Pending> pending_;
};

// "Summe: 3 Dateien, 38 Bytes gelöscht" ("würden gelöscht" unless a real run), then one line per
// drive
// ("Laufwerk C: …") and per action line ("Aktion 1: … (file|delete|…)").
std::vector<std::string> FormatRunTotals(const TRunTotals& totals);
