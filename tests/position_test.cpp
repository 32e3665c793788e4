/*
 * Tests the text position format. WritePosition puts the delay and CR LF, then the seven rules and
 * 1053 stored cells column by column, each followed by a space. ReadPosition accepts any white
 * space, signs and leading zeros, but rejects a delay, rule or cell that is not a decimal signed
 * 32-bit integer. It names the section that failed: BadFile for the delay, BadFormat for the
 * rules, BadCells for the cells. A success calls the delay callback once, before Rules change, and
 * writes only the stored cells. A failure calls nothing and changes nothing.
 */
#include "files/position.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "tests/board_state.h"

namespace hexlife {
namespace {

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
// 39 columns by 27 rows, as the write test below lays out; cells in row 27, in column 39 or beyond
// are not in the file.
constexpr std::int32_t StoredCells = ColumnCount * RowCount;  // 1053

// Everything a load may or may not touch.
using State = BoardState;

::testing::AssertionResult Unchanged(const State& before) {
    // Rules and NextCells are compared byte for byte, Cells one by one so that a failure names the
    // first changed cell, then Generation and FieldStable.
    const State now = State::Capture();
    if (std::memcmp(now.rules, before.rules, sizeof now.rules) != 0) {
        return ::testing::AssertionFailure() << "Rules changed";
    }
    for (std::int32_t c = 0; c < PlaneSize; ++c) {
        for (std::int32_t r = 0; r < PlaneSize; ++r) {
            if (now.cells[c][r] != before.cells[c][r]) {
                return ::testing::AssertionFailure() << "cell (" << c << ", " << r << ") changed";
            }
        }
    }
    if (std::memcmp(now.nextCells, before.nextCells, sizeof now.nextCells) != 0) {
        return ::testing::AssertionFailure() << "NextCells changed";
    }
    if (now.generation != before.generation || now.fieldStable != before.fieldStable) {
        return ::testing::AssertionFailure() << "Generation or FieldStable changed";
    }
    return ::testing::AssertionSuccess();
}

struct ReadOutcome {
    ReadResult result;
    std::vector<std::int32_t> delays;  // every applyDelay call
    // Turns false if Rules already differed from their pre-read value when the delay callback ran;
    // true means the delay was applied before the rules were replaced.
    bool rulesUntouchedAtApply = true;
};

ReadOutcome Read(const std::string& text) {
    std::istringstream in(text);
    ReadOutcome outcome{};
    // Snapshot taken before the read so the callback can compare Rules against it partway through.
    State before = State::Capture();
    outcome.result = ReadPosition(in, [&](std::int32_t delay) {
        outcome.delays.push_back(delay);
        if (std::memcmp(Rules, before.rules, sizeof Rules) != 0) {
            outcome.rulesUntouchedAtApply = false;
        }
    });
    return outcome;
}

// The names are compared instead of the values, so a mismatch prints as, for example, BadFile
// against BadCells.
const char* Name(ReadResult result) {
    switch (result) {
        case ReadResult::Success:
            return "Success";
        case ReadResult::BadFile:
            return "BadFile";
        case ReadResult::BadFormat:
            return "BadFormat";
        case ReadResult::BadCells:
            return "BadCells";
    }
    return "?";
}

// A position as the items of a file: the delay, 7 rules, 1053 cells.
struct Items {
    std::vector<std::string> items;

    // afterDelay follows only the first item and separator every later one, the last included:
    // {"200", "2", "0", …} gives "200\r\n2 0 … " with a trailing space, the writer's own layout.
    std::string Join(const std::string& afterDelay, const std::string& separator) const {
        std::string text;
        for (std::size_t k = 0; k < items.size(); ++k) {
            text += items[k];
            text += k == 0 ? afterDelay : separator;
        }
        return text;
    }
    std::string Layout() const { return Join("\r\n", " "); }
};

constexpr std::int32_t SampleDelay = 200;
// Each entry differs from the fixture's table at the same position, so a load that skipped the
// rules is caught.
constexpr std::int32_t SampleRules[RuleCount] = {2, 0, 1, 2, 0, 1, 2};

// A board that is neither empty nor regular, with hidden row-0 cells of odd columns live.
bool SampleLive(std::int32_t c, std::int32_t r) { return (c * 5 + r * 3) % 7 == 0 || r == 0; }

// Items in file order, 1 + 7 + 1053 = 1061 of them, rows varying fastest. For example, (1, 1)
// gives 5 + 3 = 8, and 8 % 7 = 1, so that cell is dead; (0, 0) and every row-0 cell are live.
Items SampleItems() {
    Items items;
    items.items.push_back(std::to_string(SampleDelay));
    for (std::int32_t rule : SampleRules) items.items.push_back(std::to_string(rule));
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            items.items.push_back(SampleLive(c, r) ? "1" : "0");
        }
    }
    return items;
}

