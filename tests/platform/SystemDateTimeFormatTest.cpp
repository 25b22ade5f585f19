// The locale's short date and long time without the toolkit: the rules of
// the patterns, the text of the table's locales as users see it today, the
// locale names the environment gives, and the locales read from the C
// library's data (Debian's, from the locales-all package).
#include "SystemDateTimeFormat.h"

#include "Utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

using namespace tavrin;

namespace {

LocalDateTime at(int hour, int minute, int second, int year = 2024, int month = 3, int day = 5) {
    return LocalDateTime{year, month, day, hour, minute, second, 0};
}

std::string utf8(const std::u16string &s) {
    return utf16ToUtf8(s);
}

TEST(LongTimeLayoutTest, ReadsHoursSeparatorAndDesignatorFromThePattern) {
    const struct {
        const char16_t *pattern;
        bool leadingZero, twelveHour, designatorFirst;
        const char16_t *separator;
    } cases[] = {
        {u"H:mm", false, false, false, u":"},
        {u"HH:mm", true, false, false, u":"},
        {u"h:mm AP", false, true, false, u":"},
        {u"AP h:mm", false, true, true, u":"},
        {u"hh:mm a", true, true, false, u":"},
        {u"H.mm", false, false, false, u"."},
        // "h" without an AM/PM field counts 24 hours, as the toolkit does.
        {u"h:mm", false, false, false, u":"},
        // Quoted text is literal, '' is a quote; the first hour field counts.
        {u"HH 'h' mm", true, false, false, u" h "},
        {u"H''mm", false, false, false, u"'"},
        {u"HH:mm 'uur' h", true, false, false, u":"},
        // No literal between hours and minutes keeps ":".
        {u"HHmm", true, false, false, u":"},
        {u"", false, false, false, u":"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.pattern));
        const LongTimeLayout l = longTimeLayout(c.pattern, u"am", u"pm");
        EXPECT_EQ(l.leadingZero, c.leadingZero);
        EXPECT_EQ(l.twelveHour, c.twelveHour);
        EXPECT_EQ(l.designatorFirst, c.designatorFirst);
        EXPECT_EQ(l.separator, c.separator);
        EXPECT_EQ(l.am, c.twelveHour ? u"am" : u"");
    }
}

