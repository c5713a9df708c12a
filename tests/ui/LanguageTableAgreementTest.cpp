// Our JSON reader must read every language table exactly as jsoncpp did, lenient corners
// included, since distributors' skins were written against that reader.
#include "ui/LanguageTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/JsonCppLanguageTable.h"

namespace {

// Records both what a parse returned and the map it left behind. The defaulted == compares the two
// together, so a reader that refuses a table but still changes the map differs from one that
// refuses it and leaves the map alone.
struct Outcome {
    bool parsed;
    LanguageTexts texts;
    bool operator==(const Outcome&) const = default;
};

// The map is seeded with {1, L"kept"} before parsing. The comparison then also shows whether a
// table keeps, overwrites or leaves that earlier entry untouched when it is refused.
Outcome Ours(std::string_view json, std::wstring_view tag) {
    Outcome outcome{false, {{1, L"kept"}}};
    outcome.parsed = ParseLanguageTable(json, tag, outcome.texts);
    return outcome;
}

// Seeds the same entry as Ours, so both readers start from identical maps and any difference comes
// from the parse.
Outcome Reference(std::string_view json, std::wstring_view tag) {
    Outcome outcome{false, {{1, L"kept"}}};
    outcome.parsed = JsonCppReference::ParseLanguageTable(json, tag, outcome.texts);
    return outcome;
}

// Renders an outcome for the failure message. Wide units below 0x80 are copied as characters; any
// other unit is written as "\x" followed by its decimal value, so L'é' (0xE9) shows as "\x233".
std::string Describe(const Outcome& outcome) {
    std::string text = outcome.parsed ? "parsed:" : "refused:";
    for (const auto& [id, wording] : outcome.texts) {
        text += " " + std::to_string(id) + "=";
        for (wchar_t unit : wording)
            text += unit < 0x80 ? std::string(1, static_cast<char>(unit)) : "\\x" + std::to_string(unit);
    }
    return text;
}

// Both readers get the same table under the fixed tag "fr-FR". EXPECT_EQ lets a loop carry on
// after a mismatch, and the message prints the table and both descriptions side by side.
void ExpectAgreement(std::string_view json) {
    const Outcome ours = Ours(json, L"fr-FR");
    const Outcome reference = Reference(json, L"fr-FR");
    EXPECT_EQ(ours, reference) << "table: " << json << "\nours:      " << Describe(ours)
                               << "\nreference: " << Describe(reference);
}

// Corners where a careful reader of RFC 8259 would part from jsoncpp.
TEST(LanguageTableAgreementTest, LenientCornersReadAsJsonCppReadsThem) {
    // Each element is one whole document. Many differ from a neighbour by a single character, so a
    // disagreement points straight at the construct involved.
    const std::string_view tables[] = {
        // comments, and where they may and may not stand
        R"([/* a */ {"id": 1, "fr-FR": "x"} // b
        ])",
        R"([{"id" /* c */ : 1, "fr-FR": "x"}])",
        R"([{"id": 1, "fr-FR": "x" /* c */ }])",
        R"([{"id": 1 /* c */ , "fr-FR": "x"}])",
        R"([{"id": 1 /* c */ 7 "fr-FR": "x"}])",
        R"([{"id": 1 /* c */ [ "fr-FR": "x"}])",
        R"([{"id": 1 /* c */ @ "fr-FR": "x"}])",
        R"([{"id": 1, "fr-FR": "x"} /* c */ ])",
        R"([{"id": 1, "fr-FR": "x"}, /* c */ ])",
        R"([ /* c */ ])",
        R"({ /* c */ })",
        R"([{"id": 1, "fr-FR": "x"}] /* unclosed)",
        "[{\"id\": 1, \"fr-FR\": \"x\"} /*/ ]",
        "[{\"id\": 1, \"fr-FR\": \"x\"} /**/ ]",
        "[{\"id\": 1, \"fr-FR\": \"x\"} /* ]",
        "[{\"id\": 1, \"fr-FR\": \"x\"} / ]",
        "[{\"id\": 1, \"fr-FR\": \"x\"} //\r]",
        "[{\"id\": 1, \"fr-FR\": \"x\"} //\r\n]",
        // trailing commas and what follows the table
        R"([{"id": 1, "fr-FR": "x",},])",
        R"([,])",
        R"([{"id": 1,, "fr-FR": "x"}])",
        R"([{"id": 1, "fr-FR": "x"}] trailing words)",
        R"([{"id": 1, "fr-FR": "x"}]])",
        "[{\"id\": 1, \"fr-FR\": \"x\"}]\0garbage",
        "[{\"id\": 1, \"fr-FR\": \"x\"}\0]",
        "\xEF\xBB\xBF\xEF\xBB\xBF[{\"id\": 1, \"fr-FR\": \"x\"}]",
        // numbers
        R"([{"id": +5, "fr-FR": "x"}])",
        R"([{"id": -, "fr-FR": "x"}])",
        R"([{"id": +, "fr-FR": "x"}])",
        R"([{"id": 007, "fr-FR": 007}])",
        R"([{"id": 5., "fr-FR": 5.}])",
        R"([{"id": -.5, "fr-FR": -.5}])",
        R"([{"id": 5.e1, "fr-FR": 5.e1}])",
        R"([{"id": 1e, "fr-FR": "x"}])",
        R"([{"id": 1e+, "fr-FR": "x"}])",
        R"([{"id": -e5, "fr-FR": "x"}])",
        R"([{"id": 1.5.3, "fr-FR": "x"}])",
        R"([{"id": 2147483647.9, "fr-FR": -2147483648.9}])",
        R"([{"id": -2147483648.5, "fr-FR": "x"}])",
        R"([{"id": 1, "fr-FR": 0.1}, {"id": 2, "fr-FR": 1e300}, {"id": 3, "fr-FR": -0.0}])",
        R"([{"id": 1, "fr-FR": 1e-400}, {"id": 2, "fr-FR": -1e-400}, {"id": 3, "fr-FR": 4e-320}])",
        R"([{"id": 1, "fr-FR": 1e400}])",
        R"([{"id": 1, "fr-FR": -1e400}])",
        R"([{"id": 1, "fr-FR": 1e99999999999999999999}])",
        R"([{"id": 1, "fr-FR": 9223372036854775807}, {"id": 2, "fr-FR": 9223372036854775808}])",
        R"([{"id": 1, "fr-FR": -9223372036854775808}, {"id": 2, "fr-FR": -9223372036854775809}])",
        R"([{"id": 1, "fr-FR": 18446744073709551615}, {"id": 2, "fr-FR": 18446744073709551616}])",
        R"([{"id": 1, "fr-FR": 184467440737095516150}, {"id": 2, "fr-FR": 18446744073709551615.5}])",
        R"([{"id": 1, "fr-FR": 00000000000000000000000000000000000000001}])",
        R"([{"id": 1, "fr-FR": -Infinity}, {"id": 2, "fr-FR": NaN}])",
        // strings
        R"([{"id": 1, "fr-FR": "\ud83d"}])",
        R"([{"id": 1, "fr-FR": "\ud83dabcdef"}])",
        R"([{"id": 1, "fr-FR": "\ud83d\u0041"}])",
        R"([{"id": 1, "fr-FR": "\udc00"}])",
        R"([{"id": 1, "fr-FR": "\u12"}])",
        R"([{"id": 1, "fr-FR": "\u12g4"}])",
        R"([{"id": 1, "fr-FR": "\x41"}])",
        R"([{"id": 1, "fr-FR": "\/\b\f\r\t"}])",
        "[{\"id\": 1, \"fr-FR\": \"raw\ttab\nnewline\x01\"}]",
        "[{\"id\": 1, \"fr-FR\": \"a\\",
        R"([{"id": 1, "fr-\u0046R": "escaped name"}])",
        // names, duplicates and object roots
        R"([{"id": 1, "fr-FR": "first", "fr-FR": "second"}])",
        R"([{"id": 1, "fr-FR": "x", "id": 2}])",
        R"([{"id": 1, "fr-FR": {"a": 1}, "fr-FR": "replaced"}])",
        R"({"b": {"id": 1, "fr-FR": "b"}, "a": {"id": 1, "fr-FR": "a"}})",
        R"({"b": {"id": 1, "fr-FR": "b"}, "a": {"id": 1, "fr-FR": "a"}, "b": {"id": 1, "fr-FR": "b2"}})",
        R"({"": {"id": 1, "fr-FR": "empty name"}, "\u0000": {"id": 2, "fr-FR": "nul name"}})",
        R"({"é": {"id": 1, "fr-FR": "high"}, "z": {"id": 1, "fr-FR": "low"}})",
        R"([{1: "x"}])",
        R"([{'id': 1}])",
        R"([{"id": tru, "fr-FR": "x"}])",
        R"([{"id": True, "fr-FR": "x"}])",
    };
    // Every table is compared, and a mismatch in one does not stop the others.
    for (std::string_view table : tables)
        ExpectAgreement(table);
}

