// Text rules of the run log, kept apart from the file so that they build and are tested
// without Windows: how a line looks, what it may not hold, and how long it may be.
#pragma once

#include <cstdint>
#include <string>

// Local time of a line, down to the millisecond.
struct LogClock
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Longest text of one line in characters; a longer text is cut and marked, so that one
// huge value (a hostile manifest, a server's error page) cannot flood the log.
inline constexpr size_t kLogLineMaxChars = 2000;

// "2026-12-09 21:03:04.123 [1234] text": the time, the writing thread, then the text with
// credentials removed (RedactCredentials), control characters other than tab shown as
// spaces so that every event stays one line, and the length limit applied.
std::wstring FormatLogLine(const LogClock& clock, uint32_t threadId, const std::wstring& text);

// The text with the password of every URL replaced by "***": "https://user:secret@host/"
// becomes "https://user:***@host/". Only the part between "://" and the first "/", "?" or
// "#" after it counts as the authority, so paths and query texts are left as they are.
std::wstring RedactCredentials(const std::wstring& text);

// "20261209_210304", for the default log's file name.
std::wstring LogFileStamp(const LogClock& clock);
