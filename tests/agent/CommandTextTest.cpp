/*
 * Pins down, character for character, the text that holds, status documents, events, inhibitor
 * rows and tables turn into. Most tests walk a table of cases, pass each input to a formatting or
 * parsing function and compare the result with a literal. Times are measured against one fixed
 * instant, paired with an offset from UTC in a LocalClock, so the expected strings do not depend
 * on when or where the tests run. The helpers for time and visible text are checked first, because
 * the later expectations for holds, status and events build on the same rules. Failure messages
 * carry the input, since many cases share one assertion.
 */
#include "agent/EventText.h"
#include "agent/HoldText.h"
#include "agent/InhibitorRows.h"
#include "agent/StatusText.h"
#include "agent/TextTable.h"
#include "agent/TimeText.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace owl {

// Failures show the columns instead of the struct's bytes.
void PrintTo(const InhibitorRow& row, std::ostream* out) {
    *out << '{' << row.who << '|' << row.uid << '|' << row.user << '|' << row.pid << '|' << row.comm << '|'
         << row.what << '|' << row.why << '|' << row.mode << '}';
}

namespace {

using nlohmann::json;

// 2023-11-14 22:13:20 UTC, a Tuesday.
constexpr std::int64_t now = 1'700'000'000;
// The second field is the offset in seconds east of UTC: 3600 moves 22:13:20 to 23:13:20. It is a
// plain number, so no time zone database or daylight saving rule plays a part.
constexpr LocalClock berlin{now, 3600};    // 23:13:20
constexpr LocalClock newYork{now, -18000}; // 17:13:20

// The two formats mark distance differently. timeOfDay adds a weekday from exactly 86400 seconds
// ahead and never for the past times here, while pastStamp adds the date as soon as the local day
// differs from the clock's. So now + 7500.9 is a bare "01:18" in the first, but carries 2023-11-15
// in the second.
TEST(CommandTextTime, TimesOfDayAndPastStamps) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        // A double, because the values come from JSON and may be anything. NaN, infinity and 1e19,
        // which is beyond 64 bits, must give "?". The two extreme rows use -2^63 and 2^63 - 1024,
        // the largest double below 2^63, so adding the offset to them in 64-bit seconds could
        // overflow.
        double t;
        // Set per case because the same t can fall on different local days: 1699927200 is 02:00
        // UTC, which is 21:00 the evening before in newYork but 03:00 today in berlin.
        LocalClock clock;
        const char* timeOfDay;
        const char* stamp;
    } cases[] = {
        {now, berlin, "23:13", "23:13:20"},
        {now + 7500.9, berlin, "01:18", "2023-11-15 01:18:20"},
        // A day ahead or more carries the weekday.
        {now + 86399.9, berlin, "23:13", "2023-11-15 23:13:19"},
        {now + 86400, berlin, "Wed 23:13", "2023-11-15 23:13:20"},
        {now + 2 * 86400, newYork, "Thu 17:13", "2023-11-16 17:13:20"},
        // The same UTC day as now, yet the day before in a zone west of UTC.
        {1'699'927'200, newYork, "21:00", "2023-11-13 21:00:00"},
        {1'699'927'200, berlin, "03:00", "03:00:00"},
        // Before 1970 the day is floored, and a fraction is cut toward zero.
        {-1, LocalClock{now, 0}, "23:59", "1969-12-31 23:59:59"},
        {-0.5, LocalClock{now, 0}, "00:00", "1970-01-01 00:00:00"},
        {-1, berlin, "00:59", "1970-01-01 00:59:59"},
        {-86400.0 * 365 * 2001, LocalClock{now, 0}, "00:00", "-030-05-01 00:00:00"},
        {infinity, berlin, "?", "?"},
        {std::nan(""), berlin, "?", "?"},
        {1e19, berlin, "?", "?"},
        // The extremes of 64 bits with any offset: no overflow.
        {-9223372036854775808.0, LocalClock{now, -50400}, "18:29", "-292277022657-01-26 18:29:52"},
        {9223372036854774784.0, LocalClock{now, 50400}, "Mon 05:13", "292277026596-12-05 05:13:04"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeOfDay(c.t, c.clock), c.timeOfDay) << c.t;
        EXPECT_EQ(pastStamp(c.t, c.clock), c.stamp) << c.t;
    }
}

// Each control character becomes one question mark, so an escape sequence loses its ESC and the
// rest stays as harmless letters. The controls U+0080 to U+009F take two bytes in UTF-8 but still
// give a single mark, while U+00A0, just past that range, is kept. Bytes that are not valid UTF-8
// become U+FFFD instead.
TEST(CommandTextTime, VisibleTextReplacesControlsAndBrokenBytes) {
    struct Case {
        // A hex escape swallows every hex digit after it, which is why the input with \x9b is
        // split into two literals before "31m".
        const char* given;
        const char* shown;
    } cases[] = {
        {"codex on pts/3", "codex on pts/3"},
        {"build \x1b[2J\t\n\x7f", "build ?[2J???"},
        {"next \xc2\x85line \xc2\x9b"
         "31m",
         "next ?line ?31m"},
        {"kept \xc2\xa0\xc3\xbc \xe2\x80\x94", "kept \xc2\xa0\xc3\xbc \xe2\x80\x94"},
        {"broken \xff \xc2", "broken \xef\xbf\xbd \xef\xbf\xbd"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visibleText(c.given), c.shown) << c.given;
    }
    // The length is given explicitly because a C string would end at the NUL after three
    // characters; the cases above cannot express this input.
    EXPECT_EQ(visibleText(std::string("nul\0byte", 8)), "nul?byte");
}

// Makes the plainest hold, with no process, end or release, for the tests to add to.
Hold hold(const char* name) {
    Hold made;
    made.id = "id";
    made.name = name;
    // 1000.9 seconds before now is 21:56:39 UTC, hence the "22:56" in berlin and "16:56" in
    // newYork expected below.
    made.since = now - 1000.9;
    return made;
}

// The four cells are the name, the process, the start and what ends the hold. A release overrides
// the other endings: process 7 is still listed in its own cell, but the last cell no longer waits
// for it.
TEST(CommandTextHold, CellsSayWhatEndsTheHold) {
    struct Case {
        // Process 0 is not the same as no process: it prints as "0" and counts as an ending, while
        // an absent one prints as a dash.
        std::optional<std::int64_t> pid;
        // The time left drops zero minutes and does not turn hours into days: 7259.9 seconds reads
        // "2h left" and 90000 reads "25h left". Such an end, a day or more ahead, also gets its
        // weekday.
        std::optional<double> until;
        // A release 10 seconds ago ends at 23:23, ten minutes after it. With until at now + 100
        // the earlier end wins and gives 23:15; with until at now + 90000 the quiet time wins
        // again.
        std::optional<double> released;
        bool display;
        std::vector<std::string> cells;
    } cases[] = {
        {42, {}, {}, false, {"h", "42", "22:56", "while process 42 runs"}},
        {{}, {}, {}, false, {"h", "-", "22:56", "until released"}},
        {42, now + 7259.9, {}, false, {"h", "42", "22:56", "until 01:14 (2h left) or process 42 exits"}},
        {{}, now + 90000, {}, true, {"h", "-", "22:56", "until Thu 00:13 (25h left), screen on"}},
        {0, now + 60, {}, false, {"h", "0", "22:56", "until 23:14 (1m left) or process 0 exits"}},
        // Released, the hold lasts the quiet minutes, unless its own end comes first.
        {7, {}, now - 10.2, false, {"h", "7", "22:56", "released, ends 23:23"}},
        {{}, now + 100, now - 10, true, {"h", "-", "22:56", "released, ends 23:15, screen on"}},
        {7, now + 90000, now - 10, false, {"h", "7", "22:56", "released, ends 23:23"}},
    };
    for (const auto& c : cases) {
        Hold given = hold("h");
        given.pid = c.pid;
        given.until = c.until;
        given.released = c.released;
        given.display = c.display;
        // The last cell labels a failure, since the name is "h" in every case.
        EXPECT_EQ(holdCells(given, berlin), c.cells) << c.cells[3];
    }
    // A rule's hold: said as a rule, lasting while the rule holds, then its own quiet time.
    Hold ruled = hold("while rsync runs");
    // Only the presence of a rule matters to the text: the cell shows the hold's name after "rule:
    // ", not the rule's id.
    ruled.rule = "rsync";
    EXPECT_EQ(holdCells(ruled, berlin),
              (std::vector<std::string>{"rule: while rsync runs", "-", "22:56", "while the rule holds"}));
    ruled.released = now - 10;
    // The quiet time is in seconds and belongs to the hold: released at 23:13:10, plus 60, ends at
    // 23:14:10.
    ruled.quiet = 60;
    EXPECT_EQ(holdCells(ruled, berlin)[3], "released, ends 23:14");
    // Both the name and the why text come from outside, so each is made visible before the dash
    // joins them.
    Hold why = hold("codex \x1b[2J");
    why.why = "slides \x07";
    EXPECT_EQ(shownHold(why), "codex ?[2J \xe2\x80\x94 slides ?");
    EXPECT_EQ(holdCells(why, newYork)[2], "16:56");
}

// Some parts depend on the awake state: the screen is mentioned only when awake, the last reason
// only when not. Types are strict as well, so "awake":"true" reads as unknown and
// "app_running":"false" does not mean stopped. The time left is copied from the document's own
// "left" and is omitted when that is absent.
TEST(CommandTextStatus, EveryPartOfTheStatusLine) {
    struct Case {
        const char* document;
        // The huge battery time shows clamping: 153722867280912930 hours and 7 minutes are
        // 9223372036854775807 minutes, the largest signed 64-bit value.
        const char* line;
    } cases[] = {
        {R"j({"at":1700000000,"awake":true,"until":1700007500,"left":"2h 5m","via":"cli",
             "holds":[{"id":"a","name":"agent \"one\"","since":1699990000}],
             "battery":{"percent":80,"on_battery":true,"charging":false,"minutes_left":125}})j",
         "Awake until 01:18 (2h 5m left), via cli; held by agent \"one\"; on battery, 80%, about 2h 5m left"},
        // Released holds are marked, things that are not holds, blockers that only delay and locks on
        // keys alone are left out, and a blocker without a name is skipped.
        {R"j({"at":1699999940,"app_running":true,"awake":true,"until":1700172800,"via":"timer",
             "keep_screen_on":true,
             "holds":[{"id":"b","name":"codex","why":"refactor\u001b[2J","since":1,"released":1699999000},
                      {"id":"c","since":"x"},{"id":"","name":"empty id","since":1},
                      {"id":"d","name":"x\u0085y","since":2},"text"],
             "blockers":[{"who":"GNOME Shell","what":"idle","mode":"block"},
                         {"who":"NetworkManager","what":"sleep","mode":"delay"},
                         {"what":"sleep","mode":"block"},{"who":"caffeine","mode":"block"},
                         {"who":"ada","what":"handle-power-key:handle-suspend-key:handle-hibernate-key","mode":"block"},
                         {"who":"keys","what":"handle-lid-switch:sleep","mode":"block"}]})j",
         "Awake until Thu 23:13, via timer; held by codex \xe2\x80\x94 refactor?[2J (released), x?y; screen "
         "kept on; also kept awake by GNOME Shell (idle), caffeine, keys (handle-lid-switch:sleep)"},
        {R"j({"at":1700000000,"awake":true,"until":null,"keep_screen_on":true,"last_reason":"hidden",
             "battery":null})j",
         "Awake, no end set; screen kept on"},
        {R"j({"at":1699999400,"awake":false,"keep_screen_on":true,"last_reason":"All sessions done (10:00)",
             "battery":{"percent":55,"on_battery":false,"charging":true}})j",
         "Sleeping normally; on power, 55% charging; last: All sessions done (10:00) (as of 10m ago: "
         "Owlstay may not be running)"},
        {R"j({"at":1699999000,"app_running":false,"awake":null,"last_reason":"Battery low",
             "battery":{"percent":100,"on_battery":false,"charging":false}})j",
         "Sleep setting unknown; on power, 100%; last: Battery low (Owlstay is not running)"},
        {R"j({"awake":"true","until":1700007500,"battery":{"on_battery":true}})j",
         "Sleep setting unknown; on battery, % (the status file has no time)"},
        {R"j({"at":1699999924.5,"awake":true,"until":1700000000,"left":"1m",
             "battery":{"percent":"full","on_battery":true,"minutes_left":0.5}})j",
         "Awake until 23:13 (1m left); on battery, \"full\"%, about 1m left (as of 1m ago: Owlstay may not "
         "be "
         "running)"},
        {R"j({"at":1699999925,"awake":false,"app_running":"false"})j", "Sleeping normally"},
        {R"j({"at":1e300,"awake":true,"until":-1e300,"battery":{"percent":1e300,"on_battery":true,
             "minutes_left":1e300}})j",
         "Awake until ?; on battery, 1e+300%, about 153722867280912930h 7m left"},
    };
    for (const auto& c : cases) {
        // 75 is the age in seconds a document may reach before the line doubts it. Written at
        // 1699999925 it is exactly 75 seconds old and passes; at 1699999924.5 it is 75.5 and gets
        // the "as of 1m ago" note.
        EXPECT_EQ(statusLine(json::parse(c.document), berlin, 75), c.line) << c.document;
    }
    // A document that is not an object is treated like one without any fields, rather than raising
    // an error.
    EXPECT_EQ(statusLine(json::array(), berlin, 75), "Sleep setting unknown (the status file has no time)");
}

