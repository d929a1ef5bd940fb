// Internal to synthesis/: the process's cache of period tables, keyed by what
// defines a table (its plan, the kernels that fill it and, for arbitrary data,
// the imported samples it starts from). Documents and builds with the same
// channel share one table; an edit of one channel fills only that channel's
// table again. Safe to use from several threads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "model/settings.h"
#include "synthesis/table_plan.h"

namespace orvane::detail {

struct TableKey {
    std::array<uint64_t, 12> words{};
    bool operator==(const TableKey&) const = default;
};

// The key of a table filled by `plan` with the kernels now in force, from
// `source` (the samples an arbitrary table starts from; null otherwise).
TableKey KeyOf(const TablePlan& plan, const PeriodTable* source);

// The cached table of `key`, or null.
std::shared_ptr<const PeriodTable> FindTable(const TableKey& key);
// Keeps `table` for `key`; `source` stays alive with it, so that no other
// data can take its address while the key names it.
void KeepTable(const TableKey& key, std::shared_ptr<const PeriodTable> table,
               std::shared_ptr<const PeriodTable> source);

// A table of zeros, shared.
const std::shared_ptr<const PeriodTable>& ZeroTable();

// Tables the cache keeps at most (least recently used go first).
inline constexpr size_t kCachedTables = 64;
// Drops every cached table (tests, and the benchmarks' cold builds).
void ClearTableCache();

// Reserves `draws` draws of the process's noise sequence and answers the
// state before them: concurrent builds never draw the same numbers.
uint32_t ReserveNoise(uint64_t draws);

} // namespace orvane::detail
