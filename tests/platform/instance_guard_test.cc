/*
 * Checks the single-instance lock: a named lock file in a runtime folder, held by one guard at a
 * time within a process and across processes, with a retrying acquire driven by an injected clock.
 * A busy lock and an unusable or foreign folder give different outcomes, and only the busy case is
 * worth waiting on. Guards are movable; a moved-from guard releases nothing, and assigning over a
 * guard releases the lock it held.
 */
#include "platform/instance_guard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/temp_folder.h"

namespace ririzuv {
namespace {

using std::chrono::milliseconds;
using testing::TempFolder;

class InstanceGuardTest : public ::testing::Test {
 protected:
  std::filesystem::path Folder() const { return temp_.path() / "run"; }
  // Reports just the outcome of a one-shot attempt and checks that a guard comes back exactly when
  // that outcome is kAcquired.
  LockOutcome TryOutcome() {
    LockAttempt attempt;
    // The guard goes out of scope when this helper returns, so a successful probe does not keep
    // the lock.
    std::optional<InstanceGuard> guard = InstanceGuard::TryAcquire("KV_GUI", Folder(), &attempt);
    EXPECT_EQ(guard.has_value(), attempt.outcome == LockOutcome::kAcquired);
    return attempt.outcome;
  }

  TempFolder temp_;
};

TEST_F(InstanceGuardTest, SecondAcquireFailsUntilTheFirstIsReleased) {
  std::optional<InstanceGuard> first = InstanceGuard::TryAcquire("KV_GUI", Folder());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->path(), Folder() / "KV_GUI.lock");
  struct stat info {};
  ASSERT_EQ(stat(Folder().c_str(), &info), 0);
  // The lock folder is created with owner-only permissions.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A second attempt from the same process still reports kHeldElsewhere while the first guard
  // lives.
  EXPECT_EQ(TryOutcome(), LockOutcome::kHeldElsewhere);
  EXPECT_TRUE(InstanceGuard::TryAcquire("OTHER", Folder()).has_value());  // names are apart

  InstanceGuard moved = std::move(*first);
  first.reset();  // the moved-from guard lets nothing go
  EXPECT_EQ(TryOutcome(), LockOutcome::kHeldElsewhere);

  // Assigning the THIRD guard over moved releases KV_GUI, so the next probe can take it.
  moved = std::move(*InstanceGuard::TryAcquire("THIRD", Folder()));  // assignment releases
  EXPECT_EQ(TryOutcome(), LockOutcome::kAcquired);
}

TEST_F(InstanceGuardTest, AnotherProcessCannotTakeTheLockWhileItIsHeld) {
  auto child_outcome = [this] {
    // The forked child tries the lock and returns its LockOutcome as the exit status, which the
    // parent casts back.
    const pid_t pid = fork();
    if (pid == 0) {
      LockAttempt attempt;
      std::optional<InstanceGuard> guard = InstanceGuard::TryAcquire("KV_GUI", Folder(), &attempt);
      // _exit ends the forked copy without running destructors or exit handlers, so its guard and
      // the test fixture are not torn down a second time there.
      _exit(static_cast<int>(attempt.outcome));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return static_cast<LockOutcome>(WEXITSTATUS(status));
  };
  {
    std::optional<InstanceGuard> guard = InstanceGuard::TryAcquire("KV_GUI", Folder());
    ASSERT_TRUE(guard.has_value());
    EXPECT_EQ(child_outcome(), LockOutcome::kHeldElsewhere);
  }
  // The parent's guard has left its scope, so the child now gets the lock.
  EXPECT_EQ(child_outcome(), LockOutcome::kAcquired);
}

TEST_F(InstanceGuardTest, WaitingAcquireRetriesOnTheClockUntilItsTimeOut) {
  ManualClock clock;
  std::optional<InstanceGuard> holder = InstanceGuard::TryAcquire("KV_GUI", Folder());
  ASSERT_TRUE(holder.has_value());
  LockAttempt attempt;
  // With a 1000 ms limit and 50 ms retries the manual clock records exactly 1000 ms slept before
  // giving up, so the waits add up to the limit without passing it.
  EXPECT_FALSE(InstanceGuard::AcquireWithin("KV_GUI", Folder(), clock, milliseconds(1000),
                                            milliseconds(50), &attempt));
  EXPECT_EQ(attempt.outcome, LockOutcome::kHeldElsewhere);
  EXPECT_EQ(clock.Slept(), milliseconds(1000));

  holder.reset();
  // A free lock is taken on the first try with the default interval, leaving the slept total where
  // it was.
  EXPECT_TRUE(InstanceGuard::AcquireWithin("KV_GUI", Folder(), clock, milliseconds(1000)));
  EXPECT_EQ(clock.Slept(), milliseconds(1000)) << "a free lock is taken without waiting";
}

TEST_F(InstanceGuardTest, UnusableFolderIsAFailureWithAReasonNotABusyLock) {
  // A plain file at the folder's path makes the folder unusable; the error must name the path and
  // no retry wait happens.
  temp_.Write("run", "a file where the folder should be");
  LockAttempt attempt;
  ManualClock clock;
  EXPECT_FALSE(InstanceGuard::AcquireWithin("KV_GUI", Folder(), clock, milliseconds(1000),
                                            milliseconds(50), &attempt));
  EXPECT_EQ(attempt.outcome, LockOutcome::kFailed);
  EXPECT_NE(attempt.error.find("run"), std::string::npos);
  EXPECT_EQ(clock.Slept(), milliseconds(0)) << "no point waiting for a failure";
}

TEST_F(InstanceGuardTest, FolderOfAnotherUserIsRefused) {
  // Handing the folder to uid 4242 needs root, so other users skip this case.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  std::filesystem::create_directory(Folder());
  ASSERT_EQ(chown(Folder().c_str(), 4242, 4242), 0);
  LockAttempt attempt;
  EXPECT_FALSE(InstanceGuard::TryAcquire("KV_GUI", Folder(), &attempt));
  EXPECT_EQ(attempt.outcome, LockOutcome::kFailed);
  EXPECT_NE(attempt.error.find("not a folder of this user"), std::string::npos);
}

TEST_F(InstanceGuardTest, AcquireUsesTheRuntimeFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved_value = saved != nullptr ? saved : "";
  // Acquire takes its folder from XDG_RUNTIME_DIR; the prior value is saved above and restored
  // below so later tests see the original environment.
  setenv("XDG_RUNTIME_DIR", Folder().c_str(), 1);
  {
    std::optional<InstanceGuard> guard = InstanceGuard::Acquire("KV_GUI");
    ASSERT_TRUE(guard.has_value());
    EXPECT_EQ(guard->path(), Folder() / "KV_GUI.lock");
    // The first guard is still alive in this scope, so a second Acquire of the same name fails.
    EXPECT_FALSE(InstanceGuard::Acquire("KV_GUI").has_value());
  }
  if (saved != nullptr) {
    setenv("XDG_RUNTIME_DIR", saved_value.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace ririzuv