TEST(LanguageTableAgreementTest, NestingAtTheLimitReadsAsJsonCppReadsIt) {
    // The depths sit on either side of 1000. Each depth is checked in three shapes: empty arrays,
    // a number at the bottom, and nesting inside an entry.
    for (const std::size_t depth : {998u, 999u, 1000u, 1001u}) {
        const std::string open(depth, '['), close(depth, ']');
        ExpectAgreement(open + close);
        ExpectAgreement(open + "1" + close);
        // substr(2) drops two brackets from each side, so that with the root array and the entry
        // object the nesting is depth again. For 1000, 1 + 1 + 998 levels make 1000.
        ExpectAgreement("[{\"id\": 1, \"fr-FR\": \"x\", \"deep\": " + open.substr(2) + close.substr(2) +
                        "}]");
    }
}

// Pieces of tables, valid and broken, that random tables are assembled from.
const std::vector<std::string>& Fragments() {
    // Built once on first use. The NUL fragment is made with std::string(1, '\0'), because a
    // string built from the literal "\0" would be empty.
    static const std::vector<std::string> fragments = {
        "[",
        "]",
        "{",
        "}",
        ",",
        ":",
        " ",
        "\n",
        "\r",
        "\t",
        "\"id\"",
        "\"fr-FR\"",
        "\"en-US\"",
        "1",
        "-",
        "+",
        "0",
        "7",
        "5.0",
        "1e",
        "1e5",
        "1E+2",
        "1e400",
        "1e-400",
        "-0",
        ".",
        "e",
        "2147483648",
        "-2147483649",
        "18446744073709551616",
        "1.5",
        "00",
        "true",
        "false",
        "null",
        "nul",
        "/*c*/",
        "/*/",
        "//c\n",
        "/",
        "*",
        "\"x\"",
        "\"\\u00e9\"",
        "\"\\ud83d\\ude00\"",
        "\"\\ud83d\"",
        "\"\\udc00\"",
        "\"\\q\"",
        "\"a\\\"b\"",
        "\"\\u12\"",
        "\"",
        "\\",
        "\xEF\xBB\xBF",
        std::string(1, '\0'),
        "x",
        "I",
        "-I",
        "\xC3\xA9",
        "\xFF",
    };
    // Returns the shared vector; callers pick from it with Pick(size), so every fragment can be
    // chosen.
    return fragments;
}

