// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Values by an object's address, for state kept per connection and looked up
// for every frame sent: open addressing over the pointers themselves, so a
// lookup reads one slot and then the value, where a node-based map reads a
// bucket, the node before and the node. Each value stays where it was made
// until it is erased, whatever is added or erased meanwhile.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

template <typename Value>
class PointerKeyedTable {
public:
    Value *find(const void *key) const
    {
        if (m_count == 0)
            return nullptr;
        for (std::size_t at = home(key);; at = next(at)) {
            const Slot &slot = m_slots[at];
            if (slot.key == key)
                return slot.value.get();
            if (!slot.key)
                return nullptr;
        }
    }

    // `key` must not be in the table yet.
    Value &insert(const void *key)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        Slot &slot = m_slots[freeSlotFor(key)];
        slot.key = key;
        slot.value = std::make_unique<Value>();
        ++m_count;
        return *slot.value;
    }

    void erase(const void *key)
    {
        if (m_count == 0)
            return;
        std::size_t hole = home(key);
        while (m_slots[hole].key != key) {
            if (!m_slots[hole].key)
                return;
            hole = next(hole);
        }
        m_slots[hole] = {};
        --m_count;
        // Linear probing without markers: each later entry of the run that
        // may sit in the hole moves there, so no lookup stops short of it.
        for (std::size_t at = next(hole); m_slots[at].key; at = next(at)) {
            const std::size_t wanted = home(m_slots[at].key);
            const bool reachable = hole <= at ? (wanted <= hole || wanted > at) : (wanted <= hole && wanted > at);
            if (reachable) {
                m_slots[hole] = std::exchange(m_slots[at], {});
                hole = at;
            }
        }
    }

    std::size_t size() const { return m_count; }

private:
    struct Slot {
        const void *key = nullptr;
        std::unique_ptr<Value> value;
    };

    std::size_t home(const void *key) const
    {
        // Fibonacci hashing: allocations share their low bits.
        const auto bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ULL;
        return std::size_t(bits >> 32U) & (m_slots.size() - 1);
    }
    std::size_t next(std::size_t at) const { return (at + 1) & (m_slots.size() - 1); }

    std::size_t freeSlotFor(const void *key) const
    {
        std::size_t at = home(key);
        while (m_slots[at].key)
            at = next(at);
        return at;
    }

    void grow()
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(m_slots.empty() ? 16 : m_slots.size() * 2));
        for (Slot &slot : old) {
            if (slot.key)
                m_slots[freeSlotFor(slot.key)] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;  // a power of two of them, at most half in use
    std::size_t m_count = 0;
};
