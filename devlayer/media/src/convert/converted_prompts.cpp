// CConvertedPrompts: which plays qualify, the whole conversion and the LRU.
#include "converted_prompts.h"
#include <sys/stat.h>

#include <string>
#include <vector>
#include "velim/converter.h"

namespace {

// 32 MB hold some 3 hours of 6 kHz ADPCM; 2 MB of source are about two
// minutes of 8 kHz 16-bit audio, converted in some 20 ms.
constexpr size_t kSharedCapacity = size_t{32} << 20;
constexpr long kSharedMaxSource = 2L << 20;
constexpr long kConvertChunk = 65536;

struct PromptFile {
  std::string name;
  FILETYPE type = FILETYPE_Undefined;
  CDataFormat format;
  long bytes = 0;
};

bool Unset(CStream& stream) {
  long start = 0;
  return !stream.LengthSet() && stream.GetStartPos(&start, UNITS_Tenths) && start == 0;
}

// One member, a wave or raw file read for playing, whole from its start.
bool WholeFile(CStream& played, PromptFile* file) {
  long count = 0;
  CStream* member = nullptr;
  char* name = nullptr;
  bool forWriting = false;
  if (!Unset(played) || !played.GetCount(&count) || count != 1 || !played.GetMember(0, &member) ||
      !member->IsFile() || !Unset(*member) || !member->GetFileName(&name, &forWriting) || forWriting ||
      !member->GetFileType(&file->type) || (file->type != FILETYPE_Wave && file->type != FILETYPE_Raw) ||
      !member->GetFormat(&file->format) || !member->GetByteCount(&file->bytes))
    return false;
  file->name = name;
  return true;
}

std::string Key(const PromptFile& file, const CDataFormat& to) {
  std::string key = file.name;
  for (const CDataFormat* f : {&file.format, &to})
    for (long v : {long{f->GetCoding()}, f->GetSamplesPerSecond(), long{f->GetBitsPerSample()},
                   long{f->GetChannelCount()}})
      key += '\0' + std::to_string(v);
  return key;
}

// What a fresh play of the file would read, from its own descriptor.
bool ConvertWhole(const PromptFile& file, CConverter& converter, std::vector<uint8_t>* out) {
  CStream* source = nullptr;
  CStream* converted = nullptr;
  long expected = 0;
  bool ok = CStreamMgr::OpenFile(&source, file.name.c_str(), file.type, file.format, false) &&
            CStreamMgr::OpenReadableConverter(&converted, *source, converter) &&
            converter.OutputBytesFor(file.bytes, &expected);
  if (ok) out->reserve(static_cast<size_t>(expected) + kConvertChunk);
  for (bool end = false; ok && !end;) {
    const size_t at = out->size();
    out->resize(at + kConvertChunk);
    long got = 0;
    ok = converted->Read(out->data() + at, kConvertChunk, kConvertChunk, &got, &end);
    out->resize(at + static_cast<size_t>(ok ? got : 0));
    if (got == 0) break;
  }
  CStreamMgr::Close(converted);
  CStreamMgr::Close(source);
  out->shrink_to_fit();
  return ok;
}

}  // namespace

CConvertedPrompts::CConvertedPrompts(size_t capacityBytes, long maxSourceBytes)
    : m_Capacity(capacityBytes), m_lMaxSource(maxSourceBytes) {}

CConvertedPrompts& CConvertedPrompts::Shared() {
  static CConvertedPrompts shared(kSharedCapacity, kSharedMaxSource);
  return shared;
}

bool CConvertedPrompts::StampOf(const char* name, Stamp* stamp) {
  struct stat st {};
  if (::stat(name, &st) != 0) return false;
  auto ns = [](const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; };
  *stamp = {st.st_size, st.st_ino, st.st_dev, ns(st.st_mtim), ns(st.st_ctim)};
  return true;
}

bool CConvertedPrompts::Open(CStream** out, CStream& played, CConverter& converter) {
  *out = nullptr;
  PromptFile file;
  Stamp stamp;
  CDataFormat to;
  if (!WholeFile(played, &file) || file.bytes > m_lMaxSource || !StampOf(file.name.c_str(), &stamp) ||
      !converter.GetOutputFormat(&to))
    return true;
  const std::string key = Key(file, to);
  SharedAudio audio = Find(key, stamp);
  if (!audio) {
    auto made = std::make_shared<std::vector<uint8_t>>();
    ++m_lConversions;
    if (!ConvertWhole(file, converter, made.get())) return true;
    // A file stream reads its header and its data through two openings: a
    // file replaced meanwhile may have given them from two versions. Such a
    // conversion is neither kept nor played; the play converts as it goes.
    Stamp after;
    if (!StampOf(file.name.c_str(), &after) || !(after == stamp)) return true;
    audio = std::move(made);
    Keep(key, stamp, audio);
  }
  return CStreamMgr::OpenSharedAudio(out, audio, to);
}

size_t CConvertedPrompts::HeldBytes() const {
  std::lock_guard guard(m_Lock);
  return m_Held;
}

SharedAudio CConvertedPrompts::Find(const std::string& key, const Stamp& stamp) {
  std::lock_guard guard(m_Lock);
  auto it = m_Index.find(key);
  if (it == m_Index.end()) return nullptr;
  if (!(it->second->stamp == stamp)) {
    Drop(it->second);
    return nullptr;
  }
  m_Entries.splice(m_Entries.begin(), m_Entries, it->second);
  return it->second->audio;
}

void CConvertedPrompts::Keep(const std::string& key, const Stamp& stamp, const SharedAudio& audio) {
  if (audio->size() > m_Capacity) return;
  std::lock_guard guard(m_Lock);
  if (auto it = m_Index.find(key); it != m_Index.end()) Drop(it->second);
  m_Entries.push_front({key, stamp, audio});
  m_Index[key] = m_Entries.begin();
  m_Held += audio->size();
  while (m_Held > m_Capacity) Drop(std::prev(m_Entries.end()));
}

void CConvertedPrompts::Drop(std::list<Entry>::iterator entry) {
  m_Held -= entry->audio->size();
  m_Index.erase(entry->key);
  m_Entries.erase(entry);
}
