// The status poll: Timer2 arms and requests it, PollEnclosures asks each checked enclosure and
// decodes the answers into its status record.
//
// Panels 0 to 3 of the status bar carry a trace of where the poll is, for support: "0x," .. "5x,"
// mark the steps of PollEnclosures, "1y," and "2x," the enclosure-information query of PollOne,
// "NN,yy," and "NN,yz," the start and end of rebuild pass NN, "y0" .. "y3" the array and member
// queries of that pass; each is followed by the poll counter in hex.
#include "enclosure/array_answer_decoder.h"
#include "enclosure/enclosure_info_decoder.h"
#include "enclosure/member_status_decoder.h"
#include "enclosure/scan_report_decoder.h"
#include "enclosure/status_texts.h"
#include "form/control_names.h"
#include "monitor/monitor.h"

namespace ririzuv {

void Monitor::Timer2Timer() {
  // The quiet period after a device change holds off the detection, not the polls: the
  // enclosures that are there keep being watched while other devices come and go.
  if (!flags.DetectBusy && !flags.PollBusy && !flags.MaintenanceBusy && !flags.ShuttingDown) {
    if (flags.WorkRequest.load() & work::kPollArmed) {
      flags.WorkRequest |= work::kPoll;
      flags.wake.Notify();
    } else {
      flags.WorkRequest = work::kPollArmed;  // drops whatever was still pending
    }
  } else if (flags.MaintenanceBusy) {
    flags.WorkRequest &= static_cast<uint8_t>(~work::kPollArmed);
  }
}

Monitor::PollOutcome Monitor::PollOne(int i, const std::string& counter) {
  EnclosureStatus& record = records_[DriveOf(i)];
  const IdentificationBlock& image = current_.identification[DriveOf(i)];
  std::array<uint8_t, 512> answer{};
  ControllerResult last = ControllerResult::kDone;
  if (current_.slots[i].hybrid) {
    PauseBetweenQueries();
    Panel(0, "1y," + counter);
    last = channel_.QueryController(query::kEnclosureInfo, answer);
    if (Aborted()) return PollOutcome::kAborted;
    if (last == ControllerResult::kDone) DecodeEnclosureInfo(answer, record);
  }
  Panel(0, "2x," + counter);
  if (last == ControllerResult::kDone) {
    for (uint16_t pass = 1; pass <= kRebuildLoopBound; ++pass) {
      const std::string p = HexByte(pass);
      Panel(0, p + ",yy," + counter);
      // Both steps run in one pass: an array answer that no longer reports a rebuild clears the
      // flag, and the member status is then read at once.
      if (rebuild_active_[i]) {
        PauseBetweenQueries();
        Panel(1, "y0," + p);
        last = channel_.QueryController(query::kArrayInfo, answer);
        if (Aborted()) return PollOutcome::kAborted;
        Panel(1, "y1," + p);
        if (last == ControllerResult::kDone) {
          if (DecodeRebuildProgress(answer, record)) break;
          rebuild_active_[i] = false;
        }
      }
      if (!rebuild_active_[i]) {
        PauseBetweenQueries();
        Panel(1, "y2," + p);
        last = channel_.QueryController(query::kMemberInfo, answer);
        if (Aborted()) return PollOutcome::kAborted;
        Panel(1, "y3," + p);
        if (last == ControllerResult::kDone) {
          const uint8_t rebuilding = DecodeMemberStatus(answer, IdentificationImage(image), record);
          (void)DecodeScanReport(answer, record);
          if (rebuilding == 0) break;
          rebuild_active_[i] = true;  // the next pass reads the progress
        }
      }
      Panel(0, p + ",yz," + counter);
      if (last != ControllerResult::kDone) break;
    }
  }
  return last == ControllerResult::kDone ? PollOutcome::kAnswered : PollOutcome::kFailed;
}

void Monitor::PollEnclosures() {
  ++poll_counter_;
  const std::string counter = HexByte(poll_counter_);
  Panel(3, "G = 2x, " + counter);
  if (flags.DetectBusy || Aborted()) {
    flags.PollBusy = 0;
    return;
  }
  Panel(2, "SC = 1x" + HexByte(static_cast<uint32_t>(current_.count)) + counter);
  flags.PollBusy = 1;
  uint8_t changed = 0;
  for (int i = 0; i < kMaxShownDevices; ++i) {
    ui_.ProcessPendingEvents();
    if (Aborted()) {
      flags.PollBusy = 0;
      return;
    }
    Panel(0, "0x," + counter);
    if (!(i < current_.count && view_.IsChecked(control::DeviceCheck(i)) &&
          i != flags.UpgradeLock)) {
      continue;
    }
    if (flags.FirstPass) {
      changed |= static_cast<uint8_t>(1 << i);
      continue;
    }
    Panel(0, "1x," + counter);
    current_index_ = i;
    channel_.selection().current_drive = DriveOf(i);
    if (failure_counter_[i] & 1) {  // every other poll after a failure is skipped
      ++failure_counter_[i];
      continue;
    }
    const PollOutcome outcome = PollOne(i, counter);
    if (outcome == PollOutcome::kAborted) {
      flags.PollBusy = 0;
      return;
    }
    if (hooks.poll_result) hooks.poll_result(i, outcome == PollOutcome::kAnswered);
    if (outcome == PollOutcome::kFailed) {
      NoteNotAnswering(i);
      if (++failure_counter_[i] > 10) {
        view_.SetChecked(control::DeviceCheck(i), false);  // drops out of polling
        failure_counter_[i] = 0;
      }
    } else {
      changed |= static_cast<uint8_t>(1 << i);
      failure_counter_[i] = 0;
      if (failed_polls_[i] != 0) NoteAnsweringAgain(i);
    }
  }
  Panel(0, "3x," + counter);
  if (Aborted()) {
    flags.PollBusy = 0;
    return;
  }
  Panel(0, "4x," + counter);
  if (hooks.log_pass) hooks.log_pass(changed);
  if (changed != 0 && view_.CurrentPage() == kPageStatus) RefreshStatusPage(flags.FirstPass != 0);
  if (view_.CurrentPage() == kPageSchedule && hooks.refresh_schedule_status) {
    hooks.refresh_schedule_status();
  }
  flags.PollBusy = 0;
  Panel(0, "5x," + counter);
}

void Monitor::NoteNotAnswering(int i) {
  ++failed_polls_[i];
  Panel(kMessagePanel, "Device" + std::to_string(i + 1) + " is not answering (" +
                           std::to_string(failed_polls_[i]) +
                           (failed_polls_[i] == 1 ? " failed poll)" : " failed polls)"));
  if (i == displayed_index_ && view_.CurrentPage() == kPageStatus) status_page_.ShowNotAnswering();
}

void Monitor::NoteAnsweringAgain(int i) {
  failed_polls_[i] = 0;
  Panel(kMessagePanel, "Device" + std::to_string(i + 1) + " is answering again");
  // What the greyed page showed is stale: draw it all afresh from the new answers.
  if (i == displayed_index_) status_page_.Reset();
}

}  // namespace ririzuv
