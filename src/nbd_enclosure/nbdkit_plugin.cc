// The nbdkit plugin `ririzuv-enclosure`: one drive of a virtual enclosure set-up served over
// NBD, so a VM (or anything that speaks NBD) gets it as a disk whose every read and write reaches
// the emulated controller.
//   nbdkit ririzuv-enclosure.so [scenario=FILE] [drive=N] [size=SIZE] [stats=FILE]
#define NBDKIT_API_VERSION 2
#include <nbdkit-plugin.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "nbd_enclosure/block_export.h"
#include "platform/clock.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_drive_io.h"

// The emulator keeps the order of commands: one request at a time, as one USB bridge would.
#define THREAD_MODEL NBDKIT_THREAD_MODEL_SERIALIZE_ALL_REQUESTS

namespace {

using ririzuv::nbd_enclosure::BlockExport;
namespace ve = ririzuv::virtual_enclosure;

struct PluginState {
  std::string scenario_file;  // empty: the built-in set-up
  unsigned drive = 1;
  uint64_t size = 64ull << 20;
  std::string stats_file;
  std::unique_ptr<ririzuv::SystemClock> clock;
  std::unique_ptr<ve::VirtualDriveIo> io;
  std::unique_ptr<BlockExport> block;
};

PluginState& State() {
  static PluginState state;
  return state;
}

struct Connection {
  int handle = -1;
};

int Config(const char* key, const char* value) {
  PluginState& s = State();
  const std::string k = key;
  if (k == "scenario") {
    char* path = nbdkit_realpath(value);
    if (!path) return -1;
    s.scenario_file = path;
    std::free(path);
  } else if (k == "drive") {
    unsigned drive = 0;
    if (nbdkit_parse_unsigned("drive", value, &drive) == -1) return -1;
    if (drive >= ve::kVirtualDriveCount) {
      nbdkit_error("drive must be 0 to %u", ve::kVirtualDriveCount - 1);
      return -1;
    }
    s.drive = drive;
  } else if (k == "size") {
    const int64_t size = nbdkit_parse_size(value);
    if (size < 0) return -1;
    if (static_cast<uint64_t>(size) < 32768 * 512ull) {
      // The protocol's LBAs reach the separator at 0x5FFF; a smaller disk could not carry them.
      nbdkit_error("size must be at least 16M");
      return -1;
    }
    s.size = static_cast<uint64_t>(size);
  } else if (k == "stats") {
    char* path = nbdkit_absolute_path(value);
    if (!path) return -1;
    s.stats_file = path;
    std::free(path);
  } else {
    nbdkit_error("unknown parameter '%s'", key);
    return -1;
  }
  return 0;
}

// The scenario's clock starts here, when the server is about to accept connections.
int GetReady() {
  PluginState& s = State();
  ve::Scenario scenario = ve::DefaultScenario();
  if (!s.scenario_file.empty()) {
    ve::ScenarioResult loaded = ve::LoadScenarioFile(s.scenario_file);
    if (!loaded.ok()) {
      nbdkit_error("%s: %s", s.scenario_file.c_str(), loaded.error.c_str());
      return -1;
    }
    scenario = std::move(loaded.scenario);
  }
  if (scenario.drives[s.drive].kind == ve::DriveKind::kAbsent) {
    nbdkit_error("drive %u is absent in the scenario", s.drive);
    return -1;
  }
  s.clock = std::make_unique<ririzuv::SystemClock>();
  s.io = std::make_unique<ve::VirtualDriveIo>(scenario, *s.clock);
  s.block = std::make_unique<BlockExport>(*s.io, s.drive, s.size);
  return 0;
}

// What the emulator saw, for the one who runs the server (a test rig checks these counts).
void Unload() {
  PluginState& s = State();
  if (!s.io || s.stats_file.empty()) return;
  FILE* out = std::fopen(s.stats_file.c_str(), "w");
  if (!out) return;
  const ve::DriveStats st = s.io->Stats(s.drive);
  std::fprintf(out, "reads %u\nfailed_reads %u\nwrites %u\nopens %u\n", st.reads, st.failed_reads,
               st.writes, st.opens);
  if (auto log = s.io->Log(s.drive)) {
    std::fprintf(out, "commands %zu\nframes_started %u\nframes_abandoned %u\ncrc_rejected %u\n",
                 log->commands.size(), static_cast<unsigned>(log->frames_started),
                 static_cast<unsigned>(log->frames_abandoned),
                 static_cast<unsigned>(log->crc_rejected));
  }
  std::fclose(out);
  s.block.reset();
  s.io.reset();
}

void* Open(int /*readonly*/) {
  auto c = std::make_unique<Connection>();
  if (const int error = State().block->Open(c->handle); error != 0) {
    nbdkit_error("drive %u cannot be opened (%s)", State().drive, std::strerror(error));
    errno = error;
    return nullptr;
  }
  return c.release();
}

void Close(void* handle) {
  auto* c = static_cast<Connection*>(handle);
  State().block->Close(c->handle);
  delete c;
}

int64_t GetSize(void* /*handle*/) { return static_cast<int64_t>(State().block->size()); }

int Pread(void* handle, void* buf, uint32_t count, uint64_t offset, uint32_t /*flags*/) {
  auto* c = static_cast<Connection*>(handle);
  const int error = State().block->Read(c->handle, {static_cast<uint8_t*>(buf), count}, offset);
  if (error == 0) return 0;
  nbdkit_set_error(error);
  return -1;
}

int Pwrite(void* handle, const void* buf, uint32_t count, uint64_t offset, uint32_t /*flags*/) {
  auto* c = static_cast<Connection*>(handle);
  const int error =
      State().block->Write(c->handle, {static_cast<const uint8_t*>(buf), count}, offset);
  if (error == 0) return 0;
  nbdkit_set_error(error);
  return -1;
}

// Writes land in the emulator at once: there is nothing to flush.
int Flush(void* /*handle*/, uint32_t /*flags*/) { return 0; }
int CanFlush(void* /*handle*/) { return 1; }

nbdkit_plugin MakePlugin() {
  nbdkit_plugin p{};
  p.name = "ririzuv-enclosure";
  p.longname = "virtual RAID enclosure drive";
  p.version = "1";
  p.description = "One drive of a virtual RAID enclosure set-up, served as a disk";
  p.config = Config;
  p.config_help =
      "scenario=FILE  the set-up (JSON); the built-in one when omitted\n"
      "drive=N        the physical drive to serve (default 1)\n"
      "size=SIZE      the disk size reported (default 64M, at least 16M)\n"
      "stats=FILE     write the emulator's counts there when the server ends";
  p.magic_config_key = "scenario";
  p.get_ready = GetReady;
  p.unload = Unload;
  p.open = Open;
  p.close = Close;
  p.get_size = GetSize;
  p.pread = Pread;
  p.pwrite = Pwrite;
  p.flush = Flush;
  p.can_flush = CanFlush;
  p.errno_is_preserved = 0;
  return p;
}

nbdkit_plugin plugin = MakePlugin();

}  // namespace

NBDKIT_REGISTER_PLUGIN(plugin)
