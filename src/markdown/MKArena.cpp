#include "markdown/MKArena.h"

#include <mutex>

namespace DozevazaDed {

namespace {

constexpr size_t kBlockSize = MKArena::kBlockBytes;
// Blocks kept for the next documents (up to 64 MB: the nodes and the source lines of
// a large text), so that parsing does not fault fresh pages in again (the C library
// hands large freed ranges back to the system).
constexpr size_t kPoolLimit = 256;

struct BlockPool {
    std::mutex Lock;
    std::vector<char*> Blocks;
};

BlockPool& Pool()
{
    // Never destroyed: arenas may be released during static destruction.
    static BlockPool* pool = new BlockPool;
    return *pool;
}

} // namespace

MKArena::~MKArena()
{
    BlockPool& pool = Pool();
    size_t kept = 0;
    {
        std::lock_guard<std::mutex> guard(pool.Lock);
        while (kept < mBlocks.size() && pool.Blocks.size() < kPoolLimit) pool.Blocks.push_back(mBlocks[kept++]);
    }
    for (size_t i = kept; i < mBlocks.size(); ++i) ::operator delete(mBlocks[i]);
}

bool MKArena::Rewind()
{
    if (mReferences.load(std::memory_order_acquire) != 1) return false;
    if (mBlocks.size() > 1) {
        BlockPool& pool = Pool();
        size_t kept = 1;
        {
            std::lock_guard<std::mutex> guard(pool.Lock);
            while (kept < mBlocks.size() && pool.Blocks.size() < kPoolLimit) pool.Blocks.push_back(mBlocks[kept++]);
        }
        for (size_t i = kept; i < mBlocks.size(); ++i) ::operator delete(mBlocks[i]);
        mBlocks.resize(1);
    }
    if (!mBlocks.empty()) {
        mCursor = mBlocks.front();
        mEnd = mCursor + kBlockSize;
    }
    return true;
}

char* MKArena::TakeBlock()
{
    {
        BlockPool& pool = Pool();
        std::lock_guard<std::mutex> guard(pool.Lock);
        if (!pool.Blocks.empty()) {
            char* b = pool.Blocks.back();
            pool.Blocks.pop_back();
            return b;
        }
    }
    return static_cast<char*>(::operator new(kBlockSize));
}

void MKArena::GiveBack(char* block)
{
    if (!block) return;
    {
        BlockPool& pool = Pool();
        std::lock_guard<std::mutex> guard(pool.Lock);
        if (pool.Blocks.size() < kPoolLimit) {
            pool.Blocks.push_back(block);
            return;
        }
    }
    ::operator delete(block);
}

void MKArena::NewBlock()
{
    char* b = TakeBlock();
    mBlocks.push_back(b);
    mCursor = b;
    mEnd = b + kBlockSize;
}

} // namespace DozevazaDed
