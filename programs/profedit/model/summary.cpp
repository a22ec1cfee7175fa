/*
 * Turns the profile listing into a short readable summary. WriteSummary reads the listing line by
 * line, SummaryOf gives the text for each line, and the collected result replaces the summary file
 * in one step at the end. The output therefore follows the order of the listing.
 */
#include "summary.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "error_text.h"
#include "platform/error.h"
#include "platform/path.h"
#include "profile_files.h"
#include "profile_lines.h"

namespace profedit {
namespace {

constexpr std::string_view kRootCounts[] = {"ToneCount", "TechCount", "LanguageCount", "IPFCount"};

bool Has(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

// The summary's text for one listing line (empty for most).
std::string SummaryOf(std::string_view line) {
  const std::size_t eq = line.rfind('=');
  const std::string_view value = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
  std::string out;
  // The order of these tests matters: "DevCount" also contains "Count", so it has to be caught
  // before the general case.
  if (Has(line, "VelimBuildDate")) {
    out.append(value).append("\n\n");
  } else if (Has(line, "ScanDateTime")) {
    out.append("\nScan Date and Time = ").append(value).append("\n\n");
  } else if (Has(line, "DevCount")) {
    // The technology is the text between the first brackets: "\Techs[R4DxMedia]\DevCount=4" gives
    // R4DxMedia and 4. Without a proper pair the name stays empty.
    const std::size_t open = line.find('['), close = line.find(']');
    const std::string_view tech =
        open != std::string_view::npos && close != std::string_view::npos && close > open
            ? line.substr(open + 1, close - open - 1)
            : std::string_view();
    out.append(tech).append("\t").append(value).append("\tResource(s) Found\n");
  } else if (Has(line, "Count") && eq != std::string_view::npos) {
    // Drops the leading backslash: in "\TechCount=2" the '=' is at 10, so the name is the 9
    // characters from 1. The min keeps the range valid when '=' comes first, giving an empty name.
    const std::string_view name = line.substr(std::min<std::size_t>(1, eq), eq - std::min<std::size_t>(1, eq));
    for (std::string_view count : kRootCounts)
      if (Has(line, count)) out.append(name).append("\t").append(value).append("\n");
  }
  return out;
}

}  // namespace

void WriteSummary() {
  std::string summary;
  // A listing that cannot be read leaves the old summary, not an empty one.
  if (!ForEachLine(kProfileText, "Could not open the file '%s' to create summary. %s",
                   [&](std::string_view text, std::string_view) { summary += SummaryOf(text); }))
    return;
  if (!plat::WriteFileAtomic(kSummaryFile, summary, plat::Sync::Unforced))
    ShowError(Printf("Unable to create the resource summary '%s'. %s", kSummaryFile,
                     SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
}

}  // namespace profedit
