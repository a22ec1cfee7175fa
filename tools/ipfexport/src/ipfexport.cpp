// ipfexport [-g<level>] infile: explodes an indexed prompt file into
// <prompt number>.VOX files and a list file <name>.lst in the current folder.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "velim/ipfformat.h"
#include "platform/process.h"

namespace {

constexpr std::size_t kCopyBuffer = 60000;
constexpr std::size_t kMaxComment = 1023;

// Process exit codes: ReadDirectory's result passes through Run and main unchanged, so changing a
// value changes what callers of the tool see.
enum Exit { kOk = 0, kFailed = 1, kCannotOpen = 4, kNoHeader = 5, kNoDirectory = 6 };

int Usage() {
  std::fputs(
      "\nusage: ipfexport infile\n"
      "\tinfile is the name of the IPF file to be exploded.\n"
      "\n\tPrompts will be saved in individual files in the\n"
      "\tcurrent directory.  File names are <prompt number>.vox.\n"
      "\tA list file (<IPF name>.lst) will be created with the\n"
      "\tnames of each of the prompt files and any comments found\n"
      "\tin the IPF file.  This file can be used to create an IPF\n"
      "\tfile with the ipfbuild utility.\n\n",
      stdout);
  return kFailed;
}

// The system's text for the last error, after an "Error is " message.
void ErrorIs(int error) {
  // Callers print their own message to stdout first; the flush keeps it ahead of this one on
  // stderr.
  std::fflush(stdout);
  std::fprintf(stderr, "Error is : %s\n", std::strerror(error));
}

struct PathParts {
  std::string dir, file, ext;
};

// Splits at the last slash, backslash or colon, then at the last dot of what follows, so a dot in
// a folder name does not count. "../p.ipf" gives "../", "p" and ".ipf"; the three parts joined
// give the path again.
PathParts SplitPath(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/:");
  PathParts p;
  p.dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  p.file = dot == std::string::npos ? name : name.substr(0, dot);
  p.ext = dot == std::string::npos ? "" : name.substr(dot);
  return p;
}

// Runs one export: the directory is loaded, the list started, then each slot is written in turn.
// in_ stays open for the whole run and is closed by the destructor, as is list_ when Run stops
// early. path_ is not copied, so the string must outlive the object.
class Exporter {
 public:
  Exporter(const char* path, int logLevel) : path_(path), log_(logLevel) {}
  ~Exporter() {
    if (in_) std::fclose(in_);
    if (list_) std::fclose(list_);
  }
  int Run();

 private:
  int ReadDirectory();
  void CreateList();
  int ExportPrompt(long k, const ipf::Slot& slot);
  int CopyAudio(const ipf::Slot& slot, std::FILE* out, const char* name);
  void ListLine(const ipf::Slot& slot, const char* name);