class PositionTest : public ::testing::Test {
  protected:
    // A distinctive state, row 27 random, so that any write by a load shows.
    void SetUp() override {
        RandomFill(7);
        // Column 39 all dead and (50, 50) live, both outside the stored area, which a load must
        // leave as it is.
        for (std::int32_t r = 0; r < PlaneSize; ++r) Cells[39][r] = 0;
        Cells[50][50] = 1;
        for (std::int32_t c = 0; c < PlaneSize; ++c) {
            for (std::int32_t r = 0; r < PlaneSize; ++r) {
                // NextCells alternates with the parity of c + r; no load may touch it.
                NextCells[c][r] = static_cast<std::uint8_t>((c + r) % 2);
            }
        }
        // Values outside 0..2 at every position, so the loaded rules always differ from these.
        const std::int32_t rules[RuleCount] = {7, -1, 3, 5, 9, -7, 11};
        std::memcpy(Rules, rules, sizeof Rules);
        // A load must keep both the generation count and the stable flag.
        Generation = 123;
        FieldStable = true;
    }

    // A successful load applied the delay once, before it replaced the rules; replaced Rules and
    // the stored cells; and left row 27, column 39 and everything else alone.
    static void ExpectLoaded(const ReadOutcome& outcome, const State& before, std::int32_t delay,
                             const std::int32_t (&rules)[RuleCount],
                             bool (*live)(std::int32_t, std::int32_t)) {
        // Stops at once on a failed result, printing its name, since nothing checked below holds
        // without a success.
        ASSERT_EQ(outcome.result, ReadResult::Success) << Name(outcome.result);
        EXPECT_EQ(outcome.delays, std::vector<std::int32_t>{delay});
        EXPECT_TRUE(outcome.rulesUntouchedAtApply);
        for (std::int32_t k = 0; k < RuleCount; ++k) EXPECT_EQ(Rules[k], rules[k]) << k;
        for (std::int32_t c = 0; c < PlaneSize; ++c) {
            for (std::int32_t r = 0; r < PlaneSize; ++r) {
                const bool stored = c < ColumnCount && r < RowCount;
                // Stored cells must match the file; every other cell must keep its value from
                // before the read.
                const std::uint8_t expected = stored ? (live(c, r) ? 1 : 0) : before.cells[c][r];
                ASSERT_EQ(Cells[c][r], expected) << "cell (" << c << ", " << r << ")";
            }
        }
        EXPECT_EQ(std::memcmp(NextCells, before.nextCells, sizeof NextCells), 0);
        EXPECT_EQ(Generation, before.generation);
        EXPECT_EQ(FieldStable, before.fieldStable);
    }
};

TEST_F(PositionTest, WritesTheExampleFileByteForByte) {
    // All cells dead and the default rules: "200\r\n" is 5 bytes, the seven rules "1 1 0 2 2 1 1 "
    // are 14, and 1053 pairs of "0 " are 2106, 2125 bytes in all.
    std::memset(Cells, 0, sizeof Cells);
    std::memcpy(Rules, DefaultRules, sizeof Rules);
    std::string expected = "200\r\n1 1 0 2 2 1 1 ";
    for (int k = 0; k < 1053; ++k) expected += "0 ";

    std::ostringstream out;
    WritePosition(out, 200);

    EXPECT_EQ(out.str().size(), 2125u);
    EXPECT_EQ(out.str(), expected);
}

