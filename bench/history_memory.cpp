// The memory the undo history takes: a history filled with random boards, one step each, as many
// steps as asked (it keeps at most 1000). Counted twice from inside: every byte operator new
// hands out and gets back (the allocator's usable size of each block), and the allocator's own
// count of bytes in use (mallinfo2: the heap's chunks, headers included, and the blocks it maps
// on their own). The peak resident memory is for
// /usr/bin/time -v to read from outside: run once with --steps 0 and once with --steps 1000.
//
// Usage: history_memory [--steps N]
// Prints one JSON line: the steps asked, the steps kept, both counts in bytes and per step kept.
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>

#include "core/board.h"
#include "game/history.h"

namespace {

std::int64_t liveBytes = 0;

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    liveBytes += static_cast<std::int64_t>(malloc_usable_size(block));
    return block;
}

void Free(void* block) noexcept {
    if (block == nullptr) return;
    liveBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }

int main(int argc, char** argv) {
    using namespace hexlife;
    long steps = 1000;
    for (int k = 1; k + 1 < argc; k += 2) {
        if (std::strcmp(argv[k], "--steps") == 0) steps = std::strtol(argv[k + 1], nullptr, 10);
    }

    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
    };
    const std::int64_t heapBefore = heapInUse();
    const std::int64_t newBefore = liveBytes;
    std::optional<History> history;
    history.emplace(CurrentPosition(), 200);
    for (long k = 0; k < steps; ++k) {
        RandomFill(static_cast<std::time_t>(1000 + k));
        history->Record(StepKind::RandomFill, CurrentPosition(), 200);
    }
    const std::int64_t newBytes = liveBytes - newBefore;
    const std::int64_t heapBytes = heapInUse() - heapBefore;
    const std::size_t kept = history->UndoCount();
    const double per = kept > 0 ? 1.0 / static_cast<double>(kept) : 0.0;
    std::printf(
        "{\"steps\": %ld, \"kept\": %zu, \"new_bytes\": %lld, \"heap_bytes\": %lld, "
        "\"new_bytes_per_step\": %.1f, \"heap_bytes_per_step\": %.1f}\n",
        steps, kept, static_cast<long long>(newBytes), static_cast<long long>(heapBytes),
        static_cast<double>(newBytes) * per, static_cast<double>(heapBytes) * per);
    return 0;
}
