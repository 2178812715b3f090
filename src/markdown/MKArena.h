#pragma once
// Bump allocation for the nodes of one parse. Freeing a block does nothing (large ones
// aside); every object made in the arena holds a reference to it, and the arena releases
// all its memory with the last one, so dropping a document costs one pass of
// destructors and a few large frees.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace DozevazaDed {

class MKArena {
public:
    // The caller holds one reference; Release() it when done allocating.
    static MKArena* Create() { return new MKArena(); }

    void* Allocate(size_t size, size_t align)
    {
        if (size > kLargeSize)
            return ::operator new(size, std::align_val_t(std::max(align, alignof(std::max_align_t))));
        char* p = AlignUp(mCursor, align);
        if (!p || p + size > mEnd) {
            NewBlock();
            p = AlignUp(mCursor, align);
        }
        mCursor = p + size;
        return p;
    }

    void Deallocate(void* p, size_t size, size_t align)
    {
        if (size > kLargeSize)
            ::operator delete(p, std::align_val_t(std::max(align, alignof(std::max_align_t))));
    }

    // For the only holder of the arena (nothing made in it is left): makes its memory
    // free for reuse, keeping one block, and returns true; false while objects made in
    // it remain.
    bool Rewind();

    void Retain() { mReferences.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (mReferences.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // Blocks of kBlockBytes from the pool the arenas share (kept for the next
    // documents), for other storage of a parse (the source lines' characters).
    static constexpr size_t kBlockBytes = 256 * 1024;
    static char* TakeBlock();
    static void GiveBack(char* block);

    // The arena that node creation uses on this thread (null: the ordinary heap).
    static MKArena*& Current()
    {
        thread_local MKArena* current = nullptr;
        return current;
    }

    // Takes a further reference to arena (may be null) and returns it, for a Scope.
    static MKArena* Share(MKArena* arena)
    {
        if (arena) arena->Retain();
        return arena;
    }

    // Makes arena the current one for its lifetime and holds a reference to it.
    class Scope {
    public:
        explicit Scope(MKArena* arena) : mArena(arena), mPrevious(Current()) { Current() = arena; }
        ~Scope()
        {
            Current() = mPrevious;
            if (mArena) mArena->Release();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        MKArena* mArena;
        MKArena* mPrevious;
    };

private:
    static constexpr size_t kLargeSize = 32 * 1024;

    MKArena() = default;
    ~MKArena();

    static char* AlignUp(char* p, size_t align)
    {
        if (!p) return nullptr;
        const auto v = reinterpret_cast<std::uintptr_t>(p);
        return reinterpret_cast<char*>((v + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1));
    }

    void NewBlock();

    std::atomic<size_t> mReferences{1};
    std::vector<char*> mBlocks;
    char* mCursor = nullptr;
    char* mEnd = nullptr;
};

// Allocator over an arena (by default the current one), or the heap when there is
// none. It holds no reference: it serves the members of objects that live in the same
// arena (node children, character storage), which keep the arena alive. Copies of a
// container get heap storage.
template <typename T>
class MKArenaAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    MKArenaAllocator() noexcept : mArena(MKArena::Current()) {}
    explicit MKArenaAllocator(MKArena* arena) noexcept : mArena(arena) {}
    template <typename U>
    MKArenaAllocator(const MKArenaAllocator<U>& other) noexcept : mArena(other.Arena()) {}

    MKArenaAllocator select_on_container_copy_construction() const noexcept { return MKArenaAllocator(nullptr); }

    T* allocate(size_t n)
    {
        if (!mArena) return std::allocator<T>().allocate(n);
        return static_cast<T*>(mArena->Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (!mArena) {
            std::allocator<T>().deallocate(p, n);
            return;
        }
        mArena->Deallocate(p, n * sizeof(T), alignof(T));
    }
    MKArena* Arena() const noexcept { return mArena; }

    template <typename U>
    bool operator==(const MKArenaAllocator<U>& o) const noexcept { return mArena == o.Arena(); }

private:
    MKArena* mArena;
};

// The allocator of objects made by MKMakeShared: each allocation (the object with its
// control block) holds a reference to the arena until it is given back. The allocator
// itself holds none, so that the copies the shared pointer makes of it cost nothing;
// it is only used while an allocation of it is alive or by the creator, who holds the
// arena.
template <typename T>
class MKArenaOwnerAllocator {
public:
    using value_type = T;
    explicit MKArenaOwnerAllocator(MKArena* arena) noexcept : mArena(arena) {}
    template <typename U>
    MKArenaOwnerAllocator(const MKArenaOwnerAllocator<U>& other) noexcept : mArena(other.Arena()) {}

    T* allocate(size_t n)
    {
        T* p = static_cast<T*>(mArena->Allocate(n * sizeof(T), alignof(T)));
        mArena->Retain();
        return p;
    }
    void deallocate(T* p, size_t n)
    {
        MKArena* arena = mArena; // the allocator may live in the memory given back
        arena->Deallocate(p, n * sizeof(T), alignof(T));
        arena->Release();
    }
    MKArena* Arena() const noexcept { return mArena; }

    template <typename U>
    bool operator==(const MKArenaOwnerAllocator<U>& o) const noexcept { return mArena == o.Arena(); }

private:
    MKArena* mArena;
};

// Creates a node (or any shared object) in the current arena.
template <typename T, typename... Args>
std::shared_ptr<T> MKMakeShared(Args&&... args)
{
    if (MKArena* arena = MKArena::Current())
        return std::allocate_shared<T>(MKArenaOwnerAllocator<T>(arena), std::forward<Args>(args)...);
    return std::make_shared<T>(std::forward<Args>(args)...);
}

} // namespace DozevazaDed
