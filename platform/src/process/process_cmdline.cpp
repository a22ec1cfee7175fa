// Windows command-line splitting and joining. The program name is taken
// as it stands (up to the closing quote, or the first blank); the arguments
// follow the backslash and quote rules: 2n backslashes before a quote give n
// and the quote toggles quoting, 2n+1 give n and a literal quote, and in a
// run of quotes every third one is literal. Leading blanks are skipped.
#include "platform/process.h"

namespace plat {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Reads the program name at 'i'; leaves 'i' at the first argument.
std::string ProgramName(std::string_view s, std::size_t& i) {
  std::string name;
  if (s[i] == '"') {
    std::size_t end = s.find('"', i + 1);
    if (end == std::string_view::npos) end = s.size();
    name = s.substr(i + 1, end - i - 1);
    i = end < s.size() ? end + 1 : end;
  } else {
    std::size_t start = i;
    while (i < s.size() && !Blank(s[i])) ++i;
    name = s.substr(start, i - start);
  }
  while (i < s.size() && Blank(s[i])) ++i;
  return name;
}

// Reads one argument at 'i' by the backslash and quote rules.
std::string Argument(std::string_view s, std::size_t& i) {
  std::string arg;
  int quotes = 0;   // odd: inside quotes
  while (i < s.size() && (quotes % 2 != 0 || !Blank(s[i]))) {
    if (s[i] == '\\') {
      std::size_t n = 0;
      while (i < s.size() && s[i] == '\\') ++n, ++i;
      if (i < s.size() && s[i] == '"') {
        arg.append(n / 2, '\\');
        if (n % 2 == 1) {
          arg += '"';
          ++i;
        }
      } else {
        arg.append(n, '\\');
      }
      continue;
    }
    if (s[i] != '"') {
      arg += s[i++];
      continue;
    }
    ++quotes;
    ++i;
    while (i < s.size() && s[i] == '"') {
      if (++quotes == 3) {
        arg += '"';
        quotes = 0;
      }
      ++i;
    }
    if (quotes == 2) quotes = 0;
  }
  while (i < s.size() && Blank(s[i])) ++i;
  return arg;
}

void AppendQuoted(std::string& out, const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    out += arg;
    return;
  }
  out += '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view cmdline) {
  std::vector<std::string> argv;
  std::size_t i = 0;
  while (i < cmdline.size() && Blank(cmdline[i])) ++i;
  if (i == cmdline.size()) return argv;
  argv.push_back(ProgramName(cmdline, i));
  while (i < cmdline.size()) argv.push_back(Argument(cmdline, i));
  return argv;
}

// The program name cannot hold a quote; it is written quoted when it has blanks.
std::string JoinCommandLine(const std::vector<std::string>& argv) {
  std::string out;
  for (std::size_t k = 0; k < argv.size(); ++k) {
    if (k > 0) {
      out += ' ';
      AppendQuoted(out, argv[k]);
    } else if (argv[0].empty() || argv[0].find_first_of(" \t") != std::string::npos) {
      out += '"' + argv[0] + '"';
    } else {
      out += argv[0];
    }
  }
  return out;
}

}  // namespace plat
