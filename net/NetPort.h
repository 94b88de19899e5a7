// SPDX-License-Identifier: MIT
// NetPort: the UDP port a desktop host listens on unless told otherwise, apart
// from the ENet link so that the command line (built for the browser too)
// reads it without the link's system headers.
#pragma once

#include <SDL_types.h>

constexpr Uint16 DEFAULT_NET_PORT = 7117;
