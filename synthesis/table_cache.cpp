/*
 * Keeps filled period tables in one least-recently-used cache for the process. KeyOf packs what
 * defines a table into plain words; FindTable looks that key up and moves a hit to the front, and
 * KeepTable adds a new entry there and drops entries from the tail. The list owns the entries and
 * the hash index points into it, so both change together under one mutex.
 */
#include "synthesis/table_cache.h"

#include <bit>
#include <list>
#include <mutex>
#include <unordered_map>

#include "synthesis/synthesis.h"
#include "synthesis/table_work.h"

namespace orvane::detail {
namespace {

// Keys compare bit patterns, not values: 0.0 and -0.0 make different keys, while a NaN matches the
// same NaN, which == on doubles would refuse.
uint64_t Bits(double v)
{
    return std::bit_cast<uint64_t>(v);
}

uint64_t Bits(float a, float b)
{
    return static_cast<uint64_t>(std::bit_cast<uint32_t>(a)) |
           (static_cast<uint64_t>(std::bit_cast<uint32_t>(b)) << 32);
}

struct KeyHash {
    size_t operator()(const TableKey& k) const
    {
        uint64_t h = 1469598103934665603ull;
        for (uint64_t w : k.words) {
            h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};

struct Entry {
    // Repeats the index's key, so that eviction from the tail can find the index entry to erase.
    TableKey key;
    std::shared_ptr<const PeriodTable> table;
    std::shared_ptr<const PeriodTable> source;
};

struct Cache {
    std::mutex mutex;
    std::list<Entry> order; // most recently used first
    // List iterators survive a splice, so moving an entry to the front needs no change here.
    std::unordered_map<TableKey, std::list<Entry>::iterator, KeyHash> index;
};

Cache& TheCache()
{
    static Cache* cache = new Cache; // lives to the end, past static destructors
    return *cache;
}

} // namespace

TableKey KeyOf(const TablePlan& p, const PeriodTable* source)
{
    // The kernels in force are part of the key: the scalar and the vector
    // code agree only to single precision.
    const uint64_t kernels = (UseVectors() ? 1u : 0u) | (WideVectorsOn() ? 2u : 0u);
    TableKey k;
    // The kind fills the low half of the first word and the kernel bits the high half: kTriangle
    // (5) with both switches on gives 5 + (3 << 32).
    k.words = {static_cast<uint64_t>(p.kind) | (kernels << 32),
               Bits(p.a, p.o),
               Bits(p.phase_rad),
               Bits(p.phase_deg),
               Bits(p.s),
               Bits(p.e),
               Bits(p.h),
               Bits(p.sweep_time),
               Bits(p.duty),
               static_cast<uint64_t>(static_cast<uint32_t>(p.shift)),
               static_cast<uint64_t>(reinterpret_cast<uintptr_t>(source)),
               0};
    return k;
}

std::shared_ptr<const PeriodTable> FindTable(const TableKey& key)
{
    Cache& c = TheCache();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.index.find(key);
    if (it == c.index.end())
        return nullptr;
    c.order.splice(c.order.begin(), c.order, it->second);
    // The returned pointer shares ownership, so a table stays valid for its holder even after
    // eviction or ClearTableCache.
    return it->second->table;
}

void KeepTable(const TableKey& key, std::shared_ptr<const PeriodTable> table,
               std::shared_ptr<const PeriodTable> source)
{
    Cache& c = TheCache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Two threads can both miss a key and each fill a table. The first one kept stays; the later
    // call only renews its place.
    if (auto it = c.index.find(key); it != c.index.end()) {
        c.order.splice(c.order.begin(), c.order, it->second);
        return;
    }
    c.order.push_front(Entry{key, std::move(table), std::move(source)});
    c.index.emplace(key, c.order.begin());
    while (c.order.size() > kCachedTables) {
        // The index goes first, because the key is read from the entry that pop_back destroys.
        c.index.erase(c.order.back().key);
        c.order.pop_back();
    }
}

void ClearTableCache()
{
    Cache& c = TheCache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.index.clear();
    c.order.clear();
}

const std::shared_ptr<const PeriodTable>& ZeroTable()
{
    static const auto* zeros = new std::shared_ptr<const PeriodTable>(std::make_shared<const PeriodTable>());
    return *zeros;
}

} // namespace orvane::detail