TEST(DatePatternTest, WritesTheFields) {
    const struct {
        const char16_t *pattern;
        LocalDateTime moment;
        const char *expected;
    } cases[] = {
        {u"d MMM yyyy", at(0, 0, 0), "5 Mar 2024"},
        {u"dd.MM.yy", at(0, 0, 0), "05.03.24"},
        {u"yy. M. d.", at(0, 0, 0, 2005, 12, 31), "05. 12. 31."},
        {u"d 'de' MMMM 'de' yyyy", at(0, 0, 0, 2024, 9, 1), "1 de September de 2024"},
        {u"yyyy/MM/dd", at(0, 0, 0, 987, 1, 9), "0987/01/09"},
        {u"d''M", at(0, 0, 0), "5'3"},
        {u"EEE d", at(0, 0, 0), "EEE 5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.pattern));
        EXPECT_EQ(utf8(formatDatePattern(c.pattern, c.moment)), c.expected);
    }
}

// The text of the table's locales: the same as the line macros' and the
// clock row's tests expect of the toolkit's formats.
TEST(SystemDateTimeFormatTest, TableLocalesWriteAsTheToolkitDoes) {
    const struct {
        const char *locale;
        LocalDateTime moment;
        const char *shortDate;
        const char *longTime;
    } cases[] = {
        {"ja_JP", at(13, 4, 5), "2024/03/05", "13:04:05"},
        {"ja_JP", at(9, 5, 3), "2024/03/05", "9:05:03"},
        {"ja_JP", at(0, 0, 0), "2024/03/05", "0:00:00"},
        {"en_US", at(13, 4, 5), "3/5/24", "1:04:05 PM"},
        {"en_US", at(0, 5, 3), "3/5/24", "12:05:03 AM"},
        {"en_US", at(12, 0, 0), "3/5/24", "12:00:00 PM"},
        {"en_US", at(11, 59, 59, 2024, 12, 31), "12/31/24", "11:59:59 AM"},
        {"de_DE", at(9, 5, 3), "05.03.24", "09:05:03"},
        {"de_DE", at(23, 59, 59), "05.03.24", "23:59:59"},
        {"ko_KR", at(13, 4, 5), "24. 3. 5.", "오후 1:04:05"},
        {"ko_KR", at(0, 4, 5), "24. 3. 5.", "오전 12:04:05"},
        {"fi_FI", at(9, 5, 3), "5.3.2024", "9.05.03"},
        {"C", at(9, 5, 3), "5 Mar 2024", "09:05:03"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.longTime);
        const SystemDateTimeFormat format(c.locale);
        EXPECT_EQ(utf8(format.shortDate(c.moment)), c.shortDate);
        EXPECT_EQ(utf8(format.longTime(c.moment)), c.longTime);
    }
}

// Names as the environment gives them: a codeset, a modifier, a dash, the
// language alone; C's names and an unknown locale write as C.
TEST(SystemDateTimeFormatTest, LocaleNamesFindTheirFormats) {
    const struct {
        const char *name;
        const char *asLocale;
    } cases[] = {
        {"ja_JP.UTF-8", "ja_JP"}, {"ja_JP.eucJP", "ja_JP"}, {"de_DE@euro", "de_DE"},
        {"en-US", "en_US"},       {"de", "de_DE"},          {"en", "en_US"},
        {"C.UTF-8", "C"},         {"POSIX", "C"},           {"", "C"},
        {"xx_YY.UTF-8", "C"},     {"ja_XX", "C"},
    };
    const LocalDateTime moment = at(13, 4, 5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SystemDateTimeFormat format(c.name);
        const SystemDateTimeFormat expected(c.asLocale);
        EXPECT_EQ(utf8(format.shortDate(moment)), utf8(expected.shortDate(moment)));
        EXPECT_EQ(utf8(format.longTime(moment)), utf8(expected.longTime(moment)));
    }
}

// Locales outside the table come from the C library's data: its date, and
// its time format's hours, separator and AM/PM place.
TEST(SystemDateTimeFormatTest, OtherLocalesFollowTheCLibrary) {
    const struct {
        const char *locale;
        LocalDateTime moment;
        const char *shortDate;
        const char *longTime;
    } cases[] = {
        // "%Y-%m-%d", "%T".
        {"fr_CA", at(9, 5, 3), "2024-03-05", "09:05:03"},
        // "%e.%m.%Y" (the day's padding space trimmed), "%k:%M:%S".
        {"bg_BG", at(9, 5, 3), "5.03.2024", "9:05:03"},
        // "%I:%M:%S %p %Z": 12 hours with a leading zero, AM/PM after.
        {"hi_IN", at(13, 4, 5), "5/3/24", "01:04:05 अपराह्न"},
        {"hi_IN", at(0, 4, 5), "5/3/24", "12:04:05 पूर्वाह्न"},
        // "%p %I:%M:%S %Z": AM/PM before.
        {"ta_IN", at(13, 4, 5), "5/3/24", "மாலை 01:04:05"},
        // "%r" is written out from the AM/PM format.
        {"el_GR", at(13, 4, 5), "05/03/2024", "01:04:05 μμ"},
        // "%p %I時%M分%S秒 %Z": a word between hours and minutes keeps ":".
        {"zh_HK", at(13, 4, 5, 2024, 3, 5), "2024年03月05日 星期二", "下午 01:04:05"},
        // Another codeset in the name: the data is read in UTF-8 all the same.
        {"fr_CA.ISO-8859-1", at(13, 4, 5), "2024-03-05", "13:04:05"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.longTime);
        const std::string utf8Name = std::string(c.locale).substr(0, 5) + ".UTF-8";
        if (locale_t l = newlocale(LC_TIME_MASK, utf8Name.c_str(), static_cast<locale_t>(nullptr)))
            freelocale(l);
        else
            FAIL() << utf8Name << " is not installed (scripts/install-deps.sh: locales-all)";
        const SystemDateTimeFormat format(c.locale);
        EXPECT_EQ(utf8(format.shortDate(c.moment)), c.shortDate);
        EXPECT_EQ(utf8(format.longTime(c.moment)), c.longTime);
    }
}

// The environment's name for dates and times: LC_ALL, else LC_TIME, else
// LANG; empty ones do not count.
TEST(SystemDateTimeFormatTest, UserLocaleComesFromTheEnvironment) {
    struct Env {
        std::optional<std::string> all, time, lang;
    };
    const auto saved = [](const char *name) -> std::optional<std::string> {
        const char *v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const Env before{saved("LC_ALL"), saved("LC_TIME"), saved("LANG")};
    const auto set = [](const char *name, const std::optional<std::string> &value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    const auto apply = [&](const Env &e) {
        set("LC_ALL", e.all);
        set("LC_TIME", e.time);
        set("LANG", e.lang);
    };
    const struct {
        Env env;
        const char *expected;
    } cases[] = {
        {{"ja_JP.UTF-8", "de_DE.UTF-8", "en_US.UTF-8"}, "ja_JP.UTF-8"},
        {{std::nullopt, "de_DE.UTF-8", "en_US.UTF-8"}, "de_DE.UTF-8"},
        {{"", "", "en_US.UTF-8"}, "en_US.UTF-8"},
        {{std::nullopt, std::nullopt, std::nullopt}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        apply(c.env);
        EXPECT_EQ(userTimeLocaleName(), c.expected);
    }
    apply({std::nullopt, "ko_KR.UTF-8", "en_US.UTF-8"});
    EXPECT_EQ(utf8(SystemDateTimeFormat().longTime(at(13, 4, 5))), "오후 1:04:05");
    apply(before);
}

} // namespace
