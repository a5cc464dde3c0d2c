#pragma once
// The steps the file deletion (file|delete) and the folder deletion (path|deletepath) share:
// the age test and the hand-over of one file to the host's deletion library.
#include "engine/actions/FileActionEntryFacts.h"
#include "platform/files/OpenFileSnapshot.h"

#include <cstdint>
#include <string>

class TMagicCleaner;

// With DaysUntilDelete 0 every file passes. Otherwise the file passes when the calendar day
// (local time) of its last access lies before the calendar day of the engine's ReferenceDay; a
// file whose times cannot be read counts as accessed 24 hours from now.
bool PassesAgeTest(TMagicCleaner& engine, const std::string& path);

// The result code for one file: -1 when IsFileFree says no, else the deletion library's answer.
// A link goes to the library without the IsFileFree test, which would look at the link's
// target: the library removes the link and leaves its target alone.
int32_t DestroyFile(TMagicCleaner& engine, const std::string& path, const TEntryFacts& facts,
                    const platform::OpenFileSnapshot* snapshot);

// fnTralvine with the engine's arguments. The library works on the process's current machine;
// an engine on another machine gets 100 (wrong argument) instead of a deletion on the wrong
// machine.
int32_t HandToDeletionLibrary(TMagicCleaner& engine, const std::string& path);

// True when another process holds the file, so that the deletion library must not get it (a
// link is never held: only its name goes). One rule for files going alone and in groups.
bool HeldByAnotherProcess(TMagicCleaner& engine, const std::string& path, const TEntryFacts& facts,
                          const platform::OpenFileSnapshot* snapshot);

// The low 32 bits of the engine's address: they stand for the owner component the host passes
// the library as its two last arguments.
uint32_t DeletionOwner(const TMagicCleaner& engine);
