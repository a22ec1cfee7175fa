// Open indexes: slots, header, page cache and byte-range locks.
#include "ntx_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/builtins.h"
#include "ntx_page.h"
#include "dbf_lock.h"
#include "platform/fdio.h"

namespace {

NtxSettings g_set;
std::vector<NtxSlot> g_slots;
NtxCursor g_update;
bool g_ready = false;

void read_eof(NtxSlot& s) {
  struct stat st {};
  s.eof = fstat(s.fd, &st) == 0 ? static_cast<std::uint32_t>(st.st_size) : 0;
  s.diskEnd = s.eof;
}

// A page that could not be written stays in its buffer and the index is
// refused from then on: what is on disk no longer holds together.
void note_write_error(NtxSlot& s, int err) {
  s.writeError = err;
  log_errorf("Index %s: a page could not be written, error %d", s.path.c_str(), err);
}

// The whole page at 'off'; a short write is tried again so that a full disk
// or a size limit shows as its error.
bool write_page_at(NtxSlot& s, std::uint32_t off, const std::uint8_t* data) {
  std::size_t done = 0;
  while (done < kNtxPage) {
    ssize_t n = pwrite(s.fd, data + done, kNtxPage - done, static_cast<off_t>(off + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      note_write_error(s, n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (off + kNtxPage > s.diskEnd) s.diskEnd = off + kNtxPage;
  return true;
}

// Every link of the tree and of the free list must name a page inside the
// file; other damage is found when the pages are used.
bool links_inside(NtxSlot& s, std::string* why) {
  std::vector<std::uint32_t> todo{hdr_u32(s.header, kHdrRoot)};
  std::vector<bool> seen(s.eof / kNtxPage + 1, false);
  std::uint8_t page[kNtxPage];
  NtxNode n;
  auto inside = [&](std::uint32_t off, const char* what) {
    if (off == 0 || off % kNtxPage != 0 || off + kNtxPage <= s.eof) return true;
    char text[96];
    std::snprintf(text, sizeof text, "%s %u is past the end of the file (%u bytes)", what, off, s.eof);
    *why = text;
    return false;
  };
  if (!inside(todo[0], "root page")) return false;
  while (!todo.empty()) {
    std::uint32_t off = todo.back();
    todo.pop_back();
    if (off == 0 || off % kNtxPage || seen[off / kNtxPage]) continue;
    seen[off / kNtxPage] = true;
    if (pread(s.fd, page, kNtxPage, off) != kNtxPage || !ntx_decode(s.header, page, n)) continue;
    for (int i = 0; i <= n.count; ++i) {
      std::uint32_t child = i < n.count ? n.items[i].child : n.right;
      if (!inside(child, "page")) return false;
      todo.push_back(child);
    }
  }
  std::uint32_t free = hdr_u32(s.header, kHdrFree);
  for (std::size_t steps = 0; free && free % kNtxPage == 0 && steps < seen.size(); ++steps) {
    if (!inside(free, "free page")) return false;
    if (pread(s.fd, page, kNtxPage, free) != kNtxPage) break;
    free = get_u32(page + ntx_free_link_pos(s.header));
  }
  return true;
}

void empty_buffers(NtxSlot& s) {
  for (auto& b : s.bufs) {
    b.offset = 0;
    b.dirty = false;
  }
}

// A shared index's pages are only good while it is locked.
bool store_usable(const NtxSlot& s) { return !s.shared || s.locked; }

int slot_number(const NtxSlot& s) { return static_cast<int>(&s - g_slots.data()); }

bool write_buffer(NtxSlot& s, NtxBuffer& b) {
  if (!write_page_at(s, b.offset, b.data.get())) return false;
  if (store_usable(s)) ntx_store_put(slot_number(s), b.offset, b.data.get(), false);
  return true;
}

bool read_page(NtxSlot& s, std::uint32_t off, std::uint8_t* out) {
  int n = slot_number(s);
  bool usable = store_usable(s);
  if (const std::uint8_t* kept = usable ? ntx_store_find(n, off) : nullptr) {
    std::memcpy(out, kept, kNtxPage);
    return true;
  }
  if (pread(s.fd, out, kNtxPage, off) != kNtxPage) return false;
  if (usable) ntx_store_put(n, off, out, false);
  return true;
}

// An empty buffer, else the least recently used clean one, else the least
// recently used dirty one, its page handed to the store to be written at the
// flush (written now when the store cannot take it).
NtxBuffer* choose_buffer(NtxSlot& s) {
  NtxBuffer *clean = nullptr, *dirty = nullptr;
  for (auto& b : s.bufs) {
    if (b.offset == 0) return &b;
    NtxBuffer*& pick = b.dirty ? dirty : clean;
    if (!pick || b.stamp < pick->stamp) pick = &b;
  }
  if (clean) return clean;
  if (s.writeError) return nullptr;
  bool kept = store_usable(s) && ntx_store_put(slot_number(s), dirty->offset, dirty->data.get(), true);
  if (!kept && !write_buffer(s, *dirty)) return nullptr;
  dirty->dirty = false;
  return dirty;
}

NtxBuffer* find_buffer(NtxSlot& s, std::uint32_t off) {
  for (auto& b : s.bufs)
    if (b.offset == off) return &b;
  return nullptr;
}

// A buffer chosen for the page and the page read into it.
NtxBuffer* read_buffer(NtxSlot& s, std::uint32_t off) {
  NtxBuffer* b = choose_buffer(s);
  if (!b) return nullptr;
  b->offset = 0;
  b->dirty = false;
  if (!read_page(s, off, b->data.get())) return nullptr;
  b->offset = off;
  return b;
}

}  // namespace

void ntx_setup(const NtxSettings& set) {
  g_set = set;
  // A slot's page buffers are made when an index first opens in it.
  g_slots = std::vector<NtxSlot>(static_cast<std::size_t>(set.maxOpen));
  ntx_store_setup(set.maxOpen);
  g_update = NtxCursor();
  g_ready = set.maxOpen > 0;
}

void ntx_teardown() {
  g_slots.clear();
  ntx_store_setup(0);
  g_ready = false;
}

const NtxSettings& ntx_settings() { return g_set; }
void ntx_set_clipper(int clipper) { g_set.clipper = clipper; }
bool ntx_ready() { return g_ready; }
NtxCursor& ntx_update_cursor() { return g_update; }

int ntx_free_slot() {
  for (std::size_t i = 0; i < g_slots.size(); ++i)
    if (g_slots[i].fd < 0) return static_cast<int>(i);
  return -1;
}

NtxSlot* ntx_slot(int n) {
  if (n < 0 || n >= static_cast<int>(g_slots.size()) || g_slots[n].fd < 0) return nullptr;
  return &g_slots[n];
}

int ntx_key_size(int slot) { return hdr_u16(ntx_slot(slot)->header, kHdrKeySize); }

int ix_open(const std::string& path, bool shared, int n, NtxOpenMode mode) {
  NtxSlot& s = g_slots[n];
  int fd = plat::OpenRegularFile(path, mode.readOnly ? O_RDONLY : O_RDWR);   // never a FIFO
  int denied = fd < 0 ? (errno ? errno : 1) : open_lock(fd, !shared && !mode.readOnly);
  // A writer of a shared index is let finish its change first: the header,
  // the size and the links checked below must be of one moment.
  if (!denied && shared) denied = range_wait_shared(fd, kLockBase, 1);
  if (denied) {
    if (denied == kLockConflict) denied = EACCES;
    log_errorf("050 Cannot open index %s, error %d", path.c_str(), denied);
    if (fd >= 0) close(fd);
    return denied;
  }
  std::uint8_t h[kNtxHeader];
  if (pread(fd, h, kNtxHeader, 0) != kNtxHeader) {
    log_errorf("100 read error index header %s", path.c_str());
    close(fd);
    return kNtxShortHeader;
  }
  if (!ntx_header_valid(h)) {
    log_errorf("026 Bad magic index %s", path.c_str());
    close(fd);
    return kNtxBadHeader;
  }
  std::memcpy(s.header, h, kNtxHeader);
  if (s.bufs.empty()) s.bufs.resize(static_cast<std::size_t>(g_set.buffers));
  ntx_store_forget(n);
  s.fd = fd;
  s.shared = shared;
  s.modified = s.locked = false;
  s.writeError = 0;
  s.path = path;
  s.access = 0;
  read_eof(s);
  empty_buffers(s);
  std::string why;
  if (mode.checkLinks && !links_inside(s, &why)) {
    log_errorf("026 Bad magic index %s", path.c_str());
    log_errorf("Index %s: %s", path.c_str(), why.c_str());
    close(fd);
    s.fd = -1;
    return kNtxBadHeader;
  }
  if (shared) range_unlock(fd, kLockBase, 1);
  return 0;
}

int ix_close(int n) {
  NtxSlot* s = ntx_slot(n);
  if (!s) return 0;
  const int r = ix_flush(n);
  if (s->locked) range_unlock(s->fd, kLockBase, 1);
  close(s->fd);
  ntx_store_forget(n);
  s->fd = -1;
  s->locked = false;
  return r;
}

int ix_lock(int n) {
  if (int r = ntx_refused(n)) return r;
  NtxSlot& s = g_slots[n];
  if (!s.shared) return 0;
  int r = range_lock(s.fd, kLockBase, 1);
  if (r == kLockConflict) return kNtxLocked;
  if (r != 0) {
    log_errorf("606 Error %d locking index", r);
    return -r;
  }
  s.locked = true;
  ntx_store_forget(n);
  if (pread(s.fd, s.header, kNtxHeader, 0) != kNtxHeader || !ntx_header_valid(s.header)) {
    ix_unlock(n);
    return kNtxBadPage;
  }
  read_eof(s);
  s.modified = false;
  empty_buffers(s);
  return 0;
}

void ix_unlock(int n) {
  NtxSlot& s = g_slots[n];
  if (!s.shared || !s.locked) return;
  ix_flush(n);
  if (s.modified) {
    set_u16(s.header + kHdrVersion, static_cast<std::uint16_t>(hdr_u16(s.header, kHdrVersion) + 1));
    ntx_write_header(n);
  }
  range_unlock(s.fd, kLockBase, 1);
  s.locked = false;
}

// A buffer whose page could not be written keeps it, dirty.
int ix_flush(int n) {
  NtxSlot* s = ntx_slot(n);
  if (!s) return 0;
  // After a failed write nothing more is written: the file keeps the state
  // it had, which every page written so far still agrees with.
  if (s->writeError) return kNtxWriteFail;
  int r = 0;
  for (auto& b : s->bufs) {
    if (!b.offset || !b.dirty) continue;
    if (!write_buffer(*s, b)) {
      r = kNtxWriteFail;
      continue;
    }
    b.offset = 0;
    b.dirty = false;
  }
  // The buffers' pages went to the store as they were written, so the
  // store's changed copies are the pages no buffer held.
  if (r == 0 && !ntx_store_flush(n)) r = kNtxWriteFail;
  // A failed sync may have dropped pages the cache had: a later sync would
  // not say so, so the index is used no more, as after a failed write.
  if (fdatasync(s->fd) != 0 && r == 0) {
    note_write_error(*s, errno);
    r = kNtxWriteFail;
  }
  return r;
}

bool ntx_write_page(int n, std::uint32_t off, const std::uint8_t* data) {
  NtxSlot& s = g_slots[n];
  return s.fd >= 0 && !s.writeError && write_page_at(s, off, data);
}

int ix_mark_changing(int n, bool on) {
  NtxSlot& s = g_slots[n];
  const std::uint8_t mark = on ? 1 : 0;
  if (pwrite(s.fd, &mark, 1, kHdrChanging) == 1) return 0;
  note_write_error(s, errno ? errno : ENOSPC);
  return kNtxWriteFail;
}

bool ix_marked(int n) {
  std::uint8_t mark = 0;
  return pread(g_slots[n].fd, &mark, 1, kHdrChanging) == 1 && mark != 0;
}

int ix_reset(int n) {
  NtxSlot& s = g_slots[n];
  empty_buffers(s);
  ntx_store_forget(n);
  NtxNode empty;
  std::uint8_t page[kNtxPage] = {};
  ntx_encode(s.header, empty, page);
  // In this order a stop at any step leaves pages that hold together, and
  // the mark still set.
  if (!write_page_at(s, kNtxPage, page)) return kNtxWriteFail;
  set_u32(s.header + kHdrRoot, kNtxPage);
  set_u32(s.header + kHdrFree, 0);
  if (!ntx_write_header(n)) return kNtxWriteFail;
  if (ftruncate(s.fd, 2 * kNtxPage) != 0) {
    note_write_error(s, errno);
    return kNtxWriteFail;
  }
  read_eof(s);
  return 0;
}

int ntx_refused(int n) {
  NtxSlot* s = ntx_slot(n);
  if (!s || !s->writeError) return 0;
  log_errorf("Index %s is not used: a page could not be written, error %d", s->path.c_str(), s->writeError);
  return kNtxWriteFail;
}

void ix_flush_all() {
  for (std::size_t i = 0; i < g_slots.size(); ++i) ix_flush(static_cast<int>(i));
}

// A page no buffer holds is served from the store where it may be, without
// taking a buffer: a search reads many pages and changes none.
const std::uint8_t* ntx_peek_page(int n, std::uint32_t off) {
  NtxSlot& s = g_slots[n];
  if (off == 0 || off % kNtxPage) return nullptr;
  ++s.access;
  NtxBuffer* b = find_buffer(s, off);
  if (!b && store_usable(s)) {
    if (const std::uint8_t* kept = ntx_store_find(n, off)) return kept;
    std::uint8_t page[kNtxPage];
    if (pread(s.fd, page, kNtxPage, off) != kNtxPage) return nullptr;
    if (ntx_store_put(n, off, page, false)) return ntx_store_find(n, off);
  }
  if (!b) b = read_buffer(s, off);
  if (!b) return nullptr;
  b->stamp = s.access;
  return b->data.get();
}

std::uint8_t* ntx_edit_page(int n, std::uint32_t off) {
  NtxSlot& s = g_slots[n];
  if (off == 0 || off % kNtxPage) return nullptr;
  ++s.access;
  NtxBuffer* b = find_buffer(s, off);
  if (!b) b = read_buffer(s, off);
  if (!b) return nullptr;
  b->stamp = s.access;
  s.modified = true;
  b->dirty = true;
  return b->data.get();
}

bool ntx_get_page(int n, std::uint32_t off, std::uint8_t* out) {
  const std::uint8_t* p = ntx_peek_page(n, off);
  if (p) std::memcpy(out, p, kNtxPage);
  return p != nullptr;
}

int ntx_put_page(int n, std::uint32_t off, const std::uint8_t* data) {
  NtxSlot& s = g_slots[n];
  if (off == 0 || off % kNtxPage) return kNtxWriteFail;
  NtxBuffer* b = find_buffer(s, off);
  if (!b) b = choose_buffer(s);
  if (!b) return kNtxNoBuffer;
  s.modified = true;
  ++s.access;
  b->offset = off;
  b->stamp = s.access;
  b->dirty = true;
  std::memcpy(b->data.get(), data, kNtxPage);
  // A page new to the file goes to disk at once: whatever links to it is
  // written later.
  if (off >= s.diskEnd) {
    if (!write_buffer(s, *b)) return kNtxWriteFail;
    b->dirty = false;
  }
  return 1;
}

bool ntx_write_header(int n) {
  NtxSlot& s = g_slots[n];
  s.modified = true;
  if (pwrite(s.fd, s.header, kNtxHeader, 0) == kNtxHeader) return true;
  note_write_error(s, errno ? errno : ENOSPC);
  return false;
}

std::uint32_t ntx_alloc_page(int n) {
  NtxSlot& s = g_slots[n];
  std::uint32_t head = hdr_u32(s.header, kHdrFree);
  std::uint8_t page[kNtxPage];
  if (head && ntx_get_page(n, head, page)) {
    std::uint32_t link = get_u32(page + ntx_free_link_pos(s.header));
    if (link % kNtxPage) {
      log_errorf("392 WARNING: Index free list invalid");
      set_u32(s.header + kHdrFree, 0);
    } else {
      set_u32(s.header + kHdrFree, link);
      if (ntx_write_header(n)) return head;
    }
  }
  std::uint32_t off = s.eof;
  s.eof += kNtxPage;
  return off;
}

void ntx_release_page(int n, std::uint32_t off) {
  NtxSlot& s = g_slots[n];
  std::uint8_t page[kNtxPage];
  std::memset(page, 'F', sizeof page);
  set_u32(page + ntx_free_link_pos(s.header), hdr_u32(s.header, kHdrFree));
  bool ok = ntx_put_page(n, off, page) == 1;
  set_u32(s.header + kHdrFree, off);
  if (!ok || !ntx_write_header(n)) {
    log_errorf("611 WARNING: Write error (.NTX free list)");
    set_u32(s.header + kHdrFree, 0);
  }
}
