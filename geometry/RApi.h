// SPDX-License-Identifier: MIT
#pragma once
// QUADRIX_API marks what a host may link against; everything else is hidden
// (the library is built with -fvisibility=hidden).
#if defined(_WIN32)
#if defined(QUADRIX_BUILDING)
#define QUADRIX_API __declspec(dllexport)
#else
#define QUADRIX_API __declspec(dllimport)
#endif
#else
#define QUADRIX_API __attribute__((visibility("default")))
#endif
