// Byte-range locks of tables and indexes: open-file-description locks taken
// without waiting, so two handles of one process conflict like two processes.
#pragma once
#include <cstdint>

constexpr std::int64_t kLockBase = 1000000000;
constexpr int kLockConflict = -33;

// 0, kLockConflict when another holder has the range, else a positive errno.
int range_lock(int fd, std::int64_t off, std::int64_t len);
int range_unlock(int fd, std::int64_t off, std::int64_t len);
