// SPDX-License-Identifier: MIT
#include "ReplaceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file is written under a name of its own first, in the same folder so
// that the rename over the name never crosses file systems. mkstemp draws the
// name at random and creates it only if nothing bears it, so leftovers of
// games killed while writing, or another game in the folder, never stand in
// the way.
constexpr char PART_SUFFIX[] = ".XXXXXX";
constexpr int PART_SIZE = REPLACED_NAME_SIZE + int(sizeof PART_SUFFIX);
// What any new file gets; the player's umask takes away the rest. mkstemp
// makes its file private, the game's files are not.
constexpr mode_t NEW_FILE_MODE = 0666;

int CreatePart(const char* name, char (&part)[PART_SIZE]) {
    std::snprintf(part, sizeof part, "%s%s", name, PART_SUFFIX);
    const int fd = mkostemp(part, O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, NEW_FILE_MODE & ~mask) != 0) {
        close(fd);
        unlink(part);
        return -1;
    }
    return fd;
}

// A folder the player may not create files in can still hold a file of the
// name the player may write: then it is written over in place. Only a plain
// file with no other name is written to: a link is not followed, and opening
// does not wait for a FIFO's reader.
int OpenInPlace(const char* name) {
    const int fd = open(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The folder itself refuses new files (not a full or read-only disk, where
// writing in place would fail as well, or lose the earlier file).
bool FolderRefusesNewFiles(int error) { return error == EACCES || error == EPERM; }

// The stream's own flush and close tell whether every byte reached the file,
// which the writer cannot see for the bytes still buffered when it returns.
bool WriteAll(int fd, FileWriter write, const void* what) {
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        return false;
    }
    const bool written = write(file, what);
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    return written && flushed && closed;
}

} // namespace

bool ReplaceFile(const char* name, FileWriter write, const void* what) {
    if (std::strlen(name) >= size_t(REPLACED_NAME_SIZE)) {
        return false;
    }
    char part[PART_SIZE];
    const int fd = CreatePart(name, part);
    if (fd < 0) {
        if (!FolderRefusesNewFiles(errno)) {
            return false;
        }
        const int inPlace = OpenInPlace(name);
        return inPlace >= 0 && WriteAll(inPlace, write, what);
    }
    if (!WriteAll(fd, write, what) || std::rename(part, name) != 0) {
        unlink(part);
        return false;
    }
    return true;
}
