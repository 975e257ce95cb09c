// The analysis alone, without a generation behind it: sources without any
// structure, the line reader's pieces, the nesting stack's pools and counts,
// and input that must never crash it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "e2e/harness.h"
#include "base/context.h"

namespace kelt::test {
namespace {

const std::string kRoot = "struct root link=-1 i=0 b=0 e=0";

struct SourceCase {
  const char* name;
  std::string source;
  std::string out;
  std::vector<std::string> records;
};

// The analysis of the case's source ends normally with its console lines
// and records.
void expect_analysis(const SourceCase& c) {
  SCOPED_TRACE(c.name);
  AnalysisResult r = analyse_source(c.source);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.records, c.records);
}

TEST(Analyse, SourcesWithoutStructures) {
  const SourceCase cases[] = {
      {"empty source", "", "", {kRoot, "end"}},
      {"a line holding only a brace", "}\n", "1 : '}  (unrel)' structure not allowed here\n",
       {kRoot, "end"}},
      {"else outside any if", "else x;\n", "1 : 'else' structure not allowed here\n",
       {kRoot, "text 'x;\\n'", "end"}},
      {"a case outside a switch", "x;\ncase 1: y;\n", "2 : 'case' structure not allowed here\n",
       {kRoot, "text 'x;\\n1: y;\\n'", "end"}},
      {"no final line end", "x = 1;", "", {kRoot, "text 'x = 1;'", "end"}},
      {"a zero byte is read as a blank", std::string("a\0}\n}\n", 6),
       "1 : '}  (unrel)' structure not allowed here\n2 : '}  (unrel)' structure not allowed here\n",
       {kRoot, "text 'a '", "end"}},
  };
  for (const SourceCase& c : cases) expect_analysis(c);
}

TEST(Analyse, EmptySourceGivesTheOutermostRecordAndTheEndRecord) {
  AnalysisResult r = analyse_source("");
  EXPECT_EQ(r.bytes, std::string("\x0f\x00\x02\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00"
                                 "\x03\x00\x00",
                                 18));
}

std::string text_record(const std::string& text) { return "text '" + text + "'"; }
// a record that goes on with the text of the record before
std::string more_record(const std::string& text) { return "text+ '" + text + "'"; }

TEST(Analyse, TextRecordsHoldAtMost1997Characters) {
  std::string full(1997, 'a');
  EXPECT_EQ(analyse_source(full).records, (std::vector<std::string>{kRoot, text_record(full), "end"}));
  EXPECT_EQ(analyse_source(full + "a").records,
            (std::vector<std::string>{kRoot, text_record(full), more_record("a"), "end"}));
}

// Runs of a comment and of a literal go into the record buffer in pieces;
// they are cut at 1997 characters all the same.
TEST(Analyse, CommentAndLiteralRunsAreCutLikeAnyText) {
  const SourceCase cases[] = {
      {"comment", "/*" + std::string(2000, 'a') + " */", "",
       {kRoot, text_record("*" + std::string(1996, 'a')), more_record("aaaa "), "end"}},
      {"literal", "s = \"" + std::string(2000, 'b') + "\";", "",
       {kRoot, text_record("s = \"" + std::string(1992, 'b')),
        more_record(std::string(8, 'b') + "\";"), "end"}},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisResult r = analyse_source(c.source);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.records, c.records);
  }
}