// The result is a short code: empty when awake and fresh, an age when stale, otherwise "stopped",
// "asleep" or "none". An explicit "app_running":false wins over age, as the document 1000 seconds
// old shows. Without a numeric "at" the answer is "none", even if "awake" is true.
TEST(CommandTextStatus, AppStateFromTheDocument) {
    struct Case {
        // Absent stands for having no document at all, which must give the same "none" as a
        // document without a usable time.
        std::optional<json> status;
        const char* state;
    } cases[] = {
        {json::parse(R"j({"at":1700000000,"awake":true})j"), ""},
        {json::parse(R"j({"at":1699999925,"awake":true})j"), ""},
        {json::parse(R"j({"at":1699999924.5,"awake":true})j"), "1m"},
        {json::parse(R"j({"at":1699999400,"awake":true})j"), "10m"},
        {json::parse(R"j({"at":1699999000,"awake":true,"app_running":false})j"), "stopped"},
        {json::parse(R"j({"at":1699999990,"awake":false})j"), "asleep"},
        {json::parse(R"j({"at":1699999990,"awake":"true","app_running":"false"})j"), "asleep"},
        {json::parse(R"j({"at":"1699999990","awake":true})j"), "none"},
        {json::parse(R"([{"at":1699999990}])"), "none"},
        {std::nullopt, "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(appState(c.status, berlin, 75), c.state) << (c.status ? c.status->dump() : "nothing");
    }
}

// Known reason codes are put into words, and the match is exact: "battery" becomes "battery low",
// but "Battery" passes through unchanged. Unknown kinds and reasons are shown with their controls
// replaced, and a missing kind reads "event".
TEST(CommandTextEvents, EventLines) {
    struct Case {
        // A hold is listed by its name if that is text, else by its id if that is text, else
        // skipped. So {"name":5,"id":"num-name"} shows as num-name and {"id":7} vanishes. When
        // nothing is left to list, or "holds" is not an array, the whole holds part is dropped.
        const char* event;
        LocalClock clock;
        const char* line;
    } cases[] = {
        {R"j({"at":1700000000,"kind":"ending","reason":"battery",
             "holds":[{"id":"a","name":"codex on pts/3"},{"id":"b","name":"x\u001b[2J"}]})j",
         berlin, "23:13:20  ending (battery low), holds: codex on pts/3, x?[2J"},
        {R"j({"at":1699999999.9,"kind":"ending","reason":"heat","holds":[]})j", berlin,
         "23:13:19  ending (too hot)"},
        {R"j({"at":1700000000,"kind":"ending","reason":"battery",
             "holds":[{"id":"rule-sync","name":"while rsync runs","rule":"sync"},{"id":"b","name":"codex"}]})j",
         berlin, "23:13:20  ending (battery low), holds: rule: while rsync runs, codex"},
        {R"j({"at":1699920000,"kind":"ending","reason":"unplugged",
             "holds":[{"id":"only-id"},{"name":5,"id":"num-name"},{"name":null},"text",{"id":7}]})j",
         newYork, "2023-11-13 19:00:00  ending (unplugged), holds: only-id, num-name"},
        {R"j({"at":1699927200,"kind":"ending","reason":"offline"})j", berlin, "03:00:00  ending (offline)"},
        {R"j({"kind":"ending","reason":"timer"})j", berlin, "?  ending (timer ended)"},
        {R"j({"at":"1699927200","reason":"sessions"})j", berlin, "?  event (all sessions done)"},
        {R"j({"at":1699938000,"kind":"begin\u0007","reason":"lid \u0085closed"})j", berlin,
         "06:00:00  begin? (lid ?closed)"},
        {R"j({"at":-1,"kind":"ending","reason":"Battery"})j", newYork,
         "1969-12-31 18:59:59  ending (Battery)"},
        {R"j({"at":1699999999,"kind":"ending","reason":"sessions","holds":{"0":{"name":"not an array"}}})j",
         berlin, "23:13:19  ending (all sessions done)"},
        {R"j({"at":1e300,"kind":"ending"})j", berlin, "?  ending"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eventLine(json::parse(c.event), c.clock), c.line) << c.event;
    }
}

