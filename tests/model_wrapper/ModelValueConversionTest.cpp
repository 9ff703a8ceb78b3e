// copyData, the conversion every port conversion function forwards to, for the model type
// double: every scalar code in both directions, counts, and refused codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "ModelValueConversion.h"
#include "PackageFixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Infinity and NaN feed the edge rows: infinities keep their sign through float64 and float32, and
// NaN becomes 0 in the integer rows but 1 in the boolean row.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Guard fill for every destination byte past the expected output; any other value there means the
// conversion wrote beyond count.
constexpr unsigned char kUntouched = 0xA5;

// Packs the values back to back in native byte order, so a row's input and expected columns are
// raw buffers of any element type; bytesOf<float>({0.1f, -3.5f}) gives 8 bytes.
template <class T>
Bytes bytesOf(std::initializer_list<T> values) {
  Bytes bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

enum class Direction { ToModel, ToElement };

// Runs copyData on `input` (element data or model doubles) into a destination of the expected
// size plus a guard of untouched bytes; returns the whole destination.
Bytes convert(Direction direction, TypeID_Value code, const Bytes& input, std::size_t count, std::size_t outputBytes) {
  Bytes output(outputBytes + 16, kUntouched);
  // The +1 keeps at least one double when the input holds fewer than eight bytes: three int8 bytes
  // give 3/8 + 1 = 1 double, enough for the 3-byte copy.
  std::vector<double> model(input.size() / sizeof(double) + 1);
  std::memcpy(model.data(), input.data(), input.size());
  if (direction == Direction::ToModel) {
    // ToModel writes through a double pointer, so the result goes into a double buffer rounded up
    // past output's size. It is pre-filled with the guard byte, so unwritten bytes still read as
    // untouched when copied back.
    std::vector<double> destination(output.size() / sizeof(double) + 1);
    std::memset(destination.data(), kUntouched, destination.size() * sizeof(double));
    copyData<double>(code, input.data(), destination.data(), count);
    std::memcpy(output.data(), destination.data(), output.size());
  } else {
    copyData<double>(code, static_cast<const double*>(model.data()), output.data(), count);
  }
  return output;
}

// Columns: direction, code, input values, element count, expected output values (as bytes). The
// bytes after the expected ones must stay untouched.
struct ConversionCase {
  const char* what;
  Direction direction;
  TypeID_Value code;
  Bytes input;
  std::size_t count;
  Bytes expected;
};

TEST(ModelValueConversion, EveryScalarCodeInBothDirections) {
  constexpr double kTwo53 = 9007199254740992.0;
  // 2^53+1 is the smallest positive integer a double cannot hold; it lies halfway between 2^53 and
  // 2^53+2, and round-to-nearest-even gives 2^53, hence kTwo53 in the expected column.
  const std::int64_t two53plus1 = (std::int64_t{1} << 53) + 1;
  const Direction in = Direction::ToModel;
  const Direction out = Direction::ToElement;
  // ToModel widens each element to double: UINT64_MAX rounds up to 2^64, and any nonzero boolean
  // byte gives 1.0. ToElement truncates toward zero and saturates: 2.9 gives 2, 200.0 as int8
  // gives 127, -1.5 as uint8 gives 0. The count-limited rows hold three inputs but expect two
  // outputs.
  const ConversionCase cases[] = {
      {"float64 in", in, 1000, bytesOf<double>({1.5, -0.0, kInf}), 3, bytesOf<double>({1.5, -0.0, kInf})},
      {"float32 widened", in, 1001, bytesOf<float>({0.1f, -3.5f}), 2, bytesOf<double>({double(0.1f), -3.5})},
      {"int8 0xFF", in, 1002, bytesOf<std::int8_t>({-1, 127, -128}), 3, bytesOf<double>({-1.0, 127.0, -128.0})},
      {"uint8", in, 1003, bytesOf<std::uint8_t>({255, 0}), 2, bytesOf<double>({255.0, 0.0})},
      {"int16", in, 1004, bytesOf<std::int16_t>({-32768, 32767}), 2, bytesOf<double>({-32768.0, 32767.0})},
      {"uint16", in, 1005, bytesOf<std::uint16_t>({65535}), 1, bytesOf<double>({65535.0})},
      {"int32", in, 1006, bytesOf<std::int32_t>({INT32_MIN, INT32_MAX}), 2, bytesOf<double>({-2147483648.0, 2147483647.0})},
      {"uint32 max", in, 1007, bytesOf<std::uint32_t>({UINT32_MAX}), 1, bytesOf<double>({4294967295.0})},
      {"int64 2^53+1", in, 1008, bytesOf<std::int64_t>({two53plus1, -two53plus1}), 2, bytesOf<double>({kTwo53, -kTwo53})},
      {"uint64 max", in, 1009, bytesOf<std::uint64_t>({UINT64_MAX}), 1, bytesOf<double>({0x1p64})},
      {"boolean bytes", in, 1010, bytesOf<std::uint8_t>({0, 1, 255}), 3, bytesOf<double>({0.0, 1.0, 1.0})},
      {"only count elements", in, 1006, bytesOf<std::int32_t>({7, 8, 9}), 2, bytesOf<double>({7.0, 8.0})},

      {"float64 out", out, 1000, bytesOf<double>({1.5, -0.0, kInf}), 3, bytesOf<double>({1.5, -0.0, kInf})},
      {"float32 nearest, inf beyond", out, 1001, bytesOf<double>({0.1, 1e39, -1e39}), 3,
       bytesOf<float>({0.1f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})},
      {"int8 truncated, saturated", out, 1002, bytesOf<double>({2.9, -2.9, 200.0, -200.0, kNaN}), 5,
       bytesOf<std::int8_t>({2, -2, 127, -128, 0})},
      {"uint8 7.9", out, 1003, bytesOf<double>({7.9, -0.9, -1.5, 300.0}), 4, bytesOf<std::uint8_t>({7, 0, 0, 255})},
      {"int16", out, 1004, bytesOf<double>({-2.9, 1e6, -32768.9}), 3, bytesOf<std::int16_t>({-2, 32767, -32768})},
      {"uint16", out, 1005, bytesOf<double>({65535.9, 65536.0}), 2, bytesOf<std::uint16_t>({65535, 65535})},
      {"int32 2.9, -2.9", out, 1006, bytesOf<double>({2.9, -2.9, 3e9, -3e9, kInf, kNaN}), 6,
       bytesOf<std::int32_t>({2, -2, INT32_MAX, INT32_MIN, INT32_MAX, 0})},
      {"uint32", out, 1007, bytesOf<double>({4294967295.5, -kInf}), 2, bytesOf<std::uint32_t>({UINT32_MAX, 0})},
      {"int64", out, 1008, bytesOf<double>({-2.9, 0x1p63, -0x1p63, 9223372036854774784.0}), 4,
       bytesOf<std::int64_t>({-2, INT64_MAX, INT64_MIN, 9223372036854774784})},
      {"uint64", out, 1009, bytesOf<double>({18446744073709549568.0, 0x1p64}), 2,
       bytesOf<std::uint64_t>({18446744073709549568u, UINT64_MAX})},
      {"boolean: NaN true, -0 false", out, 1010, bytesOf<double>({0.0, -0.0, 0.5, -3.0, kNaN}), 5,
       bytesOf<std::uint8_t>({0, 0, 1, 1, 1})},
      {"only count elements", out, 1006, bytesOf<double>({7.0, 8.0, 9.0}), 2, bytesOf<std::int32_t>({7, 8})},
  };
  pellmora::test::LogCapture log;
  for (const ConversionCase& row : cases) {
    // The expected size sets the destination size, so the guard starts right after the last
    // element count allows.
    const Bytes output = convert(row.direction, row.code, row.input, row.count, row.expected.size());
    const Bytes written(output.begin(), output.begin() + row.expected.size());
    EXPECT_EQ(written, row.expected) << row.what;
    // ASSERT ends the test at the first stray byte instead of reporting every guard byte of a bad
    // row.
    for (std::size_t k = row.expected.size(); k < output.size(); ++k)
      ASSERT_EQ(output[k], kUntouched) << row.what << ": byte " << k << " written past the count";
  }
  // Valid codes must convert without any report.
  EXPECT_TRUE(log.Entries().empty());
}

TEST(ModelValueConversion, Float64KeepsEveryBitPatternBothWays) {
  const std::uint64_t patterns[] = {0x7FF4000000000123u, 0xFFF8000000000001u, 0x8000000000000000u, 1u};
  for (std::uint64_t pattern : patterns) {
    // Each pattern is copied bit for bit into a double, sent to the element buffer and back. Both
    // the element word and the returned double must equal the pattern exactly, not merely compare
    // equal as doubles.
    double model;
    std::memcpy(&model, &pattern, sizeof model);
    std::uint64_t element = 0;
    copyData<double>(TypeID_Float64, &model, &element, 1);
    double back = 0.0;
    copyData<double>(TypeID_Float64, &element, &back, 1);
    std::uint64_t backBits;
    std::memcpy(&backBits, &back, sizeof back);
    EXPECT_EQ(element, pattern);
    EXPECT_EQ(backBits, pattern);
  }
}

TEST(ModelValueConversion, CountZeroTouchesAndReportsNothing) {
  pellmora::test::LogCapture log;
  for (TypeID_Value code = 1000; code <= 1010; ++code) {
    for (Direction direction : {Direction::ToModel, Direction::ToElement}) {
      // With count zero and no expected bytes, the destination is only the 16 guard bytes, and
      // every one must stay untouched for each valid code in both directions.
      const Bytes output = convert(direction, code, bytesOf<double>({1.0}), 0, 0);
      for (unsigned char byte : output) ASSERT_EQ(byte, kUntouched) << "code " << code;
    }
    // An empty buffer may be null (an element without items): nothing may be handed to memcpy.
    copyData<double>(code, static_cast<const void*>(nullptr), static_cast<double*>(nullptr), 0);
    copyData<double>(code, static_cast<const double*>(nullptr), static_cast<void*>(nullptr), 0);
  }
  EXPECT_TRUE(log.Entries().empty());
}

// Columns: code, count. Each direction reports its text once and throws -5, destination untouched.
TEST(ModelValueConversion, UnknownCodesAreReportedBeforeAnyElementIsTouched) {
  // The signature as the compiler spells it: std::size_t is unsigned long on Linux, unsigned
  // long long on Windows.
  const std::string sizeType =
      std::is_same_v<std::size_t, unsigned long> ? "long unsigned int" : "long long unsigned int";
  // The report text is the function's pretty signature followed by the code and a closing bracket,
  // so the expected head spells out the template argument and parameter types as the compiler
  // prints them.
  const std::string toModel =
      "void {anonymous}::copyData(TypeID_Value, const void*, TDst*, std::size_t) [with TDst = double; "
      "TypeID_Value = int; std::size_t = " + sizeType + "]: Unknown Type ID [src_type_id:";
  const std::string toElement =
      "void {anonymous}::copyData(TypeID_Value, const TSrc*, void*, std::size_t) [with TSrc = double; "
      "TypeID_Value = int; std::size_t = " + sizeType + "]: Unknown Type ID [dst_type_id:";
  struct Case {
    TypeID_Value code;
    std::size_t count;
  };
  // The rows hold codes just outside 1000 to 1010 on both sides, a far one, a negative one and
  // zero. The rows with count 0 show that an unknown code is refused even when no element would be
  // converted.
  const Case cases[] = {{1011, 2}, {2000, 2}, {999, 0}, {1012, 2}, {-1, 2}, {0, 0}};
  for (const Case& row : cases) {
    for (Direction direction : {Direction::ToModel, Direction::ToElement}) {
      pellmora::test::LogCapture log;
      try {
        // Sixteen destination bytes hold two doubles; reaching ADD_FAILURE means no exception left
        // copyData.
        convert(direction, row.code, bytesOf<double>({1.0, 2.0}), row.count, 16);
        ADD_FAILURE() << "code " << row.code << " accepted";
      } catch (int thrown) {
        EXPECT_EQ(thrown, -5);
      }
      const std::string& head = direction == Direction::ToModel ? toModel : toElement;
      const std::vector<pellmora::test::LogEntry> entries = log.Entries();
      // Each row and direction has a fresh capture, so exactly one report is expected, with the
      // code appended; for code 2000 going ToModel it ends in "[src_type_id:2000]".
      ASSERT_EQ(entries.size(), 1u) << "code " << row.code;
      EXPECT_EQ(entries[0].level, DODO::ReportErrorLevel);
      EXPECT_EQ(entries[0].text, head + std::to_string(row.code) + "]");
    }
  }
  // Untouched destinations, checked on the buffers themselves.
  double model[2] = {4.0, 5.0};
  unsigned char element[16];
  std::memset(element, kUntouched, sizeof element);
  pellmora::test::LogCapture quiet;
  // Both overloads are called directly on pre-filled buffers. After the throw the doubles keep 4.0
  // and 5.0 and every element byte keeps the guard value, so the refusal comes before any write.
  EXPECT_THROW(copyData<double>(2000, element, model, 2), int);
  EXPECT_THROW(copyData<double>(2000, static_cast<const double*>(model), element, 2), int);
  EXPECT_EQ(model[0], 4.0);
  EXPECT_EQ(model[1], 5.0);
  for (unsigned char byte : element) EXPECT_EQ(byte, kUntouched);
}

}  // namespace
