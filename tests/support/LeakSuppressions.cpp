// LeakSanitizer's built-in suppressions for every test program (used by the Asan build type):
// the allocations the system's font configuration keeps for the life of the process (Qt loads
// it for every widget test) are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
