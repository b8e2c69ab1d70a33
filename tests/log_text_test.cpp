// Text rules of the run log: credentials never reach it, every event stays one bounded line.
#include "framework/LogText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogText, PasswordsOfUrlsAreReplaced)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* logged;
    } cases[] = {
        {L"GET https://user:secret@host/a?b=c", L"GET https://user:***@host/a?b=c"},
        {L"ftp://u:p:q@h:21/x", L"ftp://u:***@h:21/x"},
        {L"http://user@host/", L"http://user@host/"},            // no password
        {L"http://host:8080/p@q:r", L"http://host:8080/p@q:r"},  // '@' in the path only
        {L"a http://x:1@h b https://y:2@k/", L"a http://x:***@h b https://y:***@k/"},
        {L"http://a:b@c:d@host/", L"http://a:***@host/"},        // the last '@' ends the user part
        {L"\"http://u:pw@h\" and more", L"\"http://u:***@h\" and more"},
        {L"://:@", L"://:***@"},
        {L"no url here", L"no url here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.logged, RedactCredentials(c.text)) << std::wstring(c.text);
}

TEST(LogText, LineHasTimeThreadAndOneBoundedLine)
{
    LogClock clock;
    clock.year = 2026;
    clock.month = 12;
    clock.day = 9;
    clock.hour = 7;
    clock.minute = 3;
    clock.second = 4;
    clock.millisecond = 5;
    EXPECT_EQ(L"2026-12-09 07:03:04.005 [42] a b\tc ", FormatLogLine(clock, 42, L"\r\n a\r\nb\tc\x01\r\n"));
    EXPECT_EQ(L"20261209_070304", LogFileStamp(clock));

    const std::wstring line = FormatLogLine(clock, 1, std::wstring(kLogLineMaxChars + 7, L'x'));
    EXPECT_NE(std::wstring::npos, line.find(L" ... (7 more characters)"));
    EXPECT_EQ(std::wstring::npos, line.find(std::wstring(kLogLineMaxChars + 1, L'x')));
}

} // namespace
