/*
 * Reads and writes the position text: a delay, seven rule numbers, then the 39 × 27 board cells
 * column by column, all as decimal integers. WritePosition builds the whole text in one stack
 * buffer and writes it in a single call. ReadPosition parses straight from the stream buffer into
 * locals. It touches the delay callback, Rules and Cells only after every number has parsed.
 * ReadNumber is the tokenizer that every read goes through.
 */
#include "files/position.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <streambuf>

#include "core/board.h"

namespace hexlife {

namespace {

// 39 columns times 27 rows gives 1053. The hidden row and column are not stored.
constexpr std::int32_t StoredCellCount = ColumnCount * RowCount;

bool IsSpace(int ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }

// Reads one item: white space, an optional sign, decimal digits, then white space or the end.
// Anything else, or a value outside the signed 32-bit range, is no number.
std::optional<std::int32_t> ReadNumber(std::streambuf& buf) {
    using Traits = std::streambuf::traits_type;
    // sgetc peeks without consuming. The white space that ends a number is left in the buffer, and
    // the next call skips it.
    int ch = buf.sgetc();
    while (ch != Traits::eof() && IsSpace(ch)) ch = buf.snextc();

    bool negative = false;
    if (ch == '+' || ch == '-') {
        negative = ch == '-';
        ch = buf.snextc();
    }
    // A lone sign, or a sign followed by anything but a digit, is no number.
    if (ch == Traits::eof() || !IsDigit(ch)) return std::nullopt;

    // The magnitude of INT32_MIN is one more than INT32_MAX.
    const std::int64_t limit =
        static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
    std::int64_t value = 0;
    while (ch != Traits::eof() && IsDigit(ch)) {
        value = value * 10 + (ch - '0');
        // The check runs after each digit, so value stays far inside int64. For example,
        // "2147483648" passes only after a '-', where the limit is 2147483648, and it yields
        // INT32_MIN.
        if (value > limit) return std::nullopt;
        ch = buf.snextc();
    }
    // "12abc" fails instead of reading as 12.
    if (ch != Traits::eof() && !IsSpace(ch)) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -value : value);
}

char* AppendNumber(char* out, std::int32_t value) {
    // Twelve characters hold "-2147483648", which is eleven. to_chars writes no terminator, and
    // the returned end pointer is the next write position.
    return std::to_chars(out, out + 12, value).ptr;
}

}  // namespace

void WritePosition(std::ostream& out, std::int32_t delay) {
    // Longest line: 7 rules of up to 11 characters and 1053 single-digit cells, each with a space.
    std::array<char, 16 + RuleCount * 12 + StoredCellCount * 2> text;
    char* p = text.data();
    p = AppendNumber(p, delay);
    *p++ = '\r';
    *p++ = '\n';
    for (std::int32_t k = 0; k < RuleCount; ++k) {
        p = AppendNumber(p, Rules[k]);
        *p++ = ' ';
    }
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            *p++ = Cells[c][r] != 0 ? '1' : '0';
            *p++ = ' ';
        }
    }
    out.write(text.data(), p - text.data());
}

ReadResult ReadPosition(std::istream& in, const std::function<void(std::int32_t)>& applyDelay) {
    std::streambuf* buf = in.rdbuf();
    if (buf == nullptr) return ReadResult::BadFile;

    // The delay is passed to applyDelay as read, without a range check.
    const std::optional<std::int32_t> delay = ReadNumber(*buf);
    if (!delay) return ReadResult::BadFile;

    std::int32_t rules[RuleCount];
    for (std::int32_t& rule : rules) {
        const std::optional<std::int32_t> value = ReadNumber(*buf);
        if (!value) return ReadResult::BadFormat;
        // Rule values are kept as read, unchecked. board.h treats any value other than death or
        // birth as keep.
        rule = *value;
    }

    std::uint8_t cells[ColumnCount][RowCount];
    for (auto& column : cells) {
        for (std::uint8_t& cell : column) {
            const std::optional<std::int32_t> value = ReadNumber(*buf);
            if (!value) return ReadResult::BadCells;
            // Any integer other than 1, such as 2 or -1, reads as a dead cell rather than failing.
            cell = *value == 1 ? 1 : 0;
        }
    }

    // An empty function is skipped, and then the rules and cells are still replaced.
    if (applyDelay) applyDelay(*delay);
    for (std::int32_t k = 0; k < RuleCount; ++k) Rules[k] = rules[k];
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) Cells[c][r] = cells[c][r];
    }
    return ReadResult::Success;
}

}  // namespace hexlife
