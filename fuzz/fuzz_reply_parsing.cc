// Arbitrary reply sectors through everything that reads them: the channel's reply recognition
// and status, and the status model's decoders and texts. The input (zero-padded to 512 bytes)
// serves as the controller's answer and as the identification image; a status record that the
// input also fills stands for whatever an earlier poll left behind.
//
// Besides memory errors, these must hold for any input:
// - the channel's result agrees with the reply's signatures and normalised status byte;
// - a normalised status is one the product knows, or 0xF4;
// - the member decoders leave exactly one state per disk and report only rebuild bits;
// - texts stay within their fields.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "device/controller_channel.h"
#include "device/sector_command_frame.h"
#include "device/transport.h"
#include "enclosure/array_answer_decoder.h"
#include "enclosure/enclosure_info_decoder.h"
#include "enclosure/enclosure_status.h"
#include "enclosure/firmware_revision.h"
#include "enclosure/member_status_decoder.h"
#include "enclosure/status_texts.h"
#include "form/ui_port.h"
#include "platform/clock.h"
#include "platform/drive_io.h"

namespace {

using ririzuv::ControllerResult;
using ririzuv::Disk;
using ririzuv::DiskState;
using ririzuv::DiskText;
using ririzuv::DiskTextKind;
using ririzuv::EnclosureStatus;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A drive whose sector 17 holds the input from the first read on, so every poll sees it.
class ReplyDrive final : public ririzuv::DriveIo {
 public:
  explicit ReplyDrive(const std::array<uint8_t, 512>& reply) : reply_(reply) {}
  ririzuv::DriveOpenResult Open(unsigned, ririzuv::DriveAccess) override {
    return {1, 0, "fuzz drive"};
  }
  bool Execute(int, const ririzuv::ScsiCommand& command, std::span<uint8_t> data) override {
    if (command.opcode() != ririzuv::ScsiOpcode::kRead10 || data.size() < 512) return false;
    if (command.lba() == ririzuv::kReplyLba) {
      std::copy(reply_.begin(), reply_.end(), data.begin());
    } else {
      std::fill(data.begin(), data.end(), 0);
    }
    return true;
  }
  void Close(int) override {}

