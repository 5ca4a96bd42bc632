/*
 * Exercises a store that keeps each key as one JSON file in its folder. Typed values written
 * through one store are read back in first-write order by a fresh store on the same folder, and a
 * read tells a missing value from one of another type. Writes replace the key file by rename and
 * keep private modes. Damaged or non-regular files read as absent and are set aside as .damaged on
 * the next write, and constructing a store clears stale temporary files. Errors collect until
 * TakeError returns them, and a second call then yields an empty string.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "platform/temp_folder.h"

namespace ririzuv {
namespace {

using testing::TempFolder;

// Its backslash becomes a dot in the file name, as the first KeyFile check expects.
constexpr const char* kKey = "SOFTWARE\\RI_RIRE_ZEV";

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The config/ririzuv folders do not exist beforehand, so the store's first write has to create
  // them.
  std::filesystem::path Folder() const { return temp_.path() / "config" / "ririzuv"; }
  // Only the permission bits are returned, so file-type bits never disturb the comparisons; a
  // failed stat fails the test and prints the path.
  unsigned Mode(const std::filesystem::path& path) const {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  }

  TempFolder temp_;
  // Declared after temp_, so it is built after it: its initializer calls Folder(), which reads
  // temp_'s path.
  SettingsStore store_{Folder()};
};

// Slash and dot are escaped as a percent sign and two uppercase hex digits, so "a/b.c" gives
// "a%2Fb%2Ec.json" and ".." cannot name the parent folder.
TEST_F(SettingsStoreTest, KeyFileNamesAreSafeAndDistinct) {
  EXPECT_EQ(store_.KeyFile(kKey), Folder() / "SOFTWARE.RI_RIRE_ZEV.json");
  EXPECT_EQ(store_.KeyFile("a/b.c"), Folder() / "a%2Fb%2Ec.json");
  EXPECT_EQ(store_.KeyFile(".."), Folder() / "%2E%2E.json");
}

TEST_F(SettingsStoreTest, TypedValuesRoundTripInWriteOrder) {
  EXPECT_FALSE(store_.KeyExists(kKey));
  const std::vector<uint8_t> block = {0x00, 0xFF, 0x10, 0xAB, 0x7F, 0x80};
  ASSERT_TRUE(store_.WriteString(kKey, "Port", "25"));
  ASSERT_TRUE(store_.WriteInteger(kKey, "EMailSend", 0xFFFFFFFF));
  ASSERT_TRUE(store_.WriteBinary(kKey, "ProductID", block));
  ASSERT_TRUE(store_.WriteString(kKey, "Addr", "Jo \"Q\" <jo@example.org>\n\xC3\xA9"));
  ASSERT_TRUE(store_.WriteInteger(kKey, "Negative", -5));
  ASSERT_TRUE(store_.WriteString(kKey, "Port", "2525"));  // replaces, keeps its place

  // A second store on the same folder sees only what reached the disk.
  SettingsStore reopened(Folder());
  EXPECT_TRUE(reopened.KeyExists(kKey));
  EXPECT_EQ(reopened.ValueNames(kKey),
            (std::vector<std::string>{"Port", "EMailSend", "ProductID", "Addr", "Negative"}));
  EXPECT_EQ(reopened.ReadString(kKey, "Port").value, "2525");
  EXPECT_EQ(reopened.ReadInteger(kKey, "EMailSend").value, 0xFFFFFFFF);
  EXPECT_EQ(reopened.ReadInteger(kKey, "Negative").value, -5);
  EXPECT_EQ(reopened.ReadBinary(kKey, "ProductID").value, block);
  EXPECT_EQ(reopened.ReadString(kKey, "Addr").value, "Jo \"Q\" <jo@example.org>\n\xC3\xA9");
  EXPECT_EQ(reopened.TakeError(), "");
}

// kAbsent covers a missing value and a missing key alike; kWrongType means the name exists under
// another type.
TEST_F(SettingsStoreTest, ReadsTellAbsentFromWrongType) {
  ASSERT_TRUE(store_.WriteString(kKey, "Port", "25"));
  EXPECT_EQ(store_.ReadString(kKey, "SMTP").status, SettingStatus::kAbsent);
  EXPECT_EQ(store_.ReadString("OTHER", "Port").status, SettingStatus::kAbsent);
  EXPECT_EQ(store_.ReadInteger(kKey, "Port").status, SettingStatus::kWrongType);
  EXPECT_EQ(store_.ReadBinary(kKey, "Port").status, SettingStatus::kWrongType);
  EXPECT_TRUE(store_.ReadString(kKey, "Port").ok());
}

TEST_F(SettingsStoreTest, FilesArePrivateAndReplacedWholeByRename) {
  ASSERT_TRUE(store_.WriteString(kKey, "SMTP", "mail.example.org"));
  EXPECT_EQ(Mode(Folder()), 0700u);
  EXPECT_EQ(Mode(store_.KeyFile(kKey)), 0600u);

  struct stat before {};
  ASSERT_EQ(stat(store_.KeyFile(kKey).c_str(), &before), 0);
  ASSERT_TRUE(store_.WriteString(kKey, "Port", "25"));
  struct stat after {};
  ASSERT_EQ(stat(store_.KeyFile(kKey).c_str(), &after), 0);
  // A new inode: the old file was replaced, not rewritten in place where a crash could cut it.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Folder())) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(SettingsStoreTest, DamagedFileIsReportedReadAsAbsentAndSetAsideOnWrite) {
  struct Case {
    const char* what;
    const char* text;
  };
  // Truncated JSON, a top-level array, a non-hex digit, an integer stored as text and an unknown
  // type name must each make the whole file count as damaged.
  for (const Case& c : {
           Case{"not JSON", "{\"values\": {\"Port\": "},
           Case{"no values", "[1, 2]"},
           Case{"bad hex", R"({"values": {"ProductID": {"type": "binary", "value": "0g"}}})"},
           Case{"value of another type",
                R"({"values": {"Port": {"type": "integer", "value": "25"}}})"},
           Case{"unknown type", R"({"values": {"Port": {"type": "dword", "value": 1}}})"},
       }) {
    TempFolder temp;
    SettingsStore store(temp.path());
    // The store's folder is the temp folder itself, so the damaged text lands exactly at the key's
    // file.
    temp.Write(store.KeyFile(kKey).filename(), c.text);

    EXPECT_FALSE(store.KeyExists(kKey)) << c.what;
    EXPECT_NE(store.TakeError().find("is damaged"), std::string::npos) << c.what;
    EXPECT_EQ(store.ReadString(kKey, "Port").status, SettingStatus::kAbsent) << c.what;
    EXPECT_TRUE(store.ValueNames(kKey).empty()) << c.what;

    // The write succeeds and starts from nothing: no old values are carried over, and the old file
    // survives under the .damaged name.
    ASSERT_TRUE(store.WriteInteger(kKey, "EMailSend", 0)) << c.what;
    EXPECT_EQ(store.ValueNames(kKey), std::vector<std::string>{"EMailSend"}) << c.what;
    EXPECT_TRUE(std::filesystem::exists(store.KeyFile(kKey).string() + ".damaged")) << c.what;
    (void)store.TakeError();
    EXPECT_EQ(store.TakeError(), "");
  }
}

// What stands at a key's name but is no settings file is damaged too: never read (a FIFO would
// wait for a writer for ever), and set aside on the next write.
TEST_F(SettingsStoreTest, AFifoOrAHugeFileIsDamagedNotRead) {
  for (const char* what : {"fifo", "huge"}) {
    TempFolder temp;
    SettingsStore store(temp.path());
    const std::filesystem::path file = store.KeyFile(kKey);
    if (std::string(what) == "fifo") {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      temp.Write(file.filename(), R"({"values": {}})");
      // Valid JSON padded to one byte past 1 MiB, which the test expects to be refused as damaged
      // without being read.
      std::filesystem::resize_file(file, (1u << 20) + 1);
    }
    EXPECT_FALSE(store.KeyExists(kKey)) << what;
    EXPECT_NE(store.TakeError().find("is damaged"), std::string::npos) << what;
    ASSERT_TRUE(store.WriteInteger(kKey, "EMailSend", 0)) << what;
    EXPECT_EQ(store.ValueNames(kKey), std::vector<std::string>{"EMailSend"}) << what;
    // The write has put a regular file where the FIFO stood.
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << what;
  }
}

TEST_F(SettingsStoreTest, DeleteValueAndKey) {
  ASSERT_TRUE(store_.WriteString(kKey, "Port", "25"));
  ASSERT_TRUE(store_.WriteString(kKey, "SMTP", "host"));
  EXPECT_TRUE(store_.DeleteValue(kKey, "Port"));
  EXPECT_TRUE(store_.DeleteValue(kKey, "Port"));  // already gone
  EXPECT_EQ(store_.ValueNames(kKey), std::vector<std::string>{"SMTP"});
  EXPECT_TRUE(store_.DeleteKey(kKey));
  EXPECT_FALSE(store_.KeyExists(kKey));
  // DeleteKey and DeleteValue on a key that no longer exists both return true, and the value
  // delete does not recreate the file.
  EXPECT_TRUE(store_.DeleteKey(kKey));
  EXPECT_TRUE(store_.DeleteValue(kKey, "SMTP"));
  EXPECT_FALSE(std::filesystem::exists(store_.KeyFile(kKey)));
}

TEST_F(SettingsStoreTest, TextThatIsNoUtf8IsStoredNotThrown) {
  // 0xFF can never appear in UTF-8.
  ASSERT_TRUE(store_.WriteString(kKey, "Addr", std::string("bad \xFF byte")));
  const auto read = store_.ReadString(kKey, "Addr");
  ASSERT_TRUE(read.ok());
  // Only the valid prefix is checked; how the bad byte comes back is left open.
  EXPECT_EQ(read.value.substr(0, 4), "bad ");
}

TEST_F(SettingsStoreTest, AnEmptyKeyExistsOnceCreated) {
  ASSERT_TRUE(store_.CreateKey(kKey));
  EXPECT_TRUE(store_.KeyExists(kKey));
  EXPECT_TRUE(store_.ValueNames(kKey).empty());
}

TEST_F(SettingsStoreTest, WriteFailureSaysWhy) {
  // A regular file named config blocks creating config/ririzuv, so the write must fail and the
  // error must name the path.
  temp_.Write("config", "a file where the folder should be");
  EXPECT_FALSE(store_.WriteString(kKey, "Port", "25"));
  EXPECT_NE(store_.TakeError().find("config"), std::string::npos);
}

}  // namespace
}  // namespace ririzuv

namespace ririzuv {
namespace {

// A kill between creating the temporary file and the rename leaves it behind; the next start
// clears old ones and leaves a fresh one (another process may be writing it) and other files.
TEST(SettingsStoreLeftovers, OldTemporaryFilesAreRemovedAtStart) {
  testing::TempFolder temp;
  const std::filesystem::path folder = temp.path();
  const auto an_hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name :
       {"KEY.json.Ab3xYz", "KEY.json.fresh1", "KEY.json", "notes.json.bak", "KEY.json.damaged"}) {
    temp.Write(name, "{}");
    // The fresh file keeps its current time, since a writer may still own it.
    if (std::string(name) != "KEY.json.fresh1") {
      std::filesystem::last_write_time(folder / name, an_hour_ago);
    }
  }
  // Constructing the store is the only call made; the sweep must happen there.
  SettingsStore store(folder);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    left.insert(entry.path().filename().string());
  }
  // Of the files an hour old, only the one with a six-character suffix after .json is expected
  // gone; the key file, .bak and .damaged stay.
  EXPECT_EQ(left, (std::set<std::string>{"KEY.json.fresh1", "KEY.json", "notes.json.bak",
                                         "KEY.json.damaged"}));
}

}  // namespace
}  // namespace ririzuv