TEST_F(PositionTest, WritesRulesAndCellsColumnByColumn) {
    const std::int32_t rules[RuleCount] = {Int32Min, Int32Max, -1, 0, 5, 2, 1};
    std::memcpy(Rules, rules, sizeof Rules);
    std::memset(Cells, 0, sizeof Cells);
    Cells[0][0] = 1;
    Cells[1][0] = 1;  // hidden, but stored
    Cells[0][26] = 1;
    Cells[1][1] = 1;
    Cells[3][4] = 7;  // any nonzero byte is live
    Cells[38][26] = 1;
    for (std::int32_t c = 0; c <= 39; ++c) Cells[c][27] = 1;  // not stored
    for (std::int32_t r = 0; r <= 27; ++r) Cells[39][r] = 1;  // not stored

    std::ostringstream out;
    // The most negative delay must be written in full with its sign.
    WritePosition(out, Int32Min);

    std::string expected = "-2147483648\r\n-2147483648 2147483647 -1 0 5 2 1 ";
    // Columns 0..38, and rows 0..26 within each; the row-27 and column-39 cells set above never
    // appear.
    for (std::int32_t c = 0; c <= 38; ++c) {
        for (std::int32_t r = 0; r <= 26; ++r) {
            const bool live = (c == 0 && (r == 0 || r == 26)) || (c == 1 && r <= 1) ||
                              (c == 3 && r == 4) || (c == 38 && r == 26);
            expected += live ? "1 " : "0 ";
        }
    }
    EXPECT_EQ(out.str(), expected);
}

TEST_F(PositionTest, WriteThenReadGivesThePositionBack) {
    // A fixed seed gives every run the same rule tables.
    std::mt19937 random(99);
    const std::int32_t delays[] = {1, 200, 2000, 0, -1, Int32Min, Int32Max};
    const std::int32_t ruleValues[] = {0, 1, 2, -1, 5, 1000000, Int32Min, Int32Max};
    for (int round = 0; round < 40; ++round) {
        RandomFill(1000 + round);  // hidden row-0 cells of odd columns are live too
        // Delays cycle through the list, so zero, negative and extreme delays each make a round
        // trip.
        const std::int32_t delay = delays[round % std::size(delays)];
        std::int32_t rules[RuleCount];
        for (std::int32_t& rule : rules) rule = ruleValues[random() % std::size(ruleValues)];
        std::memcpy(Rules, rules, sizeof Rules);
        // The cells as written, for comparison after the read.
        std::uint8_t saved[PlaneSize][PlaneSize];
        std::memcpy(saved, Cells, sizeof saved);
        std::ostringstream out;
        WritePosition(out, delay);

        // Another board and rule table in the meantime; row 27 of it must survive the load.
        SetUp();
        const State before = State::Capture();
        const ReadOutcome outcome = Read(out.str());

        ASSERT_EQ(outcome.result, ReadResult::Success) << "round " << round;
        EXPECT_EQ(outcome.delays, std::vector<std::int32_t>{delay});
        EXPECT_EQ(std::memcmp(Rules, rules, sizeof Rules), 0) << "round " << round;
        for (std::int32_t c = 0; c < PlaneSize; ++c) {
            for (std::int32_t r = 0; r < PlaneSize; ++r) {
                const bool stored = c < ColumnCount && r < RowCount;
                // Stored cells come from the written board, the rest from the board SetUp made in
                // between.
                ASSERT_EQ(Cells[c][r], stored ? saved[c][r] : before.cells[c][r])
                    << "round " << round << ", cell (" << c << ", " << r << ")";
            }
        }
        std::ostringstream again;
        WritePosition(again, delay);
        // Writing again after the read must give the same text: nothing the writer writes was
        // lost.
        EXPECT_EQ(again.str(), out.str()) << "round " << round;
    }
}

