#include "movies/records/bulk-memory.h"

#include <stdint.h>

#include "gtest/gtest.h"

namespace {

// A vector that grows from the heap into mappings of its own keeps every value,
// and a large array starts on a large page and reads zero where unwritten.
TEST(BulkMemoryTest, VectorsGrowAcrossTheHeapAndMappings) {
  const size_t kEntries = 3 * kBulkMemoryFrom / sizeof(int32_t);
  BulkVector<int32_t> values;
  for (size_t i = 0; i < kEntries; i++) values.push_back(static_cast<int32_t>(i * 7));
  for (size_t i = 0; i < kEntries; i++) ASSERT_EQ(static_cast<int32_t>(i * 7), values[i]);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(values.data()) % (size_t{2} << 20));

  BulkVector<int32_t> copy(values.begin() + 5, values.begin() + 9);
  EXPECT_EQ((BulkVector<int32_t>{35, 42, 49, 56}), copy);

  BulkVector<uint64_t> zeros(kEntries);
  for (size_t i = 0; i < kEntries; i += 4096 / sizeof(uint64_t)) ASSERT_EQ(0u, zeros[i]);
  zeros.back() = 1;
  EXPECT_EQ(1u, zeros[kEntries - 1]);
}

}  // namespace
