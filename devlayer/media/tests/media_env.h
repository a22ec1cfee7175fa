// Fixture of the stream tests: the layer environment with a recording client,
// a scratch directory for files and checks of the last error report.
#pragma once
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "../../core/tests/layer_env.h"
#include "velim/errors.h"
#include "velim/stream.h"
#include "velim/streammgr.h"
#include "stream_ref.h"

using Bytes = std::vector<unsigned char>;

class MediaEnv : public LayerEnv {
 public:
  std::string Path(const std::string& name) const { return windir_ + "/" + name; }

  static void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }

  static Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Bytes 0, 1, 2, ... (mod 251) from 'from', so a misplaced byte shows.
  static Bytes Pattern(size_t n, size_t from = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((from + i) % 251);
    return b;
  }

  // The last report came from source with code and contains text.
  void ExpectError(const char* source, int code, const std::string& text) {
    EXPECT_EQ(LastError(), FileToHelpIndex(source, code)) << LastText();
    EXPECT_NE(LastText().find(text), std::string::npos) << LastText();
  }

  // Reads the whole stream in pieces of 'chunk'.
  static Bytes ReadAll(CStream& s, long chunk, bool* ok = nullptr) {
    Bytes all;
    std::vector<unsigned char> buf(static_cast<size_t>(chunk));
    for (int guard = 0; guard < 1000000; ++guard) {
      long got = 0;
      bool end = false;
      if (!s.Read(buf.data(), chunk, chunk, &got, &end)) {
        if (ok) *ok = false;
        return all;
      }
      all.insert(all.end(), buf.begin(), buf.begin() + got);
      if (end) break;
    }
    if (ok) *ok = true;
    return all;
  }
};

