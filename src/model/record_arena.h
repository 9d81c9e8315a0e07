#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Records made in blocks of many rather than by one allocation each, for a list that holds
// them by the ten thousand (the answers of a data file). A record stays where it was made
// until the arena is cleared or destroyed; then every record is destroyed, in the order
// in which they were made.
template <typename Record>
class RecordArena
{
public:
    RecordArena() = default;
    ~RecordArena() { clear(); }
    RecordArena(const RecordArena &) = delete;
    RecordArena &operator=(const RecordArena &) = delete;

    template <typename... Args>
    Record *make(Args &&...args)
    {
        if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity)
            addBlock();
        Block &block = m_blocks.back();
        Record *record = ::new (static_cast<void *>(block.records + block.used)) Record(std::forward<Args>(args)...);
        ++block.used;
        return record;
    }

    void clear()
    {
        for (const Block &block : m_blocks) {
            std::destroy_n(block.records, block.used);
            std::allocator<Record>().deallocate(block.records, block.capacity);
        }
        m_blocks.clear();
    }

private:
    // Blocks grow from a few records, so that a short list costs little, to a size at
    // which one more allocation is nothing beside the records it holds.
    static constexpr std::size_t kFirstBlock = 16;
    static constexpr std::size_t kLargestBlock = 1024;

    struct Block
    {
        Record *records;
        std::size_t capacity;
        std::size_t used;
    };

    void addBlock()
    {
        const std::size_t capacity =
            m_blocks.empty() ? kFirstBlock : std::min(2 * m_blocks.back().capacity, kLargestBlock);
        m_blocks.reserve(m_blocks.size() + 1); // so that the block below is never lost
        m_blocks.push_back({std::allocator<Record>().allocate(capacity), capacity, 0});
    }

    std::vector<Block> m_blocks;
};
