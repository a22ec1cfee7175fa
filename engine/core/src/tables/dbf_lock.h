// Byte-range locks of tables and indexes: open-file-description locks, so two
// handles of one process conflict like two processes; taken without waiting,
// except by an opening that lets a writer finish its change.
#pragma once
#include <cstdint>

constexpr std::int64_t kLockBase = 1000000000;
constexpr int kLockConflict = -33;
// Held for the life of an opening of a table or index, past every range the
// record and table locks use: exclusive when the opening denies writers,
// shared otherwise, so the two kinds keep each other out across processes.
constexpr std::int64_t kOpenLockOffset = 2 * kLockBase + 1;

// 0, kLockConflict when another holder has the range, else a positive errno.
int range_lock(int fd, std::int64_t off, std::int64_t len);
int range_unlock(int fd, std::int64_t off, std::int64_t len);
// The opening's lock: 0, kLockConflict, or a positive errno.
int open_lock(int fd, bool denyWriters);
// A shared hold of the range, waiting while a writer has it: 0 or a positive errno.
int range_wait_shared(int fd, std::int64_t off, std::int64_t len);
