// SPDX-License-Identifier: MIT
// The state a desync was found in, written where the game runs: whatever
// already bears the file's name (a link planted to another file, a dangling
// link, a FIFO, an earlier report) is replaced, never written through or
// waited on, and the file holds the report.
#include "app/OnlineGame.h"
#include "game/Player.h"
#include "game/ReplaceFile.h"
#include "net/Session.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SaveDesyncState must report exactly this name, so the report of a fresh session lands in the
// current folder under it, whatever was planted there first.
constexpr char NAME[] = "duelstar-desync-0.txt";
// Planted links point at this file; when it exists its text must survive unchanged, and when the
// link dangles it must never come into being.
constexpr char VICTIM[] = "victim.txt";
constexpr char VICTIM_TEXT[] = "the player's own file\n";

// Reads a whole file; a name that cannot be opened gives an empty string.
std::string Read(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What bears the report's name before it is written.
enum class InTheWay { NOTHING, LINK_TO_A_FILE, DANGLING_LINK, FIFO, EARLIER_REPORT };

struct DesyncFileCase {
    const char* name;
    InTheWay inTheWay;
};

class DesyncFile : public ::testing::TestWithParam<DesyncFileCase> {
  protected:
    // Each case runs in its own fresh folder and works from inside it, so the report, written by a
    // relative name, lands there. The old working folder is kept in home so TearDown can return to
    // it.
    void SetUp() override {
        char folderTemplate[] = "/tmp/desync-file-XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        folder = folderTemplate;
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override {
        // Steps out before removing the folder, so the folder is not the working directory when it
        // is deleted.
        ASSERT_EQ(chdir(home), 0);
        std::system(("rm -rf " + folder).c_str());
    }
    std::string folder;
    char home[4096] = {};
};

TEST_P(DesyncFile, IsWrittenWholeAndNeverThroughTheName) {
    const DesyncFileCase& c = GetParam();
    switch (c.inTheWay) {
    case InTheWay::NOTHING:
        break;
    case InTheWay::LINK_TO_A_FILE:
        // The link's target gets known text so the check after the save can tell whether the
        // report went through the link.
        std::ofstream(VICTIM) << VICTIM_TEXT;
        ASSERT_EQ(symlink(VICTIM, NAME), 0);
        break;
    case InTheWay::DANGLING_LINK:
        // VICTIM is left uncreated here; a writer that followed the link would create it, which
        // the access check catches.
        ASSERT_EQ(symlink(VICTIM, NAME), 0);
        break;
    case InTheWay::FIFO:
        // Opening a FIFO for writing blocks until a reader comes, so a writer that opened this
        // name as it stands would hang the test.
        ASSERT_EQ(mkfifo(NAME, 0600), 0);
        break;
    case InTheWay::EARLIER_REPORT:
        // Longer than the new report's lines: an overwrite without truncation would leave its
        // tail, and the word "earlier" with it.
        std::ofstream(NAME) << "an earlier report, longer than any line of the new one\n";
        break;
    }
    Session session;
    // Nothing is stepped after the start, so the report describes step 0.
    session.Start(RED, DEFAULT_INPUT_DELAY);
    char path[REPLACED_NAME_SIZE];
    EXPECT_TRUE(SaveDesyncState(session, path, sizeof path));
    EXPECT_STREQ(path, NAME);

    struct stat info;
    // lstat, not stat, so a link still in place is seen as a link rather than as its target.
    ASSERT_EQ(lstat(NAME, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    const std::string report = Read(NAME);
    // rfind from position 0 is a prefix test: the report must begin with this line.
    EXPECT_EQ(report.rfind("step 0 winner 0 checksum ", 0), 0u) << report;
    EXPECT_NE(report.find("blue shot 3 direction"), std::string::npos) << report;
    EXPECT_EQ(report.find("earlier"), std::string::npos);
    if (c.inTheWay == InTheWay::LINK_TO_A_FILE) {
        EXPECT_EQ(Read(VICTIM), VICTIM_TEXT);
    } else {
        // A nonzero result means VICTIM does not exist, so nothing was created through a dangling
        // link.
        EXPECT_NE(access(VICTIM, F_OK), 0) << "written through the link";
    }
}

// Each case is named by its name field, so a failure reads as, for example,
// OnlineMatch/DesyncFile.IsWrittenWholeAndNeverThroughTheName/AFifo.
INSTANTIATE_TEST_SUITE_P(
    OnlineMatch, DesyncFile,
    ::testing::Values(DesyncFileCase{"NothingThere", InTheWay::NOTHING},
                      DesyncFileCase{"ALinkToAnotherFile", InTheWay::LINK_TO_A_FILE},
                      DesyncFileCase{"ADanglingLink", InTheWay::DANGLING_LINK},
                      DesyncFileCase{"AFifo", InTheWay::FIFO},
                      DesyncFileCase{"AnEarlierReport", InTheWay::EARLIER_REPORT}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
