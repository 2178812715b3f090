#include "common/Memory.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <malloc.h>
#include <gtest/gtest.h>

namespace {

// The VmFlags of the mapping holding `at`, from /proc/self/smaps.
std::string FlagsOfMappingAt(const void* at)
{
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {
            inside = reinterpret_cast<unsigned long>(at) >= from && reinterpret_cast<unsigned long>(at) < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + " ";
    }
    return "(no mapping)";
}

constexpr bool GlibcMalloc()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    return false;
#else
    return true;
#endif
}

// glibc's own counts of the blocks it mapped on their own.
struct Mapped {
    long long blocks;
    long long bytes;
};

Mapped MappedNow()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    const struct mallinfo2 info = mallinfo2();
    return {static_cast<long long>(info.hblks), static_cast<long long>(info.hblkhd)};
#else
    return {0, 0};
#endif
}

// One cycle of what a large text does: a small block grown large, a large
// block made, both given back.
bool LargeBlockCycle(std::size_t bytes)
{
    char* grown = static_cast<char*>(std::malloc(1000));
    if (!grown)
        return false;
    std::memset(grown, 'a', 1000);
    char* moved = static_cast<char*>(std::realloc(grown, bytes));
    if (!moved) {
        std::free(grown);
        return false;
    }
    const bool kept = moved[0] == 'a' && moved[999] == 'a';
    moved[bytes - 1] = 'z';
    void* made = std::malloc(bytes);
    if (made)
        static_cast<char*>(made)[bytes / 2] = 'b';
    std::free(made);
    std::free(moved);
    return kept && made;
}

} // namespace

TEST(Memory, HugePageAdviceStaysInsideTheBlockGiven)
{
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    // A mapping of 12 MiB; advice asked for the bytes from 1 KiB in to 1 KiB
    // before its end: only the 2 MiB pages wholly inside them get it.
    constexpr std::size_t Huge = std::size_t(2) << 20;
    const std::size_t length = 6 * Huge;
    void* mapping = mmap(nullptr, length + Huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    char* start = reinterpret_cast<char*>((reinterpret_cast<quintptr>(mapping) + Huge - 1) & ~quintptr(Huge - 1));
    Gearloft::AdviseHugePages(start + 1024, qsizetype(length - 2048));
    EXPECT_EQ(FlagsOfMappingAt(start).find(" hg "), std::string::npos);
    EXPECT_NE(FlagsOfMappingAt(start + Huge).find(" hg "), std::string::npos);
    EXPECT_NE(FlagsOfMappingAt(start + length - Huge - 1).find(" hg "), std::string::npos);
    EXPECT_EQ(FlagsOfMappingAt(start + length - 1).find(" hg "), std::string::npos);
    // Too small to hold a whole 2 MiB page past its start: nothing asked.
    char* small = start + length - Huge;
    Gearloft::AdviseHugePages(small + 1, qsizetype(Huge));
    EXPECT_EQ(FlagsOfMappingAt(small).find(" hg "), std::string::npos);
    munmap(mapping, length + Huge);
}

// A large string the program fills: room made, its pages advised before
// they are touched, whichever allocator made the block.
TEST(Memory, ALargeStringIsMadeWithHugePagesAdvised)
{
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    const qsizetype units = qsizetype(8) << 20;
    QString text;
    Gearloft::ReserveWithHugePages(text, units);
    ASSERT_GE(text.capacity(), units);
    const QChar* start = text.constData();
    EXPECT_NE(FlagsOfMappingAt(start + units / 2).find(" hg "), std::string::npos);
    const QString line = QStringLiteral("ab ").repeated(1000);
    while (text.size() + line.size() <= units)
        text.append(line);
    EXPECT_EQ(text.constData(), start) << "the room made was not enough";
    EXPECT_EQ(text.mid(units / 2 / line.size() * line.size(), line.size()), line);
    // Room already there, or in a string holding text: left as it is.
    QString small = QStringLiteral("x");
    Gearloft::ReserveWithHugePages(small, units);
    EXPECT_GE(small.capacity(), units);
    EXPECT_EQ(small, QStringLiteral("x"));
}

// With the program's settings, glibc keeps its own count of the blocks it
// mapped: many large blocks made, grown and given back leave it where it was.
TEST(Memory, TheAllocatorsCountsHoldAfterManyLargeBlocks)
{
    if (!GlibcMalloc())
        GTEST_SKIP() << "this build's malloc is not glibc's";
    Gearloft::TuneAllocator();
    const Mapped before = MappedNow();
    int wrong = 0;
    for (int i = 0; i < 10000; ++i)
        wrong += LargeBlockCycle(std::size_t(4) << 20) ? 0 : 1;
    EXPECT_EQ(wrong, 0);
    const Mapped after = MappedNow();
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_GE(after.blocks, 0);
    EXPECT_GE(after.bytes, 0);
}

// A limit given at start (glibc.malloc.mmap_max=0: no block mapped on its
// own) holds with the program's settings made, in a process started with it.
TEST(Memory, AMappingLimitGivenAtStartHolds)
{
    if (!GlibcMalloc())
        GTEST_SKIP() << "this build's malloc is not glibc's";
    // The child is a new start of this program, so that glibc reads the
    // setting as it starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray before = qgetenv("GLIBC_TUNABLES");
    const bool had = qEnvironmentVariableIsSet("GLIBC_TUNABLES");
    qputenv("GLIBC_TUNABLES", "glibc.malloc.mmap_max=0");
    EXPECT_EXIT(
        {
            Gearloft::TuneAllocator();
            bool kept = true;
            for (int i = 0; i < 20; ++i)
                kept = LargeBlockCycle(std::size_t(16) << 20) && kept;
            char* held = static_cast<char*>(std::realloc(std::malloc(100), std::size_t(32) << 20));
            const Mapped holding = MappedNow();
            std::free(held);
            const Mapped after = MappedNow();
            std::fprintf(stderr, "kept %d, mapped while held %lld (%lld bytes), after %lld (%lld bytes)\n", kept ? 1 : 0,
                         holding.blocks, holding.bytes, after.blocks, after.bytes);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "kept 1, mapped while held 0 \\(0 bytes\\), after 0 \\(0 bytes\\)");
    if (had)
        qputenv("GLIBC_TUNABLES", before);
    else
        qunsetenv("GLIBC_TUNABLES");
}