// A language table with values of every type, written with random spacing and comments.
class TableWriter {
public:
    // The generator is seeded with the given value, so the same seed writes the same sequence of
    // tables on every run.
    explicit TableWriter(uint32_t seed) : random_(seed) {}

    std::string Table() {
        // One table in four gets an object root.
        const bool objectRoot = Pick(4) == 0;
        std::string text = objectRoot ? "{" : "[";
        // Gives 0 to 3 entries, so empty roots occur too.
        const uint32_t entries = Pick(4);
        for (uint32_t i = 0; i < entries; ++i) {
            text += Space();
            if (objectRoot)
                text += "\"" + std::string(1, static_cast<char>('a' + Pick(3))) + "\":" + Space();
            text += Entry();
            // A comma follows every entry but the last, and the last one too in one case of four,
            // giving trailing commas.
            if (i + 1 < entries || Pick(4) == 0)
                text += Space() + ",";
        }
        return text + Space() + (objectRoot ? "}" : "]");
    }

    // Inserts, replaces or removes a few pieces of text.
    std::string Mutate(std::string text) {
        // Makes between 0 and 2 changes, so a mutated table may equal the original.
        const uint32_t changes = Pick(3);
        for (uint32_t i = 0; i < changes; ++i) {
            // at may equal the text's size. insert, replace and erase all accept that position,
            // and they clamp the 1 to 3 character count to what remains.
            const std::size_t at = Pick(static_cast<uint32_t>(text.size() + 1));
            const std::string& fragment = Fragments()[Pick(static_cast<uint32_t>(Fragments().size()))];
            switch (Pick(3)) {
                case 0:
                    text.insert(at, fragment);
                    break;
                case 1:
                    text.replace(at, 1 + Pick(3), fragment);
                    break;
                default:
                    text.erase(at, 1 + Pick(3));
                    break;
            }
        }
        return text;
    }

