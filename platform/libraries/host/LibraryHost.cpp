// tralvine-library-host LIBRARY ENTRYPOINT: loads the shared object and calls the entry point (no
// arguments, a 32-bit result), as LoadLibrary and a COM server's registration entry point do. Runs
// as a confined child of the program that asked; the answer goes to descriptor 3 as one line:
//   "R <result>"  the entry point returned
//   "L <text>"    the library could not be loaded (the loader's text)
//   "P"           it has no such entry point
// A fault or an exit inside the library ends this process before it answers.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int kAnswerFd = 3;

void Answer(const std::string& line) {
    const std::string text = line + "\n";
    (void)!write(kAnswerFd, text.data(), text.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    // A fault in the library ends this process by its signal, which the caller reports, even
    // where a sanitizer's runtime would catch it and exit instead.
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(fault, SIG_DFL);
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* text = dlerror();
        Answer(std::string("L ") + (text ? text : ""));
        return 0;
    }
    void* entryPoint = dlsym(library, argv[2]);
    if (!entryPoint) {
        Answer("P");
        return 0;
    }
    using HResultFunction = int32_t (*)();
    const int32_t result = reinterpret_cast<HResultFunction>(entryPoint)();
    Answer("R " + std::to_string(result));
    return 0;
}
