// A read that stalls in the device, made from the GUI thread: the window keeps handling its
// events (timers, painting) while the read waits, and closing it gives the read up.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTimer>
#include <array>
#include <memory>

#include "app/main_window.h"
#include "app/panel_status_bar.h"
#include "app/qt_ui_port.h"
#include "device/off_thread_drive_io.h"
#include "platform/scsi_command.h"
#include "support/gated_drive_io.h"

namespace ririzuv {
namespace {

TEST(StalledReadTest, TheWindowGoesOnHandlingEventsAndClosingItGivesTheReadUp) {
  MainWindow window;
  window.show();
  auto backend = std::make_shared<testing::GatedIo>();
  OffThreadDriveIo io(backend, [&window] { window.ui_port().ProcessPendingEvents(); });
  backend->Hold();

  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    window.status_bar()->SetPanelText(4, QStringLiteral("tick %1").arg(ticks));
    if (ticks < 5) return;
    ticker.stop();
    ASSERT_TRUE(QDir().mkpath(RIRIZUV_ARTIFACT_DIR));
    EXPECT_TRUE(window.grab().save(RIRIZUV_ARTIFACT_DIR "/window_during_stalled_read.png"));
    // What the window's close (or SIGTERM) does to a read still in the device.
    window.close();
    io.GiveUp();
  });
  ticker.start(10);

  std::array<uint8_t, 512> sector{};
  EXPECT_FALSE(io.Execute(10, Read10Command(17, 1), sector));
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(window.status_bar()->PanelText(4), "tick 5");
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(io.CallInFlight());  // the device still sits in the read; nobody waits for it
  backend->Release();
}

}  // namespace
}  // namespace ririzuv
