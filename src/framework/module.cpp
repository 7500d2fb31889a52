// The module entry and GetmorlaxInstance. On Windows the loader calls DllMain;
// on ELF platforms a load-time constructor calls it with the library's own base
// address, as the loader would.

#include <zemmorlax/interfaces.h>
#include <zemmorlax/module.h>

#if !defined(_WIN32)
#  include <dlfcn.h>
#endif

namespace {

const DWORD kProcessAttach = 1;

// Written once, at process attach, before any other entry can run.
void* g_module = nullptr;

}  // namespace

extern "C" BOOL ZEMMORLAX_ENTRY_CALL DllMain(HANDLE module, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == kProcessAttach) g_module = module;
    return TRUE;
}

extern "C" void* GetmorlaxInstance() { return g_module; }

#if !defined(_WIN32)
namespace {

__attribute__((constructor)) void AttachModule() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&AttachModule), &info) != 0 && info.dli_fbase != nullptr) {
        DllMain(info.dli_fbase, kProcessAttach, nullptr);
    }
}

}  // namespace
#endif
