/*
 * Renders one member disk's SmartReport in two ways. SmartDiskEntry builds a JSON object with
 * every attribute row plus the verdict, word 106 and 4K fields, and SmartDiskText prints a
 * fixed-width table for people. SmartExitBits maps a verdict to the bits the smart command ORs
 * into its exit status. Both renderers treat a report with no attributes as having no SMART data.
 */
#include "cli/smart_report.h"

#include <cstdio>
#include <sstream>

#include "cli/json_text.h"

namespace ririzuv::cli {
namespace {

// Shorter labels are padded to this width; a longer label pushes the later columns to the right.
constexpr int kLabelWidth = 36;  // "B4-Unused Reserved Block Count Total"

// Any value that is neither kYes nor kNo, kUnknown included, falls through to "unknown".
const char* Sector4kWord(Sector4k s) {
  switch (s) {
    case Sector4k::kYes:
      return "yes";
    case Sector4k::kNo:
      return "no";
    case Sector4k::kUnknown:
      break;
  }
  return "unknown";
}

std::string DiskName(int disk) { return disk == 0 ? "HDD1" : "HDD2"; }

}  // namespace

// kGood, and any value outside the listed cases, adds no bits.
int SmartExitBits(SmartVerdict verdict) {
  switch (verdict) {
    case SmartVerdict::kWarning:
      return kSmartWarning;
    case SmartVerdict::kError:
      return kSmartError;
    case SmartVerdict::kGood:
      break;
  }
  return 0;
}

nlohmann::json SmartDiskEntry(int drive, int disk, const std::string& model,
                              const SmartReport& report) {
  nlohmann::json j;
  j["drive"] = drive;
  j["disk"] = DiskName(disk);
  j["model"] = Latin1ToUtf8(model);
  nlohmann::json attributes = nlohmann::json::array();
  for (const SmartAttributeRow& a : report.attributes) {
    attributes.push_back({{"id", a.id},
                          {"name", a.name},
                          {"label", a.label},
                          {"value", a.value},
                          {"worst", a.worst},
                          {"threshold", a.threshold},
                          {"raw", a.raw},
                          {"raw_hex", a.raw_hex},
                          {"status", a.status},
                          {"status_text", a.status_text},
                          {"reason", a.reason},
                          {"shown", a.shown}});
  }
  j["attributes"] = attributes;
  j["health_code"] = report.health_code;
  // Null rather than a verdict name when no attribute was read.
  j["verdict"] = report.attributes.empty() ? nlohmann::json(nullptr)
                                           : nlohmann::json(VerdictName(report.verdict));
  j["word106"] = report.word106_code;
  char hex[8];
  // Only the low 16 bits are printed, as four upper-case hex digits: 0x1A3 becomes "0x01A3". Eight
  // bytes hold the four digits and the terminator.
  std::snprintf(hex, sizeof hex, "%04X", report.word106_code & 0xFFFF);
  j["word106_hex"] = std::string("0x") + hex;
  j["sector_4k"] = Sector4kWord(report.sector_4k);
  return j;
}

std::string SmartDiskText(int drive, int disk, const std::string& model,
                          const SmartReport& report) {
  std::ostringstream s;
  s << "drive " << drive << ", " << DiskName(disk) << ": " << model << "\n";
  if (report.attributes.empty()) {
    s << "  no SMART data\n";
    return s.str();
  }
  // Each row is formatted into this buffer, and snprintf cuts a longer row to 159 characters. The
  // reason is streamed afterwards, so it is never cut.
  char line[160];
  std::snprintf(line, sizeof line, "  %-*s %5s %5s %9s %-12s  %s\n", kLabelWidth, "ID and name",
                "Value", "Worst", "Threshold", "RAW", "Status");
  s << line;
  for (const SmartAttributeRow& a : report.attributes) {
    std::snprintf(line, sizeof line, "  %-*s %5u %5u %9u %-12s  %s", kLabelWidth, a.label.c_str(),
                  a.value, a.worst, a.threshold, a.raw_hex.c_str(), a.status_text.c_str());
    s << line;
    if (!a.reason.empty()) s << " (" << a.reason << ")";
    s << "\n";
  }
  s << "  Verdict:" << report.verdict_text << "\n";
  s << "  " << report.sector_4k_text << " (" << report.sector_4k_hint << ")\n";
  return s.str();
}

}  // namespace ririzuv::cli