// WHO, COMM and WHY may contain spaces, so columns cannot be found by counting words. "job 2 x 3 0
// root 555 cmd sleep" could also be read as WHO "job", UID 2, user "x", PID 3 and a COMM of four
// words; the reading with the one-word COMM "cmd" must win.
TEST(CommandTextInhibitors, RowsAsSystemdInhibitPrintsThem) {
    struct Case {
        const char* line;
        // Absent when the line does not fit: an unknown or empty word in WHAT, as in "sleep:", too
        // few columns, or a last word that is not a mode. An empty WHY is accepted, as in the
        // UPower row.
        std::optional<InhibitorRow> row;
        // One of idle, sleep or handle-lid-switch within WHAT is enough, and a delay counts too.
        // Words in WHY do not: "sleepy x" leaves the power key row false.
        bool keepsAwake;
    } cases[] = {
        {"GNOME Shell   0    root  26438 systemd-inhibit idle                    user session inhibited    "
         "                block",
         InhibitorRow{"GNOME Shell", "0", "root", "26438", "systemd-inhibit", "idle",
                      "user session inhibited", "block"},
         true},
        {"Owlstay       0    root  26439 systemd-inhibit sleep:handle-lid-switch Keeping the Mac awake with "
         "the lid closed block",
         InhibitorRow{"Owlstay", "0", "root", "26439", "systemd-inhibit", "sleep:handle-lid-switch",
                      "Keeping the Mac awake with the lid closed", "block"},
         true},
        {"UPower        0    root  26441 systemd-inhibit shutdown                                            "
         "              delay",
         InhibitorRow{"UPower", "0", "root", "26441", "systemd-inhibit", "shutdown", "", "delay"}, false},
        {"make -j 4 all 0    root  26440 systemd-inhibit sleep                   Backup 2 of 3 \xe2\x80\x94 "
         "\xc3\xbcn   delay",
         InhibitorRow{"make -j 4 all", "0", "root", "26440", "systemd-inhibit", "sleep",
                      "Backup 2 of 3 \xe2\x80\x94 \xc3\xbcn", "delay"},
         true},
        {"firefox-esr   1000 alice 4242  Web Content     idle                    video \"playing\"        "
         "block",
         InhibitorRow{"firefox-esr", "1000", "alice", "4242", "Web Content", "idle", "video \"playing\"",
                      "block"},
         true},
        // Numbers in WHO: a single-word COMM anywhere is preferred to a COMM with spaces.
        {"job 2 x 3     0    root  555   cmd             sleep                   why     block",
         InhibitorRow{"job 2 x 3", "0", "root", "555", "cmd", "sleep", "why", "block"}, true},
        {"caf 00 user 007 c idle handle-power-key:idle  block",
         InhibitorRow{"caf", "00", "user", "007", "c", "idle", "handle-power-key:idle", "block"}, true},
        {"hidden 0 root 1 c handle-lid-switch:shutdown x block",
         InhibitorRow{"hidden", "0", "root", "1", "c", "handle-lid-switch:shutdown", "x", "block"}, true},
        {"power 0 root 1 c handle-power-key sleepy x block",
         InhibitorRow{"power", "0", "root", "1", "c", "handle-power-key", "sleepy x", "block"}, false},
        {"  bad 0 root 1 comm sleep:    why    block", std::nullopt, false},
        {"bad 0 root 1 comm bogus    why    block", std::nullopt, false},
        {"few 0 root 1 sleep block", std::nullopt, false},
        {"mode 0 root 1 comm sleep why blocked", std::nullopt, false},
        {"tab\t1 0 root 1 comm idle:sleep\tx y  block", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto row = parseInhibitorRow(c.line);
        EXPECT_EQ(row, c.row) << c.line;
        // A failed expectation does not stop the test, so the row is tested before it is
        // dereferenced. For lines that do not parse, keepsAwake in the table is not checked.
        if (row) {
            EXPECT_EQ(keepsAwake(*row), c.keepsAwake) << c.line;
        }
    }
}

TEST(CommandTextInhibitors, JsonRows) {
    // The row holds uid and pid as text, but the JSON carries them as numbers. The last argument
    // becomes "own".
    EXPECT_EQ(inhibitorJson({"firefox-esr", "1000", "alice", "4242", "Web Content", "idle",
                             "video \"playing\"\\ \x01\t", "block"},
                            false),
              R"({"comm":"Web Content","mode":"block","own":false,"pid":4242,"uid":1000,"user":"alice",)"
              R"("what":"idle","who":"firefox-esr","why":"video \"playing\"\\ \u0001\t"})");
    // Leading zeros would make the document invalid JSON.
    const std::string row =
        inhibitorJson({"Owlstay", "00", "us\xffr", "007", "c\xc3", "sleep", "why", "delay"}, true);
    // The stray \xff and the cut-off \xc3 must each become U+FFFD, because JSON text has to be
    // valid UTF-8.
    EXPECT_EQ(row, "{\"comm\":\"c\xef\xbf\xbd\",\"mode\":\"delay\",\"own\":true,\"pid\":7,\"uid\":0,\"user\":"
                   "\"us\xef\xbf\xbdr\","
                   R"("what":"sleep","who":"Owlstay","why":"why"})");
    // Parsing the row again proves it is valid JSON, since a literal 007 would be rejected.
    EXPECT_EQ(json::parse(row)["pid"], 7);
}

