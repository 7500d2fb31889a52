// The module entry as the Windows loader drives it: GetmorlaxInstance answers
// the handle of the loaded DLL, and the loader's thread notifications leave
// it alone.

#include <zemmorlax/interfaces.h>
#include <zemmorlax/module.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#ifndef ZEMTEST_MORLAX_DLL
#  error "ZEMTEST_MORLAX_DLL names the library's DLL file"
#endif

namespace {

void* LoadedLibrary() { return GetModuleHandleA(ZEMTEST_MORLAX_DLL); }

TEST(WindowsModule, InstanceIsTheLoadedLibrary) {
    void* loaded = LoadedLibrary();
    ASSERT_NE(nullptr, loaded) << ZEMTEST_MORLAX_DLL " is loaded with the program";
    EXPECT_EQ(loaded, GetmorlaxInstance()) << "the loader called DllMain at process attach";
    EXPECT_NE(static_cast<void*>(GetModuleHandleA(nullptr)), GetmorlaxInstance())
        << "the DLL's handle, not the program's";
}

TEST(WindowsModule, InstanceIsTheModuleHoldingTheExports) {
    HMODULE holder = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&GetmorlaxInstance), &holder));
    EXPECT_EQ(static_cast<void*>(holder), GetmorlaxInstance());

    // Exported under its plain name, as a host that looks it up expects.
    FARPROC found = GetProcAddress(holder, "GetmorlaxInstance");
    ASSERT_NE(nullptr, found);
    auto byName = reinterpret_cast<void* (*)()>(reinterpret_cast<void (*)()>(found));
    EXPECT_EQ(GetmorlaxInstance(), byName());
}

TEST(WindowsModule, LoadingAgainKeepsTheHandle) {
    void* before = GetmorlaxInstance();
    HMODULE again = LoadLibraryA(ZEMTEST_MORLAX_DLL);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(before, static_cast<void*>(again));
    EXPECT_EQ(before, GetmorlaxInstance());
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(before, GetmorlaxInstance()) << "still loaded with the program";
}

DWORD WINAPI RecordInstance(LPVOID seen) {
    *static_cast<void**>(seen) = GetmorlaxInstance();
    return 0;
}

TEST(WindowsModule, ThreadAttachAndDetachLeaveTheHandle) {
    void* loaded = LoadedLibrary();
    ASSERT_NE(nullptr, loaded);
    // Each thread's start and end goes through DllMain (thread attach and
    // detach) before and after it runs.
    const int kThreads = 8;
    std::vector<void*> seen(kThreads, nullptr);
    std::vector<HANDLE> threads;
    for (int i = 0; i < kThreads; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, RecordInstance, &seen[i], 0, nullptr);
        ASSERT_NE(nullptr, thread);
        threads.push_back(thread);
    }
    for (HANDLE thread : threads) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, INFINITE));
        CloseHandle(thread);
    }
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(loaded, seen[i]) << "thread " << i;
    EXPECT_EQ(loaded, GetmorlaxInstance()) << "after every thread detached";
}

TEST(WindowsModule, EntryIgnoresEveryReasonButProcessAttach) {
    void* loaded = LoadedLibrary();
    ASSERT_EQ(loaded, GetmorlaxInstance());
    HANDLE other = GetModuleHandleA(nullptr);
    const DWORD reasons[] = {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH};
    for (DWORD reason : reasons) {
        EXPECT_EQ(TRUE, DllMain(other, reason, nullptr)) << "reason " << reason;
        EXPECT_EQ(loaded, GetmorlaxInstance()) << "reason " << reason;
    }
}

}  // namespace
