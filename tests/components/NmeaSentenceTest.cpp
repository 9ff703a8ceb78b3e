// The NMEA sentence layer on its own: splitting in place, and decimal fields read exactly as
// strtod reads them (the decoder takes a faster road for plain numbers).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "NmeaLayouts.h"
#include "NmeaSentence.h"

namespace {

using namespace pellmora::nmea;

// Columns: text, the fields it splits into (at most 14).
struct SplitCase {
    std::string text;
    std::vector<std::string> fields;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class NmeaSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(NmeaSplit, TerminatesEachFieldInPlace) {
    // SplitFields writes terminators into the text it splits, so the text is copied into a
    // writable buffer with its own '\0'; every field pointer must then lie inside this buffer and
    // not in a copy.
    std::vector<char> text(GetParam().text.begin(), GetParam().text.end());
    text.push_back('\0');
    // Sized to FieldCount, the most fields SplitFields fills; the last case below checks that
    // anything past the fourteenth field is dropped.
    char* fields[FieldCount];
    const int count = SplitFields(text.data(), Delimiters, fields);
    ASSERT_EQ(count, static_cast<int>(GetParam().fields.size()));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(fields[i], GetParam().fields[i]) << "field " << i;
        EXPECT_GE(fields[i], text.data());
        EXPECT_LT(fields[i], text.data() + text.size()) << "field " << i << " points into the text";
    }
}

// Both ',' and '*' end a field, while CR, LF and '$' stay inside one. An empty text still gives
// one empty field, and a trailing delimiter gives a trailing empty field, so ",," yields three.
INSTANTIATE_TEST_SUITE_P(
    Texts, NmeaSplit,
    ::testing::Values(SplitCase{"", {""}}, SplitCase{"a", {"a"}}, SplitCase{"a,", {"a", ""}},
                      SplitCase{",,", {"", "", ""}}, SplitCase{"1.5,N*4F", {"1.5", "N", "4F"}},
                      SplitCase{"A\r\n$GPGSA,3", {"A\r\n$GPGSA", "3"}},
                      SplitCase{"0,1,2,3,4,5,6,7,8,9,10,11,12,13*14,15",
                                {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}}));

TEST(NmeaSplitFunctions, TheFourteenthFieldEndsAtItsDelimiterAndTheRestStaysUntouched) {
    // Thirteen commas open fields 0 to 12 as empty strings, and "13" becomes field 13.
    char text[] = ",,,,,,,,,,,,,13*rest,x";
    char* fields[FieldCount];
    ASSERT_EQ(SplitFields(text, Delimiters, fields), FieldCount);
    EXPECT_STREQ(fields[13], "13");
    // Field 13 is "13" followed by the '\0' written over the '*'. The text after that terminator
    // reads "rest,x" because the comma after "rest" was never overwritten once the field limit was
    // reached.
    EXPECT_STREQ(fields[13] + 3, "rest,x");
}

// Field 0 of an RMC sentence ("UTCtime") is a plain decimal conversion.
class NmeaDecimal : public ::testing::TestWithParam<const char*> {};

TEST_P(NmeaDecimal, ReadsAsStrtod) {
    // The parameter becomes field 0 of a complete RMC sentence, so the whole decoder path runs and
    // not only the number parser.
    const std::string sample = std::string("$GNRMC,") + GetParam() + ",A,,,,,,,,,,,V*00";
    SentenceDecoder decoder;
    OutputValue values[OutputCount];
    // The bound counts the terminating '\0' of the sample.
    const Text text = BoundedText(sample.c_str(), sample.size() + 1);
    const char* tag = FindTag(text, RmcLayout.tag);
    ASSERT_NE(tag, nullptr);
    ASSERT_TRUE(decoder.Decode(RmcLayout, text, tag, values));
    // The expected value is whatever strtod reads from the whole field, including any trailing
    // text it stops at. An empty field gives 0.
    const double expected = std::strtod(GetParam(), nullptr);
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(values[0].number));
    else
        EXPECT_EQ(std::memcmp(&values[0].number, &expected, sizeof expected), 0)
            << values[0].number << " != " << expected;
}

// The cases cover texts where a plain digit loop and strtod can part ways: leading blanks,
// hexadecimal forms, inf and nan spellings, overflow to infinity, subnormals and underflow, long
// mantissas that need correct rounding, and partial numbers followed by junk.
INSTANTIATE_TEST_SUITE_P(Fields, NmeaDecimal,
                         ::testing::Values("123519.00", "0.1", ".5", "5.", ".", "1e5", "1e", "1E-3x", "-2.5", "+2.5",
                                           " 7", "\t7", "0x1A", "0X1p3", "00x5", "inf", "INFINITY", "nan", "1e400",
                                           "-1e400", "4.9e-324", "1e-400", "2.2250738585072011e-308",
                                           "9007199254740993", "0.30000000000000004441", "12abc", "",
                                           "123456789012345678901234567890.5"));

}  // namespace
