// What reaches the terminal or a script from device texts: escaped lines, lossless JSON lines.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/monitor_output.h"
#include "cli/printable_text.h"

namespace ririzuv::cli {
namespace {

TEST(PrintableText, ControlAndHighBytesAreEscaped) {
  struct Case {
    std::string raw;
    const char* shown;
  };
  const Case cases[] = {
      {"Dual Bay 2.0", "Dual Bay 2.0"},
      // A title change, a colour and a faked line break must not reach the terminal.
      {"\x1b]0;x\x07", "\\x1B]0;x\\x07"},
      {"a\r\nb", "a\\x0D\\x0Ab"},
      // C1 controls too (0x9B starts a sequence on some terminals); Latin-1 letters stay.
      {std::string("\0\x7f\x9b\xe9", 4), "\\x00\\x7F\\x9B\u00e9"},
      {"C:\\x41", "C:\\\\x41"},  // a backslash cannot pass for an escape
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.raw), c.shown);
  // Report entries hold each device byte as the character of the same code.
  const nlohmann::json entry = {{"model", "\u001b[2J\u00e9\u009b"}, {"drive", 1}, {"v", {"\n"}}};
  EXPECT_EQ(PrintableTexts(entry),
            (nlohmann::json{{"model", "\\x1B[2J\u00e9\\x9B"}, {"drive", 1}, {"v", {"\\x0A"}}}));
}

TEST(MonitorOutput, JsonLinesKeepDeviceBytesAndTextLinesEscapeThem) {
  std::ostringstream json_out;
  MonitorOutput json(json_out, true, [] { return 12.34; });
  json.Event("detected", "ignored", {{"caption", std::string("Box\xE9\x1b", 5)}, {"count", 1}});
  json.Event("stopped", "stopped");
  std::istringstream lines(json_out.str());
  std::string line;
  std::getline(lines, line);
  const auto first = nlohmann::json::parse(line);
  EXPECT_EQ(first["event"], "detected");
  EXPECT_EQ(first["time"], 12.3);
  EXPECT_EQ(first["count"], 1);
  EXPECT_EQ(first["caption"], "Box\u00E9\u001B") << "each byte is the character of its code";
  std::getline(lines, line);
  EXPECT_EQ(nlohmann::json::parse(line), (nlohmann::json{{"event", "stopped"}, {"time", 12.3}}));

  std::ostringstream text_out;
  MonitorOutput text(text_out, false, [] { return 1.0; });
  text.Event("detected", "Device1: Box\r\n[   2.0s] fake");
  EXPECT_EQ(text_out.str(), "[   1.0s] Device1: Box\\x0D\\x0A[   2.0s] fake\n");
  EXPECT_TRUE(text.ok());
  text_out.setstate(std::ios::badbit);
  EXPECT_FALSE(text.ok());
}

}  // namespace
}  // namespace ririzuv::cli

#include "cli/probe_report.h"

namespace ririzuv::cli {
namespace {

TEST(ProbeComplaint, OnlyDrivesThatAnsweredOnceOrWereNamedAreComplainedAbout) {
  const DriveProbe absent{};
  const DriveProbe plain_disk{.opened = true, .failure = ControllerResult::kNoReply};
  const DriveProbe stopped{
      .opened = true, .answered_identification = true, .failure = ControllerResult::kNoReply};
  const DriveProbe no_box{.opened = true, .answered_identification = true, .no_enclosure = true};
  const DriveProbe fine{.opened = true, .answered_identification = true};
  struct Case {
    DriveProbe probe;
    bool asked;
    std::optional<std::string> complaint;
  };
  const Case cases[] = {
      {absent, false, std::nullopt},
      {absent, true, "drive 3: cannot be opened"},
      {plain_disk, false, std::nullopt},
      {plain_disk, true, "drive 3: no reply from the controller (F2)"},
      {stopped, false, "drive 3: no reply from the controller (F2)"},
      {no_box, false, std::nullopt},
      {no_box, true, "drive 3: not an enclosure"},
      {fine, true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ProbeComplaint(3, c.probe, c.asked), c.complaint);
  EXPECT_EQ(ControllerResultText(static_cast<ControllerResult>(0x37)),
            "the controller refused the command (37)");
}

}  // namespace
}  // namespace ririzuv::cli
