/*
 * Owns a private anonymous mapping, sized in whole pages, whose memory the kernel supplies as
 * pages are first touched. data_ and size_ change together: both are set while a mapping is held
 * and both are zero after Release or a move away, so the destructor, a second Release and Grow all
 * work on an emptied object.
 */
#include "platform/memory.h"

#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

std::size_t PageBytes() {
    static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t WholePages(std::size_t bytes) {
    std::size_t page = PageBytes();
    // With 4096-byte pages, 5000 gives (5000 + 4095) / 4096 = 2 pages, so 8192 bytes.
    return (bytes + page - 1) / page * page;
}

}  // namespace

ReservedPages::ReservedPages(std::size_t bytes) {
    // mmap refuses a length of zero, so an empty request still takes one page.
    std::size_t size = WholePages(bytes ? bytes : 1);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = p;
    size_ = size;
}

ReservedPages::~ReservedPages() { Release(); }

ReservedPages::ReservedPages(ReservedPages&& o) noexcept : data_(o.data_), size_(o.size_) {
    o.data_ = nullptr;
    o.size_ = 0;
}

ReservedPages& ReservedPages::operator=(ReservedPages&& o) noexcept {
    if (this != &o) {
        Release();
        data_ = o.data_;
        size_ = o.size_;
        o.data_ = nullptr;
        o.size_ = 0;
    }
    return *this;
}

void ReservedPages::Release() {
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

// Never shrinks. Growing may move the mapping, which makes pointers into it stale; if mremap
// fails, the old mapping and size stay as they were.
void ReservedPages::Grow(std::size_t bytes) {
    if (bytes <= size_) return;
    if (!data_) {
        *this = ReservedPages(bytes);
        return;
    }
    std::size_t size = WholePages(bytes);
    // The pages move with their content; those never written stay unsupplied.
    void* p = ::mremap(data_, size_, size, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = p;
    size_ = size;
}

std::size_t ReservedPages::ResidentPages() const {
    if (!data_) return 0;
    std::vector<unsigned char> in(size_ / PageBytes());
    if (::mincore(data_, size_, in.data()) != 0) return 0;
    std::size_t n = 0;
    for (unsigned char c : in) n += c & 1;
    return n;
}

}  // namespace plat
