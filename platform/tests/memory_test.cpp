/*
 * Checks a block of zeroed memory that takes up real pages only where it is written, can grow in
 * place of being reallocated by hand, and passes to a new owner when moved. Sizes are compared
 * with "at least", since a block may be larger than asked for.
 */
#include "platform/memory.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace plat;

namespace {

const std::size_t kPage = std::size_t(::sysconf(_SC_PAGESIZE));

bool AllZero(const void* p, std::size_t from, std::size_t to) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = from; i < to; ++i)
        if (b[i]) return false;
    return true;
}

}  // namespace

// Residency is measured before the zero checks, because reading the whole block could itself bring
// pages in. With 4 KiB pages the block has 16384 pages and the limit is 4096, while two are
// written.
TEST(ReservedPages, CostsOnlyThePagesWritten) {
    const std::size_t size = 64u << 20;
    ReservedPages block(size);
    ASSERT_GE(block.Size(), size);
    char* p = static_cast<char*>(block.Data());
    p[0] = 'a';
    p[size / 2] = 'b';
    // A block that were filled at once would hold every page.
    EXPECT_LT(block.ResidentPages(), size / kPage / 4);
    EXPECT_GE(block.ResidentPages(), 2u);
    EXPECT_TRUE(AllZero(p, 1, size / 2));
    EXPECT_TRUE(AllZero(p, size / 2 + 1, size));
}

TEST(ReservedPages, GrowingKeepsTheContentAndAddsZeros) {
    struct Case {
        std::size_t from, to;
    } const cases[] = {{0, 100}, {1, kPage}, {kPage, kPage + 1}, {3 * kPage + 5, 40 * kPage}, {1u << 20, 9u << 20}};
    for (const Case& c : cases) {
        ReservedPages block;
        if (c.from) block = ReservedPages(c.from);
        // Marks every 97th byte with a value from 1 to 251, never 0, so lost marks show: byte 291
        // gets 1 + 40 = 41.
        for (std::size_t i = 0; i < block.Size(); i += 97) static_cast<unsigned char*>(block.Data())[i] = 1 + i % 251;
        std::size_t old = block.Size();
        block.Grow(c.to);
        ASSERT_GE(block.Size(), c.to);
        const auto* b = static_cast<const unsigned char*>(block.Data());
        for (std::size_t i = 0; i < old; ++i) ASSERT_EQ(b[i], i % 97 ? 0 : 1 + i % 251) << c.from << " to " << c.to;
        EXPECT_TRUE(AllZero(b, old, block.Size())) << c.from << " to " << c.to;
    }
}

TEST(ReservedPages, MovingHandsTheBlockOver) {
    ReservedPages a(kPage);
    static_cast<char*>(a.Data())[7] = 'x';
    void* at = a.Data();
    ReservedPages b(std::move(a));
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(a.Size(), 0u);
    EXPECT_EQ(b.Data(), at);
    ReservedPages c(2 * kPage);
    // The target already owns a block, so this covers assignment over existing memory.
    c = std::move(b);
    EXPECT_EQ(c.Data(), at);
    EXPECT_EQ(static_cast<char*>(c.Data())[7], 'x');
    EXPECT_EQ(b.Data(), nullptr);
}
