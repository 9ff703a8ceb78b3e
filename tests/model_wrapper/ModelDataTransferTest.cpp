// The wrapper's transfer of readings with synthetic model tables: vector, custom-type and image
// ports with every companion, in both directions, and the guards against sizes that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "DODOIplImage.h"
#include "ModelValueConversion.h"
#include "PackageFixture.h"
#include "WrapperUnderTest.h"

namespace {

using pellmora::test::WrapperUnderTest;

// Adapts the typed copyData to the untyped convert signature: the element side is described by its
// type code, and TModel is the model storage's type.
template <class TModel>
void elementsToModel(TypeID_Value code, const void* element, void* model, std::size_t count) {
  copyData<TModel>(code, element, static_cast<TModel*>(model), count);
}
template <class TModel>
void modelToElements(TypeID_Value code, void* element, const void* model, std::size_t count) {
  copyData<TModel>(code, static_cast<const TModel*>(model), element, count);
}
// Both record conversions copy count × 4 bytes.
constexpr std::int32_t kRecordBytes = 4;
// A custom record type of 4 bytes, copied whole.
void recordsToModel(TypeID_Value code, const void* element, void* model, std::size_t count) {
  // Only custom-typed elements are accepted; any other type code throws.
  if (code != TypeID_Custom) throw DODO::ErrorException;
  std::memcpy(model, element, count * kRecordBytes);
}
void modelToRecords(TypeID_Value code, void* element, const void* model, std::size_t count) {
  if (code != TypeID_Custom) throw DODO::ErrorException;
  std::memcpy(element, model, count * kRecordBytes);
}

// The model side of every port.
struct Storage {
  // Starts at -1 so a test can tell which items a transfer wrote.
  double data[4] = {-1, -1, -1, -1};
  double companions[7] = {};  // size, ts, freq, qual, misc1, misc2, misc3
  unsigned char image[12] = {};
  std::int32_t imageSize[2] = {};
  std::int8_t channelSeq[4] = {};
  unsigned char records[8] = {};
  double recordCount = 0;
};

// Appended to "X" to name its companion ports, in the same order as Storage::companions.
const char* const kCompanions[] = {"_size", "_ts", "_freq", "_qual", "_misc1", "_misc2", "_misc3"};

// Fixed order, and port_index equals position: X 0, companions 1–7, image 8, image size 9, channel
// sequence 10, R 11, R_size 12. The uncountable-port test takes entries 11 and 12 by these
// positions.
template <class TModelIOInfo, class TConvertDouble, class TConvertRecords, class TConvertInt32, class TConvertInt8>
std::vector<TModelIOInfo> modelPorts(Storage& s, TConvertDouble asDouble, TConvertRecords asRecords,
                                     TConvertInt32 asInt32, TConvertInt8 asInt8) {
  std::vector<TModelIOInfo> ports;
  auto add = [&](std::string name, int width, int skTypeId, int elementSize, void* data, auto convert) {
    TModelIOInfo port{};
    port.name = std::move(name);
    // Read before push_back, so each port's index is its position in the table.
    port.port_index = static_cast<std::int32_t>(ports.size());
    port.width = width;
    port.sk_type_id = skTypeId;
    port.type_name = skTypeId == SkType_Custom ? "record" : "real_T";
    port.element_size = elementSize;
    port.data = data;
    port.convert = convert;
    ports.push_back(port);
  };
  add("X", 4, SkType_Double, 8, s.data, asDouble);
  for (int k = 0; k < 7; ++k) add(std::string("X") + kCompanions[k], 1, SkType_Double, 8, &s.companions[k], asDouble);
  // Width 12 with 1-byte elements: the port holds 12 bytes, the limit a 4 × 4 grey image (16
  // bytes) exceeds.
  add("Cam_IplImage", 12, SkType_Uint8, 1, s.image, asDouble);
  add("Cam_IplImageSize", 2, SkType_Int32, 4, s.imageSize, asInt32);
  add("Cam_IplImageChannelSeq", 4, SkType_Int8, 1, s.channelSeq, asInt8);
  add("R", 2, SkType_Custom, kRecordBytes, s.records, asRecords);
  add("R_size", 1, SkType_Double, 8, &s.recordCount, asDouble);
  return ports;
}

class ModelDataTransfer : public ::testing::Test {
 protected:
  // Input and output tables share one Storage. The component records are derived from inputPorts
  // and outputPorts, so those vectors must not be resized afterwards.
  ModelDataTransfer() {
    inputPorts = modelPorts<ModelInputInfo>(storage, &elementsToModel<double>, &recordsToModel,
                                            &elementsToModel<std::int32_t>, &elementsToModel<std::int8_t>);
    outputPorts = modelPorts<ModelOutputInfo>(storage, &modelToElements<double>, &modelToRecords,
                                              &modelToElements<std::int32_t>, &modelToElements<std::int8_t>);
    dodo_GaussianNoiseGenerator::computeComponentIOs(inputPorts, inputs);
    dodo_GaussianNoiseGenerator::computeComponentIOs(outputPorts, outputs);
  }
  // Hands back every element taken with StartWriting; the members, `held` among them, are
  // destroyed only after this body runs.
  ~ModelDataTransfer() override {
    for (auto& [output, element] : held) wrapper.StopWriting(element, true);
  }