// Every way of spacing and spelling the same numbers reads as the writer's own layout.
TEST_F(PositionTest, ReadsAnySpacingSignsAndLeadingZeros) {
    const Items sample = SampleItems();
    // Prefixes every item, the delay included: "000" turns "200" into "000200" and a cell "1" into
    // "0001".
    auto respelled = [&](const std::string& prefix) {
        Items items = sample;
        for (std::string& item : items.items) item = prefix + item;
        return items;
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // The last two cases require that anything after the 1053rd cell, even a number out of 32-bit
    // range, is left unread.
    const Case cases[] = {
        {"writer's layout", sample.Layout()},
        {"LF only", sample.Join("\n", " ")},
        {"one number per line, CR LF", sample.Join("\r\n", "\r\n")},
        {"one number per line, LF", sample.Join("\n", "\n")},
        {"CR alone", sample.Join("\r", "\r")},
        {"tabs", sample.Join("\t", "\t")},
        {"several spaces", sample.Join("   ", "  ")},
        {"every kind of white space", sample.Join(" \t\r\n\v\f", "\v\f \t")},
        {"white space before the delay, none after the last cell",
         " \n\t" + sample.Layout().substr(0, sample.Layout().size() - 1)},
        {"leading zeros", respelled("000").Layout()},
        {"plus signs", respelled("+").Layout()},
        {"plus signs and leading zeros", respelled("+0").Layout()},
        {"text after the last cell", sample.Layout() + "\r\nnot a number 12abc + -"},
        {"numbers after the last cell", sample.Layout() + "1 2 3 2147483648"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh fixture state for each case, so every read starts from the same distinctive
        // board.
        SetUp();
        const State before = State::Capture();
        ExpectLoaded(Read(test.text), before, SampleDelay, SampleRules, SampleLive);
    }
}

TEST_F(PositionTest, ReadsValuesAsStored) {
    Items items = SampleItems();
    // Rule values are kept whatever their range; only a cell value of exactly 1 is live.
    const std::string rules[RuleCount] = {"5", "-1", "-2147483648", "2147483647", "-0", "+2", "7"};
    // Items 1 to 7 are the rules; "-0" reads as 0 and "+2" as 2.
    for (std::int32_t k = 0; k < RuleCount; ++k) items.items[1 + k] = rules[k];
    const std::string cellValues[] = {"2",          "-1",          "1",  "0",  "01", "+1",
                                      "2147483647", "-2147483648", "-0", "11", "10"};
    // Items 8 to 18 are the first eleven cells, all in column 0, since a column holds 27.
    for (std::size_t k = 0; k < std::size(cellValues); ++k) items.items[8 + k] = cellValues[k];
    const std::int32_t expectedRules[RuleCount] = {5, -1, Int32Min, Int32Max, 0, 2, 7};
    // Cells 0..10 are (0, 0)..(0, 10): live exactly for "1", "01" and "+1".
    auto live = [](std::int32_t c, std::int32_t r) {
        if (c == 0 && r <= 10) return r == 2 || r == 4 || r == 5;
        return SampleLive(c, r);
    };

    // Each delay, the 32-bit extremes and zero among them, must reach the callback unchanged;
    // std::stoi gives the expected value from the same spelling.
    for (const char* delay : {"1", "2147483647", "-2147483648", "0"}) {
        SCOPED_TRACE(std::string("delay ") + delay);
        SetUp();
        // The same items serve every delay; only item 0 changes.
        items.items[0] = delay;
        const State before = State::Capture();
        ExpectLoaded(Read(items.Layout()), before, std::stoi(delay), expectedRules, live);
    }
}

TEST_F(PositionTest, FailedReadChangesNothing) {
    const Items sample = SampleItems();
    const std::string good = sample.Layout();
    auto replaced = [&](std::size_t index, const std::string& item) {
        Items items = sample;
        items.items[index] = item;
        return items.Layout();
    };
    // The first count items in the writer's layout: firstItems(lastCell) holds the delay, seven
    // rules and 1052 cells, one cell short.
    auto firstItems = [&](std::size_t count) {
        Items items = sample;
        items.items.resize(count);
        return items.Layout();
    };
    // Item 0 is the delay and items 1 to 7 the rules, so index 4 is the fourth rule.
    const std::size_t rule3 = 4;
    const std::size_t firstCell = 1 + RuleCount;
    // 8 + 1053 - 1 = 1060, the index of the last cell item.
    const std::size_t lastCell = firstCell + StoredCells - 1;

    struct Case {
        const char* name;
        std::string text;
        ReadResult expected;
    };
    // The result names the section where input ended or went wrong: good.substr(0, 10) is
    // "200\r\n2 0 1", three rules, so BadFormat.
    const Case cases[] = {
        // Running out of input in each section.
        {"empty file", "", ReadResult::BadFile},
        {"only white space", " \t\r\n\v\f \r\n", ReadResult::BadFile},
        {"only the delay", "200", ReadResult::BadFormat},
        {"only the delay and its line break", "200\r\n", ReadResult::BadFormat},
        {"four rules", "200\r\n1 1 0 2 ", ReadResult::BadFormat},
        {"seven rules, no cells", firstItems(firstCell), ReadResult::BadCells},
        {"100 cells", firstItems(firstCell + 100), ReadResult::BadCells},
        {"1052 cells", firstItems(lastCell), ReadResult::BadCells},
        {"truncated inside the rules", good.substr(0, 10), ReadResult::BadFormat},
        {"truncated inside the cells", good.substr(0, good.size() / 2), ReadResult::BadCells},
        // Text that is not a number, in each section.
        {"letter first", "x" + good, ReadResult::BadFile},
        {"word first", "delay 200\r\n", ReadResult::BadFile},
        {"delay glued to letters", replaced(0, "200ms"), ReadResult::BadFile},
        {"lone sign before the delay", "+ " + good, ReadResult::BadFile},
        {"lone sign at the end, delay", "\r\n-", ReadResult::BadFile},
        {"letter among the rules", replaced(rule3, "x"), ReadResult::BadFormat},
        {"rule glued to letters", replaced(rule3, "2abc"), ReadResult::BadFormat},
        {"lone sign among the rules", replaced(rule3, "- 2"), ReadResult::BadFormat},
        {"non-ASCII letter among the rules", replaced(rule3, "\xD0\xB6"), ReadResult::BadFormat},
        {"letter as the first cell", replaced(firstCell, "a"), ReadResult::BadCells},
        {"letter among the cells", replaced(firstCell + 500, "z"), ReadResult::BadCells},
        {"letter as the last cell", replaced(lastCell, "z"), ReadResult::BadCells},
        {"cell glued to letters", replaced(firstCell + 3, "12abc"), ReadResult::BadCells},
        {"last cell glued to letters", replaced(lastCell, "0abc"), ReadResult::BadCells},
        {"lone sign among the cells", replaced(firstCell + 7, "+ 1"), ReadResult::BadCells},
        {"lone sign after 1052 cells", firstItems(lastCell) + "-", ReadResult::BadCells},
        {"NUL among the cells", replaced(firstCell + 9, std::string(1, '\0')),
         ReadResult::BadCells},
        {"two signs", replaced(firstCell + 1, "+-1"), ReadResult::BadCells},
        {"sign after the digits", replaced(firstCell + 1, "1-"), ReadResult::BadCells},
        {"decimal point", replaced(firstCell + 1, "1.0"), ReadResult::BadCells},
        {"hexadecimal", replaced(firstCell + 1, "0x1"), ReadResult::BadCells},
        {"exponent", replaced(rule3, "1e3"), ReadResult::BadFormat},
        // Numbers outside the signed 32-bit range fail where they stand.
        {"delay 2147483648", replaced(0, "2147483648"), ReadResult::BadFile},
        {"delay -2147483649", replaced(0, "-2147483649"), ReadResult::BadFile},
        {"delay with 20 digits", replaced(0, "99999999999999999999"), ReadResult::BadFile},
        {"delay 2147483648 after zeros", replaced(0, "0002147483648"), ReadResult::BadFile},
        {"rule 2147483648", replaced(rule3, "2147483648"), ReadResult::BadFormat},
        {"rule -2147483649", replaced(rule3, "-2147483649"), ReadResult::BadFormat},
        {"cell 2147483648", replaced(firstCell + 2, "2147483648"), ReadResult::BadCells},
        // 2^32 + 1 would be a live cell if it were cut to 32 bits.
        {"cell 4294967297", replaced(lastCell, "4294967297"), ReadResult::BadCells},
        {"cell -2147483649", replaced(firstCell + 2, "-2147483649"), ReadResult::BadCells},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh fixture state per case, so Unchanged compares against the same starting point
        // each time.
        SetUp();
        const State before = State::Capture();
        const ReadOutcome outcome = Read(test.text);
        EXPECT_EQ(Name(outcome.result), Name(test.expected));
        // A failed read may not apply its delay, even when the delay itself was read correctly.
        EXPECT_TRUE(outcome.delays.empty()) << "applyDelay called";
        // Nor may it touch the rules, the cells, NextCells, Generation or FieldStable.
        EXPECT_TRUE(Unchanged(before));
    }
}

}  // namespace
}  // namespace hexlife
