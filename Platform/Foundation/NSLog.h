// The log: one formatted line on stderr.
#pragma once

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