  template <class TInfo>
  static const TInfo& find(const std::vector<TInfo>& records, const std::string& name) {
    // A linear search by name; an unknown name throws instead of returning a dangling record.
    for (const TInfo& record : records)
      if (record.name == name) return record;
    throw std::runtime_error("no record " + name);
  }

  // An element of a scratch output of the wrapper: `items` items of the type, or one image.
  DODOIOElt& element(std::uint64_t typeCode, std::int32_t items, const _IplImage* image = nullptr) {
    // Each scratch output gets a distinct name from the count already held.
    auto output = std::make_unique<DODOOutput>(wrapper, "scratch" + std::to_string(held.size()), "scratch",
                                               typeCode, items, 2, 1);
    // An image output is sized from the header passed in; any other holds `items` items.
    if (image)
      output->AllocOutputBufferIplImage(*image, false);
    else
      output->AllocOutputBuffer(items, true);
    // The element stays taken until the fixture's destructor returns it.
    DODOIOElt* taken = wrapper.StartWriting(*output);
    held.emplace_back(std::move(output), taken);
    return *taken;
  }

  // Runs a transfer expected to be refused: -5 and one error report holding every fragment.
  template <class TTransfer>
  void expectRefused(TTransfer transfer, const std::vector<std::string>& fragments) {
    // Cleared so that only the reports of this transfer are counted.
    log.Clear();
    try {
      transfer();
      ADD_FAILURE() << fragments.front() << ": accepted";
    } catch (int thrown) {
      EXPECT_EQ(thrown, -5);
    }
    const std::vector<std::string> errors = log.Texts(DODO::ReportErrorLevel);
    ASSERT_EQ(errors.size(), 1u) << fragments.front();
    for (const std::string& fragment : fragments) EXPECT_NE(errors[0].find(fragment), std::string::npos) << errors[0];
  }

  // The guard ends when this function returns; timestamp defaults to 42.
  void writeTo(DODOOutput& output, const ComponentOutputInfo& info, std::int64_t timestamp = 42) {
    DODO::OutputGuard<void> guard(&wrapper, output, true);
    wrapper.writeOutput(timestamp, guard, info);
  }