TEST(CommandTextTable, ColumnsAlignByTheColumnsCharactersTake) {
    // Widths count columns on screen, not bytes: the second name takes 13 bytes but 9 columns, so
    // with the gap of two the next column starts at 11. Last cells get no padding, so no line ends
    // in spaces.
    EXPECT_EQ(alignedTable({{"NAME", "PID", "SINCE", "ENDS"},
                            {"sch\xc3\xb6n \xe2\x80\x94 \xc3\xbc", "-", "20:26", "until released"},
                            {"make", "42", "22:56", "while process 42 runs"}}),
              "NAME       PID  SINCE  ENDS\n"
              "sch\xc3\xb6n \xe2\x80\x94 \xc3\xbc  -    20:26  until released\n"
              "make       42   22:56  while process 42 runs\n");
    // A row's last cell never widens its column; short and empty rows stay as they are.
    EXPECT_EQ(
        alignedTable({{"a", "bb", "ccc"}, {"longer first", "x"}, {}, {"solo"}, {"z", "last long", "q"}}),
        "a             bb         ccc\n"
        "longer first  x\n"
        "\n"
        "solo\n"
        "z             last long  q\n");
    // No rows give no text at all, not even a line break, unlike the empty row above, which keeps
    // its line.
    EXPECT_EQ(alignedTable({}), "");
    // Japanese and Chinese take two columns a character; a combining mark none.
    EXPECT_EQ(alignedTable({{"\u540d\u524d", "PID"}, {"make", "42"}, {"e\u0301t\u00e9", "7"}}),
              "\u540d\u524d  PID\n"
              "make  42\n"
              "e\u0301t\u00e9   7\n");
}

} // namespace
} // namespace owl
