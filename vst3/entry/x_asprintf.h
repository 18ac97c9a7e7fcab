// SPDX-License-Identifier: MIT
// Allocating formatter: the formatted text in a new heap block, or null.
#pragma once

char* x_asprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