  const char* path_;
  int log_;
  std::FILE* in_ = nullptr;
  std::FILE* list_ = nullptr;
  ipf::Header header_;
  std::vector<ipf::Slot> slots_;
};

// Opens the input and fills header_ and slots_, with a separate exit code for each stage that
// fails. in_ is left open for the comments and audio.
int Exporter::ReadDirectory() {
  in_ = std::fopen(path_, "rb");
  if (!in_) {
    std::printf("\nCan not open pbank40 file %s\n", path_);
    return kCannotOpen;
  }
  // fread need not set errno at the end of a file, so clearing it makes a file that is merely
  // short report error 0.
  errno = 0;
  std::uint8_t raw[ipf::kHeaderSize];
  std::size_t got = std::fread(raw, 1, sizeof raw, in_);
  if (got != sizeof raw) {
    // Saved at once because the printf below may change errno.
    int error = errno;
    std::printf("Disk read error %d on pbank40 file %s header\n", error, path_);
    ErrorIs(error);
    if (log_ > 0) std::printf("xfrcnt=%d, sizeof header=%d\n", int(got), int(sizeof raw));
    return kNoHeader;
  }
  header_ = ipf::DecodeHeader(raw);
  // Turned away before the count is used to read the slots.
  if (header_.maxPrompts < 0) {
    std::printf("\nUnable to allocate buffer for prompt directory\n");
    return kFailed;
  }
  long read = 0;
  errno = 0;
  if (!ipf::ReadSlots(in_, header_.maxPrompts, &slots_, &read)) {
    int error = errno;
    std::printf("Disk read error %d on pbank40 file %s directory\n", error, path_);
    ErrorIs(error);
    // read counts slots, so it is scaled to bytes: 3 slots of 5 print 36 against 60.
    if (log_ > 0)
      std::printf("xfrcnt=%d, sizeof dir=%lld\n", int(read * ipf::kSlotSize),
                  static_cast<long long>(ipf::kSlotSize) * header_.maxPrompts);
    return kNoDirectory;
  }
  return kOk;
}

// The list goes to the current folder under the input's bare name: "../p.ipf" gives "p.lst".
// Failing to open it does not end the export; list_ stays null and the prompts are written without
// a list.
void Exporter::CreateList() {
  PathParts parts = SplitPath(path_);
  if (log_ > 0)
    std::printf("\ndrive %s, dir %s, file %s, ext %s\n", "", parts.dir.c_str(), parts.file.c_str(),
                parts.ext.c_str());
  std::string listName = parts.file + ".lst";
  std::printf("\n Creating list file %s\n", listName.c_str());
  list_ = std::fopen(listName.c_str(), "w");
  if (!list_) {
    int error = errno;
    std::printf("\nError %d opening list file\n", error);
    ErrorIs(error);
    return;
  }
  // ipfbuild skips lines that start with #, so the list can be fed back to it with this heading in
  // place.
  std::fprintf(list_, "# Prompt list from %s, created by ipfexport\n\n", path_);
}

// Moves the read position of in_ to the comment, so the audio copy has to seek for itself
// afterwards.
void Exporter::ListLine(const ipf::Slot& slot, const char* name) {
  if (!list_) return;
  if (slot.commentOffset == 0) {
    std::fprintf(list_, "%s\n", name);
    return;
  }
  std::string comment;
  if (std::fseek(in_, slot.commentOffset, SEEK_SET) != 0) {
    if (log_ > 0) std::printf("\nError reading comment at offset %ld\n", long(slot.commentOffset));
    return;
  }
  if (!ipf::ReadComment(in_, slot.commentOffset, kMaxComment, &comment)) {
    if (log_ > 0) std::printf("\nError reading comment\n");
    return;
  }
  std::fprintf(list_, "%s  %s\n", name, comment.c_str());
}

// Copies slot.size bytes from the slot's offset to out, which the caller opens and closes. On
// failure the part already written stays in the file.
int Exporter::CopyAudio(const ipf::Slot& slot, std::FILE* out, const char* name) {
  if (std::fseek(in_, slot.offset, SEEK_SET) != 0) {
    int error = errno;
    std::printf("\nError seeking in file %s = %d\n", path_, error);
    ErrorIs(error);
    return kFailed;
  }
  std::vector<char> buf(kCopyBuffer);
  long remaining = slot.size;
  while (remaining > 0) {
    std::printf(".");
    // A prompt of 130000 bytes goes in pieces of 60000, 60000 and 10000, with a dot printed for
    // each.
    std::size_t want = remaining < long(kCopyBuffer) ? std::size_t(remaining) : kCopyBuffer;
    errno = 0;
    std::size_t got = std::fread(buf.data(), 1, want, in_);
    // Seeking past the end of a file can succeed, so an offset beyond the input is found out here,
    // with error 0.
    if (got == 0) {
      int error = errno;
      std::printf("\nError %d reading input file\n", error);
      ErrorIs(error);
      return kFailed;
    }
    if (std::fwrite(buf.data(), 1, got, out) != got) {
      int error = errno;
      std::printf("\nError writing file %s = %d\n", name, error);
      ErrorIs(error);
      return kFailed;
    }
    remaining -= long(got);
    // Reached after a short read: the bytes that were there have been written, but the slot claims
    // more than the file holds.
    if (remaining > 0 && std::feof(in_)) {
      std::printf("\nERROR...end of input file reached\n");
      return kFailed;
    }
  }
  return kOk;
}

// Creates a file for empty slots too, so line k of the rebuilt list still stands for prompt k.
int Exporter::ExportPrompt(long k, const ipf::Slot& slot) {
  char name[32];
  std::snprintf(name, sizeof name, "%ld.VOX", k);
  // Blanks out 42 columns and returns to the line's start, so the progress text overwrites that of
  // the prompt before.
  std::printf("\r%42s\r Creating prompt %s ", "", name);
  std::FILE* out = std::fopen(name, "wb");
  if (!out) {
    int error = errno;
    std::printf("\nError opening file %s = %d\n", name, error);
    ErrorIs(error);
    return kFailed;
  }
  int result = kOk;
  // A negative size is treated like an empty slot: a file of zero bytes and a list line without
  // comment.
  if (slot.Empty() || slot.size < 0) {
    if (list_) std::fprintf(list_, "%s\n", name);
  } else {
    if (log_ > 0) std::printf(" <size = %ld> ", long(slot.size));
    ListLine(slot, name);
    result = CopyAudio(slot, out, name);
  }
  // Closing writes out buffered data, so a full disk may show only here. The file is closed in
  // either case, but an earlier failure is not reported twice.
  if (std::fclose(out) != 0 && result == kOk) {
    int error = errno;
    std::printf("\nError writing file %s = %d\n", name, error);
    ErrorIs(error);
    result = kFailed;
  }
  if (result == kOk && log_ > 0) std::printf("\n");
  return result;
}

// Stops at the first prompt that fails and returns its code; files written up to then remain.
int Exporter::Run() {
  if (int r = ReadDirectory(); r != kOk) return r;
  CreateList();
  for (long k = 1; k <= long(slots_.size()); ++k)
    if (int r = ExportPrompt(k, slots_[std::size_t(k - 1)]); r != kOk) return r;
  if (list_ && std::fclose(list_) != 0) {
    // The stream is gone even when fclose fails, so the pointer is cleared on both paths to keep
    // the destructor from closing it again.
    list_ = nullptr;
    std::printf("\nError %d opening list file\n", errno);
    return kFailed;
  }
  list_ = nullptr;
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  int logLevel = 0;
  int i = 1;
  // Takes -g or -G with exactly one digit, so "-g" and "-g12" both give the usage text. The checks
  // run left to right, so a lone "-" stops at a[1] and nothing is read past its end. The last
  // level given counts.
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const char* a = argv[i];
    if (std::tolower(static_cast<unsigned char>(a[1])) != 'g' ||
        !std::isdigit(static_cast<unsigned char>(a[2])) || a[3] != '\0')
      return Usage();
    logLevel = a[2] - '0';
  }
  if (i >= argc) return Usage();
  // The temporary Exporter is destroyed at the end of this statement, so its files are closed
  // before main goes on.
  int result = Exporter(argv[i], logLevel).Run();
  std::fflush(stdout);
  return result;
}