// Blanks and tabs as the text of a statement, a comment and a literal
// gives them: in statement text a run of them is one blank, none at the
// start of a line and none before a line end, and a tab alone is dropped; in
// a comment and a literal a run is one blank as well, unless the run is kept
// as it stands (-kc, -ks), where a comment's tab becomes a blank. The comment
// mark stands for "/*", and the closing "*/" is not written.
TEST(Analyse, BlanksAndTabsGoOutByTheRulesOfTheirText) {
  const SourceCase squeezed[] = {
      {"statement blanks", "x  =  y ;\n", "", {kRoot, text_record("x = y ;\\n"), "end"}},
      {"blanks at the start of a line", "  a b\n", "", {kRoot, text_record("a b\\n"), "end"}},
      {"a tab alone, a blank and a tab", "a\tb \tc\n", "", {kRoot, text_record("a b c\\n"), "end"}},
      {"tabs at the start, between and at the end of a line", "\t\ta\t\t=\tb;\t\n\nc\n", "",
       {kRoot, text_record("a = b;\\n\\nc\\n"), "end"}},
      {"a blank before the line end", "a \n  b\n", "", {kRoot, text_record("a\\nb\\n"), "end"}},
      {"comment", "/* a  b\tc d */\n", "", {kRoot, text_record("* a b c d \\n"), "end"}},
      {"comment over two lines", "/* a\n   b */\n", "", {kRoot, text_record("* a\\nb \\n"), "end"}},
      {"literal", "s = \"a  b\tc \";\n", "", {kRoot, text_record("s = \"a b c \";\\n"), "end"}},
  };
  for (const SourceCase& c : squeezed) expect_analysis(c);

  const SourceCase kept[] = {
      {"comment", "/* a  b\tc */\n", "", {kRoot, text_record("* a  b c \\n"), "end"}},
      {"literal", "s = \"a  b\tc\";\n", "", {kRoot, text_record("s = \"a  b\\tc\";\\n"), "end"}},
  };
  for (const SourceCase& c : kept) {
    SCOPED_TRACE(c.name);
    AnalysisResult r = analyse_source(c.source, [](Analysis& a) {
      a.run.ctx.text_flags &= static_cast<uint8_t>(~(kSqueezeComments | kSqueezeLiterals));
    });
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.records, c.records);
  }
}

// Pieces of 1999 characters count as lines of their own.
TEST(Analyse, LongLinesComeInPiecesThatCountAsLines) {
  std::string exact(1999, 'a');
  AnalysisResult r = analyse_source(exact + "\n}\n");
  EXPECT_EQ(r.out, "3 : '}  (unrel)' structure not allowed here\n");
  EXPECT_EQ(r.records, (std::vector<std::string>{kRoot, text_record(std::string(1997, 'a')),
                                                 more_record("aa\\n"), "end"}));

  std::string mega(1000000, 'x');
  r = analyse_source(mega + "\n}\n");
  EXPECT_EQ(r.out, "502 : '}  (unrel)' structure not allowed here\n");
  EXPECT_EQ(r.status, 0);
  size_t text_bytes = 0;
  for (size_t i = 1; i + 1 < r.records.size(); ++i) {
    bool first = i == 1;
    ASSERT_EQ(r.records[i].rfind(first ? "text '" : "text+ '", 0), 0u) << r.records[i];
    text_bytes += r.records[i].size() - (first ? 7 : 8);
  }
  EXPECT_EQ(text_bytes, mega.size() + 2);  // the line end shows as two characters
}

// Lines of blanks, bytes long in all: they give no text.
std::string blank_lines(size_t bytes) {
  std::string out;
  for (; bytes > 100; bytes -= 100) out += std::string(99, ' ') + "\n";
  return out + std::string(bytes - 1, ' ') + "\n";
}

// The source is read in blocks of 64 KiB: a CR at the last byte of a block
// still pairs with a LF at the first byte of the next, and stays a character
// before anything else.
TEST(Analyse, CrAtTheEdgeOfAReadBlock) {
  const size_t kBlock = 64 * 1024;
  const SourceCase cases[] = {
      {"CR LF across the edge", blank_lines(kBlock - 1) + "\r\n}\n",
       "658 : '}  (unrel)' structure not allowed here\n", {kRoot, "end"}},
      {"a lone CR before the edge", blank_lines(kBlock - 2) + "a\rb;\n", "",
       {kRoot, "text 'a\\x0Db;\\n'", "end"}},
      {"a lone CR as the last byte of the source", blank_lines(kBlock - 1) + "\r", "",
       {kRoot, "text '\\x0D'", "end"}},
  };
  for (const SourceCase& c : cases) expect_analysis(c);
}

TEST(Analyse, DeepNestingIsClosedLevelByLevel) {
  for (int depth : {100, 101, 10000, 100000}) {
    SCOPED_TRACE(depth);
    AnalysisResult r = analyse_source(repeat("{", depth) + repeat("}", depth) + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.records.size(), 2u * depth + 2);
    EXPECT_EQ(r.records.front(), "struct root link=-1 i=0 b=1 e=0");
    EXPECT_EQ(r.records[depth], "struct block_beg link=0 i=0 b=1 e=0");
    EXPECT_EQ(r.records[depth + 1], "element 2 block_beg block_end");
  }
}

