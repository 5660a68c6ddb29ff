// quorlink.dll as Windows sees it: GetQuorlink at ordinal 1, and only system DLLs among its
// imports, so that it loads on a machine with nothing else installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "PeImage.h"

namespace {

using quorlink_test::peExports;
using quorlink_test::peImports;

HMODULE loadQuorlink() {
    return ::LoadLibraryA(QUORLINK_LIBRARY_PATH);  // never unloaded: its workers may still run
}

TEST(WindowsLibrary, ExportsGetQuorlinkAtOrdinal1) {
    HMODULE library = loadQuorlink();
    ASSERT_NE(library, nullptr) << ::GetLastError();
    const auto exports = peExports(library);
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].name, "GetQuorlink");
    EXPECT_EQ(exports[0].ordinal, 1u);
    const FARPROC byName = ::GetProcAddress(library, "GetQuorlink");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(::GetProcAddress(library, MAKEINTRESOURCEA(1)), byName);
}

TEST(WindowsLibrary, ImportsSystemDllsOnly) {
    HMODULE library = loadQuorlink();
    ASSERT_NE(library, nullptr) << ::GetLastError();
    const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll",   "ws2_32.dll",
                                          "user32.dll",   "advapi32.dll", "ntdll.dll"};
    const auto imports = peImports(library);
    EXPECT_FALSE(imports.empty());
    for (std::string dll : imports) {
        std::transform(dll.begin(), dll.end(), dll.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_TRUE(system.count(dll) == 1 || dll.rfind("api-ms-win-", 0) == 0)
            << dll << " is not a system DLL";
    }
}

}  // namespace