  // Declaration order is construction order: the wrapper reference needs engine to exist, and the
  // tables need storage.
  pellmora::test::LogCapture log;
  dozeru::Engine engine;
  WrapperUnderTest& wrapper = WrapperUnderTest::Add(engine, "wrapper");
  Storage storage;
  std::vector<ModelInputInfo> inputPorts;
  std::vector<ModelOutputInfo> outputPorts;
  std::vector<ComponentInputInfo> inputs;
  std::vector<ComponentOutputInfo> outputs;
  // Owns each scratch output together with the element taken from it.
  std::vector<std::pair<std::unique_ptr<DODOOutput>, DODOIOElt*>> held;
};

TEST_F(ModelDataTransfer, AVectorInputFillsItsPortAndEveryCompanion) {
  DODOIOElt& e = element(DODO::TypeFloat64, 4);
  const double items[2] = {1.5, 2.5};
  std::memcpy(e.Data(), items, sizeof items);
  // Two items against a width of 4; the size companion receives 2.
  e.VectorSize() = 2;
  e.Timestamp() = 77;
  e.Frequency() = 5;
  e.Quality() = 3;
  e.Misc1() = 7;
  e.Misc2() = 8;
  e.Misc3() = 9;
  wrapper.readInput(DODO::InputElt<void>(nullptr, &e), find(inputs, "X"));
  EXPECT_EQ(std::vector<double>(storage.data, storage.data + 4), (std::vector<double>{1.5, 2.5, -1, -1}))
      << "fewer items than the width change only the first ones";
  EXPECT_EQ(std::vector<double>(storage.companions, storage.companions + 7),
            (std::vector<double>{2, 77, 5, 3, 7, 8, 9}));
}

// 10 bytes make 10 / 4 = 2 whole records; the 2 bytes left over are dropped, and R_size becomes 2.
TEST_F(ModelDataTransfer, ACustomInputCountsWholeRecords) {
  DODOIOElt& e = element(DODO::TypeUnsignedInteger8, 16);
  for (int k = 0; k < 16; ++k) static_cast<unsigned char*>(e.Data())[k] = static_cast<unsigned char>(k + 1);
  e.VectorSize() = 10;  // 2 records of 4 bytes, 2 bytes left over
  wrapper.readInput(DODO::InputElt<void>(nullptr, &e), find(inputs, "R"));
  EXPECT_EQ(std::vector<unsigned char>(storage.records, storage.records + 8),
            (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(storage.recordCount, 2.0);
}

// A planar grey image, 2 wide and 3 high, rows 8 bytes apart: pixels 1 2 / 3 4 / 5 6.
_IplImage greyImage(int width = 2, int height = 3) {
  return DODO::IplImageModel(width, height, "GRAY", DODO::IplDataOrderPlane, 8, 8);
}

// Rows {1,2},{3,4},{5,6} are stored column by column as 1,3,5,2,4,6; imageSize gets the height 3
// first, then the width 2.
TEST_F(ModelDataTransfer, AnImageInputIsStoredColumnMajorWithItsSizeAndChannelSequence) {
  const _IplImage model = greyImage();
  DODOIOElt& e = element(DODO::TypeIplImage, 1, &model);
  _IplImage& header = *DODO::GetIOElementPointer<_IplImage>(&e, 0, true);
  ASSERT_EQ(header.widthStep, 8);
  const unsigned char rows[3][2] = {{1, 2}, {3, 4}, {5, 6}};
  // Only 2 of each row's 8 bytes carry pixels; the row stride is 8.
  for (int y = 0; y < 3; ++y) std::memcpy(header.imageData + y * 8, rows[y], 2);
  e.VectorSize() = 1;
  wrapper.readInput(DODO::InputElt<void>(nullptr, &e), find(inputs, "Cam_IplImage"));
  EXPECT_EQ(std::vector<unsigned char>(storage.image, storage.image + 6), (std::vector<unsigned char>{1, 3, 5, 2, 4, 6}));
  EXPECT_EQ(storage.imageSize[0], 3);
  EXPECT_EQ(storage.imageSize[1], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(storage.channelSeq), 4), "GRAY");

  // No pixels: nothing copied, size and channel sequence still taken.
  std::memset(storage.image, 0, sizeof storage.image);
  // Width 0 leaves nothing to copy, yet imageSize[1] still reads the new width 0.
  header.width = 0;
  wrapper.readInput(DODO::InputElt<void>(nullptr, &e), find(inputs, "Cam_IplImage"));
  EXPECT_EQ(storage.image[0], 0);
  EXPECT_EQ(storage.imageSize[1], 0);
}

// Columns of each refusal: the transfer, fragments of its report (the port and both sizes).
TEST_F(ModelDataTransfer, InputsThatDoNotFitTheirPortsAreRefusedUntouched) {
  // Size 5 is more than the port's width of 4.
  DODOIOElt& vector = element(DODO::TypeFloat64, 8);
  vector.VectorSize() = 5;
  expectRefused([&] { wrapper.readInput(DODO::InputElt<void>(nullptr, &vector), find(inputs, "X")); },
                {"Input [X]", "5", "width of 4"});
  DODOIOElt& records = element(DODO::TypeUnsignedInteger8, 16);
  // 12 bytes / 4 = 3 records, more than the width of 2.
  records.VectorSize() = 12;
  expectRefused([&] { wrapper.readInput(DODO::InputElt<void>(nullptr, &records), find(inputs, "R")); },
                {"Input [R]", "3 records", "width of 2"});

  // Three channels × 3 rows × 8 bytes per row = 72 bytes, against a pixel buffer of 24.
  const _IplImage interleaved = DODO::IplImageModel(2, 3, "BGR", DODO::IplDataOrderPixel, 8, 8);
  DODOIOElt& colour = element(DODO::TypeIplImage, 1, &interleaved);
  expectRefused([&] { wrapper.readInput(DODO::InputElt<void>(nullptr, &colour), find(inputs, "Cam_IplImage")); },
                {"Input [Cam_IplImage]", "needs 72 bytes", "holds 24"});
  // 4 × 4 grey pixels = 16 bytes, more than the port's 12.
  const _IplImage large = greyImage(4, 4);
  DODOIOElt& big = element(DODO::TypeIplImage, 1, &large);
  expectRefused([&] { wrapper.readInput(DODO::InputElt<void>(nullptr, &big), find(inputs, "Cam_IplImage")); },
                {"Input [Cam_IplImage]", "16 bytes", "model port's 12 bytes"});
  // After all four refusals, the model storage is as it started.
  EXPECT_EQ(std::vector<double>(storage.data, storage.data + 4), (std::vector<double>{-1, -1, -1, -1}));
  for (unsigned char byte : storage.image) EXPECT_EQ(byte, 0);
}

// Image headers from the writing component that must be refused before any pixel moves, on
// input and output: 2^21 channels of 2^22 rows of 2^21 bytes, whose byte counts (2^64) wrapped to
// 0 in 64 bits and let the copy run far outside both buffers; and a negative row stride.
// Columns: what (also the output's name), channels, width, height, row stride, fragments of the
// report (the pixel buffer holds the 24 bytes of a grey 2 x 3 image).
struct CraftedHeader {
  const char* what;
  int channels, width, height, widthStep;
  std::vector<std::string> fragments;
};

// Only the four size fields change; the buffer stays that of the grey 2 × 3 image.
void shape(_IplImage& header, const CraftedHeader& row) {
  header.nChannels = row.channels;
  header.width = row.width;
  header.height = row.height;
  header.widthStep = row.widthStep;
}

TEST_F(ModelDataTransfer, ImageHeadersWithOverflowingOrNegativeSizesAreRefusedBeforeAnyPixelMoves) {
  // 2^21 × 2^22 × 2^21 = 2^64, hence a report of more than 2^63 − 1 bytes.
  const CraftedHeader headers[] = {
      {"ProductsOverflow", 1 << 21, 1 << 21, 1 << 22, 1 << 21,
       {"2097152 channels x 4194304 rows x 2097152 bytes per row", "needs more than 9223372036854775807 bytes",
        "holds 24"}},
      {"NegativeRowStride", 1, 2, 3, -8, {"1 channels x 3 rows x -8 bytes per row", "holds 24"}},
  };
  for (const CraftedHeader& row : headers) {
    SCOPED_TRACE(row.what);
    // Input side: the element is allocated for a real grey image, then its header is reshaped.
    const _IplImage grey = greyImage();
    DODOIOElt& e = element(DODO::TypeIplImage, 1, &grey);
    shape(*DODO::GetIOElementPointer<_IplImage>(&e, 0, true), row);
    std::vector<std::string> fragments = row.fragments;
    // The same fragments serve both directions; only the port prefix changes.
    fragments.push_back("Input [Cam_IplImage]");
    expectRefused([&] { wrapper.readInput(DODO::InputElt<void>(nullptr, &e), find(inputs, "Cam_IplImage")); },
                  fragments);
    for (unsigned char byte : storage.image) EXPECT_EQ(byte, 0);
    // The size port is still 0, so the header was refused before its size was taken.
    EXPECT_EQ(storage.imageSize[0], 0);

    // Output side: the buffer is allocated from the reshaped header, then writing from the model
    // is refused with the same figures.
    _IplImage crafted = grey;
    shape(crafted, row);
    DODOOutput& image = wrapper.NewOutput("o_iplimage", row.what);
    image.AllocOutputBufferIplImage(crafted, false);
    fragments.back() = "Output [Cam_IplImage]";
    expectRefused([&] { writeTo(image, find(outputs, "Cam_IplImage")); }, fragments);
  }
}

// The output's item count, timestamp and metadata come from the companions, so timestamp 77
// replaces the 42 passed in.
TEST_F(ModelDataTransfer, AVectorOutputTakesItsSizeAndMetadataFromTheCompanions) {
  DODOOutput& output = wrapper.NewOutput("o_float64", "X");
  output.AllocOutputBuffer(4, true);
  const double values[4] = {0.5, 1.5, 2.5, 3.5};
  std::memcpy(storage.data, values, sizeof values);
  const double companions[7] = {2, 77, 5, 3, 7, 8, 9};
  std::memcpy(storage.companions, companions, sizeof companions);
  DODO::OutputGuard<void> guard(&wrapper, output, true);
  wrapper.writeOutput(42, guard, find(outputs, "X"));
  EXPECT_EQ(guard->VectorSize(), 2);
  EXPECT_EQ(guard->Timestamp(), 77);
  EXPECT_EQ(guard->Frequency(), 5);
  EXPECT_EQ(guard->Quality(), 3);
  // Packs the three misc values: 7×100 + 8×10 + 9 = 789.
  EXPECT_EQ(guard->Misc1() * 100 + guard->Misc2() * 10 + guard->Misc3(), 789);
  EXPECT_EQ(static_cast<const double*>(guard->Data())[1], 1.5);
}

// R_size 2 × 4 bytes per record gives a vector size of 8 bytes.
TEST_F(ModelDataTransfer, CustomAndImageOutputsSizeTheirElements) {
  DODOOutput& bytes = wrapper.NewOutput("o_uint8", "R");
  bytes.AllocOutputBuffer(8, true);
  storage.recordCount = 2;
  const unsigned char records[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(storage.records, records, 8);
  {
    DODO::OutputGuard<void> guard(&wrapper, bytes, true);
    wrapper.writeOutput(42, guard, find(outputs, "R"));
    EXPECT_EQ(guard->VectorSize(), 8) << "records x bytes per record";
    EXPECT_EQ(static_cast<const unsigned char*>(guard->Data())[7], 8);
  }

  // The stored column order 1,3,5,2,4,6 is written back as rows 1 2 / 3 4 / 5 6 at stride 8.
  DODOOutput& image = wrapper.NewOutput("o_iplimage", "Cam_IplImage");
  image.AllocOutputBufferIplImage(greyImage(), false);
  const unsigned char columnMajor[6] = {1, 3, 5, 2, 4, 6};
  std::memcpy(storage.image, columnMajor, 6);
  DODO::OutputGuard<void> guard(&wrapper, image, true);
  wrapper.writeOutput(42, guard, find(outputs, "Cam_IplImage"));
  const _IplImage& header = *DODO::GetIOElementPointer<_IplImage>(guard.Element(), 0, true);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(header.imageData[y * 8 + x], 1 + 2 * y + x) << "row " << y << " column " << x;
  // The image element's vector size stays 0.
  EXPECT_EQ(guard->VectorSize(), 0);
}

TEST_F(ModelDataTransfer, OutputsThatDoNotFitTheirPortsAreRefused) {
  DODOOutput& vector = wrapper.NewOutput("o_float64", "X");
  vector.AllocOutputBuffer(4, true);
  // Both a size above the width (5) and a negative size (-1) are refused; to_string gives the "5"
  // or "-1" the report must hold.
  for (double size : {5.0, -1.0}) {
    storage.companions[0] = size;
    expectRefused([&] { writeTo(vector, find(outputs, "X")); },
                  {"Output [X]", std::to_string(static_cast<int>(size)), "width of 4"});
  }
  DODOOutput& image = wrapper.NewOutput("o_iplimage", "Cam_IplImage");
  image.AllocOutputBufferIplImage(greyImage(4, 4), false);
  expectRefused([&] { writeTo(image, find(outputs, "Cam_IplImage")); },
                {"Output [Cam_IplImage]", "16 bytes", "model port's 12 bytes"});
}

// Records of 64 KiB, wide enough that 65537 of them overflow a 32-bit byte count.
constexpr std::int32_t kWideRecordBytes = 65536;
// Holds two wide records, 131072 bytes: what modelToWideRecords copies for a count of 2.
unsigned char wideRecords[2 * kWideRecordBytes];
// Ignores the type code and copies count × 65536 bytes.
void modelToWideRecords(TypeID_Value, void* element, const void* model, std::size_t count) {
  std::memcpy(element, model, count * kWideRecordBytes);
}

// Custom-type tables whose sizes the transfer cannot count, run through the transfer as far as
// they get. Accepted, the first raised SIGFPE dividing a reading's 4 bytes by records of 0 bytes,
// and the second got 65537 x 65536 bytes counted in 32 bits (65536) for its buffer and had 2
// records (131072 bytes) written into it; now no wrapper is made from them.
// Columns: what (also the instance name), model tables, transfer, report.
struct UncountableCustomPort {
  const char* what;
  // The tables (inputs, outputs, params) of a second wrapper added for this row alone.
  pellmora::test::SyntheticModel model;
  std::function<void(WrapperUnderTest&)> transfer;
  const char* report;
};

TEST_F(ModelDataTransfer, CustomPortsTheTransferCannotCountRefuseTheWrapperBeforeAnyTransfer) {
  // Ports R whose type word picks the host's uint8 rows; the output's size comes from R_size.
  ModelInputInfo zeroBytes = inputPorts[11];
  zeroBytes.type_name = "uint8";
  zeroBytes.element_size = 0;
  ModelOutputInfo wide = outputPorts[11];
  wide.type_name = "uint8";
  // 65537 × 65536 = 4295032832 bytes, which is 65536 more than 2^32.
  wide.width = 65537;
  wide.element_size = kWideRecordBytes;
  wide.data = wideRecords;
  wide.convert = &modelToWideRecords;
  // The output would write 2 records, as R_size says.
  storage.recordCount = 2;
  DODOIOElt& fourBytes = element(DODO::TypeUnsignedInteger8, 4);
  const UncountableCustomPort rows[] = {
      {"ZeroByteRecords",
       {{zeroBytes}, {outputPorts[0]}, {}},
       [&](WrapperUnderTest& w) { w.readInput(DODO::InputElt<void>(nullptr, &fourBytes), w.m_componentInputs[0]); },
       "Custom Port Size Out Of Range [port_name:R] [width:2] [element_size:0]"},
      {"ByteCountBeyond32Bits",
       {{inputPorts[0]}, {wide, outputPorts[12]}, {}},
       [&](WrapperUnderTest& w) {
         // Reached only if Add returns; a refused wrapper leaves the lambda unrun.
         w.allocOutputBuffers_birth();
         writeTo(*w.m_outputs[0], w.m_componentOutputs[0]);
       },
       "Custom Port Size Out Of Range [port_name:R] [width:65537] [element_size:65536]"},
  };
  for (const UncountableCustomPort& row : rows) {
    log.Clear();
    try {
      // Each row is expected to throw a HostError naming its instance and to leave exactly the one
      // error report row.report.
      row.transfer(WrapperUnderTest::Add(engine, row.what, row.model));
      ADD_FAILURE() << row.what << ": accepted";
    } catch (const dozeru::HostError& refused) {
      EXPECT_EQ(refused.what(), "model GaussianNoiseGenerator refused to instantiate \"" + std::string(row.what) + '"');
    }
    EXPECT_EQ(log.Texts(DODO::ReportErrorLevel), std::vector<std::string>{row.report}) << row.what;
  }
}

}  // namespace
