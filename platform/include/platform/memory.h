// Memory reserved as address space: the block reads as zero and the system
// supplies each page only when it is first written, so a large block that is
// mostly unused costs only the pages in use.
#pragma once
#include <cstddef>

namespace plat {

class ReservedPages {
public:
    ReservedPages() = default;
    // At least 'bytes' bytes; throws std::bad_alloc when the system refuses.
    explicit ReservedPages(std::size_t bytes);
    ~ReservedPages();
    ReservedPages(ReservedPages&& o) noexcept;
    ReservedPages& operator=(ReservedPages&& o) noexcept;
    ReservedPages(const ReservedPages&) = delete;
    ReservedPages& operator=(const ReservedPages&) = delete;

    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    // Grows to at least 'bytes', keeping the content; the block may move.
    // Throws std::bad_alloc when the system refuses (the block is unchanged).
    void Grow(std::size_t bytes);
    // Pages of the block the system holds at present.
    std::size_t ResidentPages() const;

private:
    void Release();

    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace plat
