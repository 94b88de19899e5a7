// SPDX-License-Identifier: MIT
// HoldOnOpen: preloaded into the game under test, it holds the HOLD_AT-th open
// of the path named by HOLD_PATH, asks the game to quit as a player would
// (SIGTERM), and lets the open go on only once SDL_Quit has run: the thread
// making that open is at work when the exit comes, every run, as a slow
// machine's sound load may be, and goes on as SDL closes if the exit lets it.
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t quitRan = PTHREAD_COND_INITIALIZER;
bool quit = false; // under lock
int opens = 0;     // of HOLD_PATH, under lock

void HoldBefore(const char* path) {
    const char* target = std::getenv("HOLD_PATH");
    const char* at = std::getenv("HOLD_AT");
    if (target == nullptr || std::strcmp(path, target) != 0) {
        return;
    }
    pthread_mutex_lock(&lock);
    opens += 1;
    if (opens == (at != nullptr ? std::atoi(at) : 1)) {
        kill(getpid(), SIGTERM);
        while (!quit) {
            pthread_cond_wait(&quitRan, &lock);
        }
    }
    pthread_mutex_unlock(&lock);
}

template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// open() takes a mode only when it may create the file.
mode_t ModeOf(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode_t(va_arg(args, int)) : 0;
}
} // namespace

extern "C" {
int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    HoldBefore(path);
    return Next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    HoldBefore(path);
    return Next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

void SDL_Quit(void) {
    Next<void (*)(void)>("SDL_Quit")();
    pthread_mutex_lock(&lock);
    quit = true;
    pthread_cond_broadcast(&quitRan);
    pthread_mutex_unlock(&lock);
}
}
