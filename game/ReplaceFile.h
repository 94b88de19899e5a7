// SPDX-License-Identifier: MIT
// ReplaceFile: writes a file of the game's own in the current folder (a
// screenshot, a desync's state), whole or not at all, never through a link.
#pragma once

#include <cstdio>

// Writes what into the open file; false when it could not.
using FileWriter = bool (*)(std::FILE* file, const void* what);

// The longest name ReplaceFile takes, and its end.
constexpr int REPLACED_NAME_SIZE = 64; // bytes

// What write puts in the file replaces name only once every byte of it is
// written, under a random name beside it first. Whatever bore the name
// before (an earlier file, a FIFO, a link to another file) is replaced, never
// opened. On any failure (a full disk, a file size limit, a read-only disk)
// the earlier file stays exactly as it was, nothing is left beside it, and
// false is returned. The one exception is a folder the player may not create
// files in, holding a file of that name the player may write: a plain file
// with no other name is then written over in place.
bool ReplaceFile(const char* name, FileWriter write, const void* what);