 private:
  const std::array<uint8_t, 512>& reply_;
};

bool KnownStatus(uint8_t s) {
  static constexpr std::array<uint8_t, 9> kKnown = {0x00, 0x10, 0x20, 0xC0, 0xD0,
                                                    0xE0, 0xF0, 0xFF, 0xF4};
  return std::find(kKnown.begin(), kKnown.end(), s) != kKnown.end();
}

// The channel: an ATA fetch (a limit of 3 polls, cheap when nothing answers) and a flash read.
void ThroughChannel(const std::array<uint8_t, 512>& sector) {
  ReplyDrive drive(sector);
  ririzuv::ManualClock clock;
  ririzuv::NullUi ui;
  ririzuv::ControllerChannel channel(drive, clock, ui);
  channel.selection().current_drive = 0;

  const std::optional<uint8_t> kind = ririzuv::BridgeKindOfReply(sector);
  Check(!kind || *kind <= 1);
  const uint8_t status = ririzuv::NormalizeControllerStatus(sector[ririzuv::reply::kStatus]);
  Check(KnownStatus(status));

  std::array<uint8_t, 512> out{};
  const ControllerResult r = channel.FetchAtaData(0xD0, 0, 1, out);
  Check(out == sector);  // the sector is handed out whatever the result
  if (!kind) {
    Check(r == ControllerResult::kNoReply);
  } else {
    Check(channel.LastBridgeKind() == *kind);
    Check(ririzuv::ToByte(r) == (status == ririzuv::kStatusExecuted ? 0 : status));
  }

  // Without a reply the flash read would only poll out its 3-second limit, as the fetch did.
  if (!kind) return;
  const ririzuv::DriveHandle handle = ririzuv::OpenDriveHandle(drive, 0);
  std::array<uint8_t, 128> chunk{};
  chunk.fill(0xA5);
  if (channel.ReadFlashChunk(handle, 0x1FF80, chunk) == ControllerResult::kDone) {
    Check(std::equal(chunk.begin(), chunk.end(), sector.begin() + ririzuv::reply::kData));
  } else {
    Check(std::all_of(chunk.begin(), chunk.end(), [](uint8_t b) { return b == 0xA5; }));
  }
}

void CheckMembers(const EnclosureStatus& record, uint8_t activity) {
  Check((activity & ~ririzuv::activity_flag::kRunningMask) == 0);
  for (Disk d : ririzuv::kDisks) {
    const uint8_t bits = ririzuv::MemberFlag(d, ririzuv::DiskStateOf(record.member_flags(), d));
    Check(bits != 0);
    const uint8_t nibble =
        d == Disk::kHdd1 ? (record.member_flags() & 0x0F) : (record.member_flags() & 0xF0);
    Check(nibble == bits);  // exactly one state per disk
  }
}

void Texts(const EnclosureStatus& record, ririzuv::IdentificationImage image) {
  for (Disk d : ririzuv::kDisks) {
    Check(DiskText(record.model(d), DiskTextKind::kModel).size() <= record.model(d).size());
    Check(DiskText(record.serial(d), DiskTextKind::kSerial).size() <= record.serial(d).size());
    Check(!ririzuv::CapacityText(record.capacity(d)).empty());
  }
  Check(!ririzuv::CapacityText(record.configured_capacity()).empty());
  (void)ririzuv::ModeName(record.mode_code());
  (void)ririzuv::LinkSpeedText(record.bytes[ririzuv::status_offset::kLinkSpeeds] & 0x0F);

  const std::string revision = ririzuv::FirmwareRevisionText(image);
  Check(revision.size() == 8);
  Check(ririzuv::FirmwareRevisionEventText(image).size() == 12);
  (void)ririzuv::FirmwareSwitchesOf(revision, ririzuv::IsHybrid(image));
  const auto model = image.subspan<ririzuv::identification_offset::kEnclosureModel,
                                   ririzuv::identification_offset::kEnclosureModelWidth>();
  Check(DiskText(model, DiskTextKind::kModelZerosAsSpaces).size() <= model.size());
}

// Fields of odd widths too, cut from the input where its first bytes say.
void OddFields(std::span<const uint8_t, 512> bytes) {
  const size_t start = bytes[2] * 2u % 512;
  const size_t width = std::min<size_t>(bytes[3] % 48, 512 - start);
  const auto field = bytes.subspan(start, width);
  for (DiskTextKind kind :
       {DiskTextKind::kSerial, DiskTextKind::kModel, DiskTextKind::kModelZerosAsSpaces}) {
    Check(DiskText(field, kind).size() <= width);
  }
}

void ThroughDecoders(const std::array<uint8_t, 512>& sector) {
  const ririzuv::ControllerAnswer answer(sector);
  const ririzuv::IdentificationImage image(sector);
  const uint8_t drive_number = sector[0] % 10;

  for (bool stale : {false, true}) {
    EnclosureStatus record;
    if (stale) record.bytes = sector;

    EnclosureStatus polled = record;
    CheckMembers(polled, ririzuv::DecodeMemberStatus(answer, image, polled));
    Check(polled.mode_code() == ririzuv::ModeCodeFromAnswer(sector[ririzuv::member_answer::kMode]));
    (void)ririzuv::DecodeRebuildProgress(answer, polled);
    (void)ririzuv::RebuildPercentOf(answer);
    ririzuv::DecodeEnclosureInfo(answer, polled);
    Texts(polled, image);

    EnclosureStatus detected = record;
    CheckMembers(detected,
                 ririzuv::DecodeMemberStatusAtDetection(answer, image, drive_number, detected));
    Check(detected.IsValidFor(drive_number));
    ririzuv::DecodeConfiguredCapacityAtDetection(image, answer, detected);
    ririzuv::DecodeConfiguredCapacityAtDetection(image, std::nullopt, detected);
    ririzuv::DecodeEnclosureInfoAtDetection(image, detected);
    Texts(detected, image);
  }
  OddFields(sector);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::array<uint8_t, 512> sector{};
  std::copy_n(data, std::min(size, sector.size()), sector.begin());
  ThroughChannel(sector);
  ThroughDecoders(sector);
  return 0;
}
