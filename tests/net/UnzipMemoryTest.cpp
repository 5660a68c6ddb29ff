// The memory an unpacking takes, measured in a process of its own (velmora-unzip-peak): the archive's
// bytes, which are read whole, plus a fixed allowance and about 40 bytes for each entry, however much of
// the archive is central directory and however many extra fields its records carry. Not built under the
// thread sanitizer, whose shadow memory is several times the program's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "HandmadeZip.h"
#include "NetTestSupport.h"
#include "TempFolder.h"
#include "UnzipPeakRun.h"

namespace fs = std::filesystem;

namespace {

// What an unpacking may hold beyond the archive's bytes, whatever the archive.
constexpr long long kAllowance = 64LL << 20;
// And for each entry (README: about 40 bytes), with room for the growth of the vectors that hold it.
constexpr long long kPerEntry = 48;
// How long one unpacking of the archive below may take, on a busy machine under the sanitizers too.
constexpr double kUnpackSeconds = 180;
constexpr int kEntries = 300;

}  // namespace

TEST(Unzip, PeakMemoryIsTheArchiveAFixedAllowanceAndAFewBytesAnEntry) {
    const test_support::TempFolder tmp("velmora-unzip-memory");
    const std::string zip = tmp / "extra-fields.zip";
    // About 20 MB, nearly all of it directory records of 16,383 empty extra fields each. python's
    // zipfile reads it back as that, and the unzip command finds it sound: it is honest input.
    const std::string entries = std::to_string(kEntries);
    ASSERT_TRUE(net_test::makeZip(
        zip, "",
        std::string(net_test::kZipRecords) + "write(" + net_test::emptyExtraFieldArchive(kEntries) +
            ")\n"
            "infos = zipfile.ZipFile(sys.argv[1]).infolist()\n"
            "assert len(infos) == " +
            entries + " and all(i.file_size == 1 and len(i.extra) == 4 * 16383 for i in infos)\n"));
    ASSERT_EQ(test_support::runCommand("unzip -tqq '" + zip + "'"), 0);
    const auto archiveBytes = static_cast<long long>(fs::file_size(zip));
    ASSERT_GT(archiveBytes, kEntries * 4LL * 16383);

    const long long bound = kAllowance + kPerEntry * kEntries;
    const std::string dest = tmp / "out/dest";
    const test_support::UnzipPeak peak =
        test_support::measureUnzipPeak(VELMORA_UNZIP_PEAK, zip, dest, kUnpackSeconds);
    ASSERT_TRUE(peak.ran) << peak.output;
    std::printf(
        "archive %lld bytes: memory %ld kB at the start, %ld kB at the peak, grown by %lld bytes "
        "(bound %lld)\n",
        archiveBytes, peak.startKb, peak.peakKb, peak.grownBytes(), archiveBytes + bound);
    EXPECT_EQ(peak.result, 1) << peak.output;
    // Every entry unpacked, one byte each.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dest)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, kEntries);
    EXPECT_EQ(test_support::bytesBelow(dest), static_cast<uintmax_t>(kEntries));
    EXPECT_LT(peak.grownBytes(), archiveBytes + bound);
}
