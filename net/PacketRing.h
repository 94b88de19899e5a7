// SPDX-License-Identifier: MIT
// PacketRing: a fixed ring of messages handed from the threads a network
// library calls back on to the game's own thread, under a lock. When full, the
// oldest gives way: every frame's packet repeats what the last one lost.
#pragma once

#include <SDL_types.h>
#include <cstring>
#include <mutex>

template <int ENTRY_BYTES, int ENTRIES> class PacketRing {
  public:
    // Copies size bytes in; false for one longer than an entry, left out.
    bool Push(const void* bytes, int size) {
        if (size < 0 || size > ENTRY_BYTES) {
            return false;
        }
        const std::lock_guard<std::mutex> hold(lock);
        if (count == ENTRIES) {
            head = (head + 1) % ENTRIES;
            count -= 1;
            dropped += 1;
        }
        Entry& entry = entries[(head + count) % ENTRIES];
        std::memcpy(entry.bytes, bytes, size_t(size));
        entry.size = size;
        count += 1;
        return true;
    }

    // The oldest message into bytes (capacity bytes); its size, or -1 when
    // the ring is empty. One longer than capacity is dropped, and -1 given.
    int Pop(void* bytes, int capacity) {
        const std::lock_guard<std::mutex> hold(lock);
        if (count == 0) {
            return -1;
        }
        const Entry& entry = entries[head];
        head = (head + 1) % ENTRIES;
        count -= 1;
        if (entry.size > capacity) {
            dropped += 1;
            return -1;
        }
        std::memcpy(bytes, entry.bytes, size_t(entry.size));
        return entry.size;
    }

    int GetDropped() const {
        const std::lock_guard<std::mutex> hold(lock);
        return dropped;
    }

  private:
    struct Entry {
        int size = 0;
        Uint8 bytes[ENTRY_BYTES];
    };
    mutable std::mutex lock;
    Entry entries[ENTRIES];
    int head = 0;
    int count = 0;
    int dropped = 0; // messages given way to, or too long to take
};