    // Opens with "[" or "{" and appends 1 to 12 random fragments. Nothing closes the root on
    // purpose, so most soups are broken and both readers must refuse them the same way.
    std::string Soup() {
        std::string text = Pick(2) ? "[" : "{";
        const uint32_t pieces = 1 + Pick(12);
        for (uint32_t i = 0; i < pieces; ++i)
            text += Fragments()[Pick(static_cast<uint32_t>(Fragments().size()))];
        return text;
    }

private:
    // Returns a value in [0, count). A count of 0 yields 0 rather than taking a remainder by zero.
    uint32_t Pick(uint32_t count) { return count ? static_cast<uint32_t>(random_() % count) : 0; }

    std::string Space() {
        // The empty string appears twice, so no separator is the likeliest pick, at 2 in 7. The
        // line comment ends in "\n" so it does not swallow the token that follows.
        static const char* const spaces[] = {"", "", " ", "\n  ", "/* note */ ", "// line\n", "\t"};
        // 7 must match the array's length.
        return spaces[Pick(7)];
    }

    std::string Scalar() {
        static const char* const values[] = {
            "3",
            "-3",
            "0",
            "2147483647",
            "-2147483648",
            "2147483648",
            "4.9",
            "-0.5",
            "1e3",
            "1e400",
            "true",
            "false",
            "null",
            "\"texte\"",
            "\"\\u00e9t\\u00e9\"",
            "\"\\ud83d\\ude00\"",
            "\"a\\nb\"",
            "[1]",
            "{\"k\": 2}",
            "[]",
            "{}",
            "9223372036854775808",
            "1E-2",
            "\"\"",
        };
        // 24 must match the number of values; a value added without raising the count is never
        // chosen.
        return values[Pick(24)];
    }

    std::string Entry() {
        // One entry in eight is a bare scalar instead of an object.
        if (Pick(8) == 0)
            return Scalar();
        // "en-US" and "other" are ignored under the fr-FR tag. Drawing names at random gives
        // entries with repeated, missing or stray members.
        static const char* const names[] = {"\"id\"", "\"fr-FR\"", "\"en-US\"", "\"other\""};
        std::string text = "{";
        // Gives 0 to 4 members, so empty objects occur.
        const uint32_t members = Pick(5);
        for (uint32_t i = 0; i < members; ++i) {
            text += Space() + names[Pick(4)] + ":" + Space() + Scalar();
            if (i + 1 < members || Pick(4) == 0)
                text += Space() + ",";
        }
        return text + Space() + "}";
    }

    // The generator is the writer's only state. Each Pick draws from it, so the order of calls
    // fixes every table that follows.
    std::mt19937 random_;
};

TEST(LanguageTableAgreementTest, RandomTablesReadAsJsonCppReadsThem) {
    TableWriter writer(20240611);
    // Each of the 4000 rounds compares three documents: a well-formed table, a mutated copy of it,
    // and a fragment soup.
    for (int round = 0; round < 4000; ++round) {
        const std::string table = writer.Table();
        ExpectAgreement(table);
        // Mutate receives a copy of the table just compared, so both the intact and the damaged
        // form are checked.
        ExpectAgreement(writer.Mutate(table));
        ExpectAgreement(writer.Soup());
        // HasFailure also counts mismatches from earlier rounds of this test.
        if (HasFailure())
            return;  // one table to look at is enough
    }
}

}  // namespace
