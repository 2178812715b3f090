#include "common/Memory.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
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

// The name of the mapping holding `at` ("[heap]", a file, or empty).
std::string NameOfMappingAt(const void* at)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned long from = 0, to = 0;
        int end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s%n", &from, &to, &end) >= 2
            && reinterpret_cast<unsigned long>(at) >= from && reinterpret_cast<unsigned long>(at) < to) {
            const std::size_t name = line.find_first_not_of(' ', std::size_t(end));
            return name == std::string::npos ? std::string() : line.substr(name);
        }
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

} // namespace

TEST(Memory, LargeBlocksAskForHugePagesInProcess)
{
    if (!GlibcMalloc())
        GTEST_SKIP() << "this build's malloc is not glibc's";
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    Gearloft::TuneAllocator();
    // The advice is asked whatever the kernel's mode; it is a flag of the mapping.
    const std::size_t bytes = std::size_t(64) << 20;
    // Made large, grown from a large block, grown from a block of the heap
    // (moved out of it before its new pages are touched, its bytes kept).
    for (int grown = 0; grown < 3; ++grown) {
        const std::size_t from = grown == 1 ? bytes / 2 : 1000;
        char* first = static_cast<char*>(std::malloc(from));
        ASSERT_NE(first, nullptr);
        for (std::size_t i = 0; i < from; i += 97)
            first[i] = char(i / 97);
        void* block = grown ? std::realloc(first, bytes) : (std::free(first), std::malloc(bytes));
        ASSERT_NE(block, nullptr);
        if (grown) {
            for (std::size_t i = 0; i < from; i += 97)
                ASSERT_EQ(static_cast<char*>(block)[i], char(i / 97)) << "grown from " << from << ", byte " << i;
        }
        // The whole mapping, its first and last bytes too: advice on part
        // of it would split it, and glibc could no longer grow it in place.
        for (const std::size_t at : {std::size_t(0), bytes / 2, bytes - 1}) {
            const std::string flags = FlagsOfMappingAt(static_cast<char*>(block) + at);
            EXPECT_NE(flags.find(" hg "), std::string::npos) << (grown ? "grown, " : "made, ") << at << ": " << flags;
        }
        std::free(block);
    }
    // A small block is left as it is.
    void* small = std::malloc(1024);
    EXPECT_EQ(FlagsOfMappingAt(small).find(" hg "), std::string::npos);
    std::free(small);
}

// glibc serves a large block from free space in its heap when it has
// some. Grown, such a block goes into a mapping of its own, advised, which
// later growth extends; not into the heap again, to be copied whole into
// fresh pages at each growth.
TEST(Memory, ALargeBlockOfTheHeapGrowsIntoAMappingOfItsOwn)
{
    if (!GlibcMalloc())
        GTEST_SKIP() << "this build's malloc is not glibc's";
    Gearloft::TuneAllocator();
    const bool hugePages = QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    // 96 MB of heap blocks, freed behind a block kept: free space in the heap.
    std::vector<void*> parts;
    for (int i = 0; i < 96 * 16; ++i)
        parts.push_back(std::malloc(64 << 10));
    void* kept = std::malloc(64 << 10);
    for (void* part : parts)
        std::free(part);
    const std::size_t from = std::size_t(16) << 20;
    char* first = static_cast<char*>(std::malloc(from));
    ASSERT_NE(first, nullptr);
    if (NameOfMappingAt(first) != "[heap]") {
        std::free(first);
        std::free(kept);
        GTEST_SKIP() << "glibc did not serve the block from its heap";
    }
    for (std::size_t i = 0; i < from; i += 97)
        first[i] = char(i / 97);
    for (const std::size_t bytes : {from * 2, from * 4}) {
        char* block = static_cast<char*>(std::realloc(first, bytes));
        ASSERT_NE(block, nullptr);
        first = block;
        for (std::size_t i = 0; i < from; i += 97)
            ASSERT_EQ(block[i], char(i / 97)) << "grown to " << bytes << ", byte " << i;
        EXPECT_NE(NameOfMappingAt(block), "[heap]") << "grown to " << bytes;
        for (const std::size_t at : {std::size_t(0), bytes - 1}) {
            if (!hugePages)
                break;
            const std::string flags = FlagsOfMappingAt(block + at);
            EXPECT_NE(flags.find(" hg "), std::string::npos) << "grown to " << bytes << ", " << at << ": " << flags;
        }
        EXPECT_GE(malloc_usable_size(block), bytes);
    }
    std::free(first);
    std::free(kept);
}