TEST(Analyse, OpenStructuresAreReportedInnermostFirst) {
  AnalysisResult r = analyse_source("{\nwhile (a)\n{\n" + repeat("{", 100000));
  EXPECT_EQ(r.status, 4);
  std::vector<std::string> out = lines(r.out);
  ASSERT_EQ(out.size(), 100003u);
  // the 100000 braces fill the pieces of lines 4 to 54
  EXPECT_EQ(out[0], "54 : '{ (Begin)' structure not completed");
  EXPECT_EQ(out[99999], "4 : '{ (Begin)' structure not completed");
  EXPECT_EQ(out[100000], "3 : '{ (Begin)' structure not completed");
  EXPECT_EQ(out[100001], "2 : 'while' structure not completed");
  EXPECT_EQ(out[100002], "1 : '{ (Begin)' structure not completed");
  EXPECT_EQ(r.records.back(), "end");
  EXPECT_EQ(r.records.front(), kRoot);
}

uint16_t u16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

int32_t s32(const std::string& b, size_t at) {
  return static_cast<int32_t>(u16(b, at) | uint32_t{u16(b, at + 2)} << 16);
}

// A count beyond 65535 is reported once, with the structure it belongs to,
// and ends the run as a structure left open does; the count stops at 65535
// instead of wrapping, the analysis goes on to the end of the source, and
// the widest child is still found when a width exceeds 16 bits.
TEST(Analyse, CountsBeyond65535AreReportedAndStopThere) {
  const int cases = 70000;
  AnalysisResult r = analyse_source("switch (a) {\n" + repeat("case 1: x;\n", cases) + "}\n");
  EXPECT_EQ(r.out, "1 : 'switch' structure too wide to be drawn\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.records.front(), "struct root link=-1 i=0 b=65535 e=0");
  EXPECT_EQ(r.records[1], "struct kw_switch link=37 i=0 b=65535 e=0");

  // every branch links to the record of the next one, the last to none
  const std::string& b = r.bytes;
  std::vector<size_t> branches;
  for (size_t at = 0; at < b.size(); at += u16(b, at))
    if (b[at + 2] == 2 && at > 15) branches.push_back(at);
  ASSERT_EQ(branches.size(), static_cast<size_t>(cases));
  for (size_t i = 0; i + 1 < branches.size(); ++i)
    ASSERT_EQ(s32(b, branches[i] + 5), static_cast<int32_t>(branches[i + 1])) << i;
  EXPECT_EQ(s32(b, branches.back() + 5), 0);

  // the loops close from the inside and the frames stop at the count, but
  // the loop of line 1001 is too deep already, which is the one line said
  const int loops = 65537;
  r = analyse_source(repeat("while (a)\n", loops) + "x;\n");
  EXPECT_EQ(r.out, "1001 : 'while' structure nested deeper than 1000 levels\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.records.front(), "struct root link=-1 i=65535 b=1 e=0");
  EXPECT_EQ(r.records[1], "struct loop_beg link=0 i=65535 b=1 e=0");
}

// Any bytes at all: the analysis ends, with a complete workfile, and
// either succeeds or reports open structures.
TEST(Analyse, RandomBytesNeverBreakTheAnalysis) {
  const char special[] = "{}()=;:*/\"'\\\t \n\r\0\x7f\x80\xff";
  const std::string alphabet =
      std::string(special, sizeof special - 1) + "ifelsifwhiledoforswitchcasedefaultx";
  std::mt19937 rng(20240611);
  for (int round = 0; round < 60; ++round) {
    std::string source;
    size_t size = rng() % 4000;
    bool any_byte = round % 2 == 0;
    for (size_t i = 0; i < size; ++i)
      source += any_byte ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    SCOPED_TRACE(round);
    AnalysisResult r = analyse_source(source);
    EXPECT_TRUE(r.status == 0 || r.status == 4) << r.status;
    ASSERT_FALSE(r.records.empty());
    EXPECT_EQ(r.records.front().rfind("struct root link=-1 ", 0), 0u);
    EXPECT_EQ(r.records.back(), "end");
    for (const std::string& rec : r.records) ASSERT_EQ(rec.rfind("bad", 0), std::string::npos);
  }
}

}  // namespace
}  // namespace kelt::test
