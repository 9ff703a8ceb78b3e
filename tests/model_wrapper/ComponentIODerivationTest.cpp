// Derivation of component inputs and outputs from synthetic model port tables. Every table runs
// through both record kinds (inputs and outputs), which must behave alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PackageFixture.h"
#include "dodo_GaussianNoiseGenerator.h"

namespace {

// One synthetic model port. Width and element size are 1 unless the case gives them.
struct Port {
  const char* name;
  int portIndex;
  int skTypeId;
  int width = 1;
  int elementSize = 1;
};

// The same builder serves inputs and outputs. info{} value-initialises every field not set here.
template <class TModelIOInfo>
std::vector<TModelIOInfo> modelTable(const std::vector<Port>& ports) {
  std::vector<TModelIOInfo> table;
  for (const Port& port : ports) {
    TModelIOInfo info{};
    info.name = port.name;
    info.port_index = port.portIndex;
    info.width = port.width;
    info.sk_type_id = port.skTypeId;
    info.element_size = port.elementSize;
    table.push_back(info);
  }
  return table;
}

// Adds " role=name" only for a linked port, so unlinked roles do not appear in the text.
template <class TLink>
void describeLink(std::string& text, const char* role, const TLink* link) {
  if (link) text += std::string(" ") + role + "=" + link->name;
}

// "<name>:<type_id>" and the linked ports by role, e.g. "X:1000 data=X size=X_size".
template <class TComponentIOInfo>
std::string describe(const TComponentIOInfo& io) {
  // The order of roles is fixed here, not by the model table. This is why expected strings put ts
  // before imageSize whatever the port order.
  std::string text = io.name + ":" + std::to_string(io.type_id);
  describeLink(text, "data", io.data_io);
  describeLink(text, "size", io.size_io);
  describeLink(text, "ts", io.ts_io);
  describeLink(text, "freq", io.freq_io);
  describeLink(text, "qual", io.qual_io);
  describeLink(text, "misc1", io.misc1_io);
  describeLink(text, "misc2", io.misc2_io);
  describeLink(text, "misc3", io.misc3_io);
  describeLink(text, "imageSize", io.image_size_io);
  describeLink(text, "channelSeq", io.image_channel_seq_io);
  return text;
}

// What one derivation produced: record texts, and warning texts in log order.
struct Derived {
  std::vector<std::string> records;
  std::vector<std::string> warnings;
};

// LogCapture collects the reports made during the call. The record left in components beforehand
// must be gone afterwards: no expected list holds an empty record.
template <class TModelIOInfo, class TComponentIOInfo>
Derived derive(const std::vector<Port>& ports) {
  pellmora::test::LogCapture log;
  const std::vector<TModelIOInfo> model = modelTable<TModelIOInfo>(ports);
  std::vector<TComponentIOInfo> components(1);  // replaced, not appended to
  dodo_GaussianNoiseGenerator::computeComponentIOs(model, components);
  Derived derived;
  for (const TComponentIOInfo& io : components) {
    derived.records.push_back(describe(io));
    // Every surviving record must have a data port, whatever companions it has.
    EXPECT_TRUE(io.data_io != nullptr);
  }
  for (const pellmora::test::LogEntry& entry : log.Entries()) {
    // A successful derivation may warn but never reports at any other level.
    EXPECT_EQ(entry.level, DODO::ReportWarningLevel) << entry.text;
    derived.warnings.push_back(entry.text);
  }
  return derived;
}

// Columns: model ports (name, port index, sk_type_id, width and element_size: 1 unless given),
// derived records in order, warnings in order.
struct DerivationCase {
  // Case label, printed when an expectation fails.
  const char* what;
  // The model table as handed to the derivation, in this order.
  std::vector<Port> ports;
  // The expected describe() texts, in output order.
  std::vector<std::string> records;
  // The expected warning texts, in report order.
  std::vector<std::string> warnings;
};

// Type ids follow sk_type_id: 0..7 give 1000..1007, 8 gives 1006 like 6, and 100 gives 2000. An
// image data port gives 1011 whatever its sk_type_id (55, 9, 0). The lowercase suffixes _size,
// _ts, _qual, _freq and _misc1.._misc3 join the port named by the rest. Only the last suffix
// counts, so X_ts_size looks for X_ts. A companion with no such data port is dropped, with a
// warning naming the base. Records are ordered by their data port's index.
const DerivationCase kDerivationCases[] = {
    {"companions join their data port, its type decides",
     {{"X_size", 3, 6}, {"X", 0, 1}, {"X_ts", 4, 8}, {"X_qual", 5, 0}},
     {"X:1001 data=X size=X_size ts=X_ts qual=X_qual"},
     {}},
    {"every companion role",
     {{"X", 0, 0}, {"X_freq", 1, 0}, {"X_misc1", 2, 0}, {"X_misc2", 3, 0}, {"X_misc3", 4, 0}},
     {"X:1000 data=X freq=X_freq misc1=X_misc1 misc2=X_misc2 misc3=X_misc3"},
     {}},
    {"a lone companion has no data port",
     {{"Y_ts", 0, 0}, {"Z", 1, 0}},
     {"Z:1000 data=Z"},
     {"No data connection found for I/O port [Y]"}},
    {"a capital S is no companion", {{"X_Size", 0, 0}}, {"X_Size:1000 data=X_Size"}, {}},
    {"only the last suffix is removed",
     {{"X", 0, 0}, {"X_ts_size", 1, 0}, {"X_ts", 2, 0}},
     {"X:1000 data=X ts=X_ts"},
     {"No data connection found for I/O port [X_ts]"}},
    {"the bare suffix has an empty base name",
     {{"_size", 0, 0}, {"A", 1, 0}},
     {"A:1000 data=A"},
     {"No data connection found for I/O port []"}},
    {"image members, data first",
     {{"Cam_IplImage", 0, 55},
      {"Cam_IplImageSize", 1, 0, 2},
      {"Cam_IplImageChannelSeq", 2, -3, 4},
      {"Cam_IplImage_ts", 3, 0}},
     {"Cam_IplImage:1011 data=Cam_IplImage ts=Cam_IplImage_ts imageSize=Cam_IplImageSize "
      "channelSeq=Cam_IplImageChannelSeq"},
     {}},
    {"image members, data last",
     {{"Cam_IplImageChannelSeq", 2, 9, 4}, {"Cam_IplImageSize", 1, 0, 2}, {"Cam_IplImage", 0, 9}},
     {"Cam_IplImage:1011 data=Cam_IplImage imageSize=Cam_IplImageSize channelSeq=Cam_IplImageChannelSeq"},
     {}},
    {"image members, data between",
     {{"Cam_IplImageSize", 1, 0, 2}, {"Cam_IplImage", 0, 0}, {"Cam_IplImageChannelSeq", 2, 0, 4}},
     {"Cam_IplImage:1011 data=Cam_IplImage imageSize=Cam_IplImageSize channelSeq=Cam_IplImageChannelSeq"},
     {}},
    {"an image without size and channel sequence",
     {{"Cam_IplImage", 0, 0}, {"A", 1, 0}},
     {"A:1000 data=A"},
     {"Port 'Cam_IplImageSize' not found", "Port 'Cam_IplImageChannelSeq' not found"}},
    {"an image without channel sequence",
     {{"Cam_IplImage", 0, 0}, {"Cam_IplImageSize", 1, 0}, {"A", 2, 0}},
     {"A:1000 data=A"},
     {"Port 'Cam_IplImageChannelSeq' not found"}},
    {"image companions without the image",
     {{"Cam_IplImageSize", 0, 0}, {"Cam_IplImageChannelSeq", 1, 0}, {"A", 2, 0}},
     {"A:1000 data=A"},
     {"No data connection found for I/O port [Cam_IplImage]"}},
    {"model types to element types, boolean as int32",
     {{"T0", 0, 0}, {"T1", 1, 1}, {"T2", 2, 2}, {"T3", 3, 3}, {"T4", 4, 4}, {"T5", 5, 5}, {"T6", 6, 6}, {"T7", 7, 7},
      {"T8", 8, 8}, {"T100", 9, 100}},
     {"T0:1000 data=T0", "T1:1001 data=T1", "T2:1002 data=T2", "T3:1003 data=T3", "T4:1004 data=T4",
      "T5:1005 data=T5", "T6:1006 data=T6", "T7:1007 data=T7", "T8:1006 data=T8", "T100:2000 data=T100"},
     {}},
    {"sorted by data port index",
     {{"C", 2, 0}, {"A", 0, 0}, {"A_ts", 7, 0}, {"B", 1, 0}},
     {"A:1000 data=A ts=A_ts", "B:1000 data=B", "C:1000 data=C"},
     {}},
    {"a later data port replaces link and type", {{"X", 0, 0}, {"X", 1, 6}}, {"X:1006 data=X"}, {}},
};

TEST(ComponentIODerivation, InputsFromModelTables) {
  for (const DerivationCase& row : kDerivationCases) {
    const Derived derived = derive<ModelInputInfo, ComponentInputInfo>(row.ports);
    EXPECT_EQ(derived.records, row.records) << row.what;
    EXPECT_EQ(derived.warnings, row.warnings) << row.what;
  }
}

TEST(ComponentIODerivation, OutputsFromModelTables) {
  for (const DerivationCase& row : kDerivationCases) {
    const Derived derived = derive<ModelOutputInfo, ComponentOutputInfo>(row.ports);
    EXPECT_EQ(derived.records, row.records) << row.what;
    EXPECT_EQ(derived.warnings, row.warnings) << row.what;
  }
}

// Starting from an empty vector, the one record has no forced values. data_io is the address of
// the element inside model itself, so model must outlive the records.
TEST(ComponentIODerivation, NewRecordsHoldNoLinksAndNoForcedValues) {
  pellmora::test::LogCapture log;
  const std::vector<ModelInputInfo> model = modelTable<ModelInputInfo>({{"X", 0, 0}});
  std::vector<ComponentInputInfo> components;
  dodo_GaussianNoiseGenerator::computeComponentIOs(model, components);
  ASSERT_EQ(components.size(), 1u);
  EXPECT_TRUE(components[0].forced_values.empty());
  EXPECT_EQ(components[0].nb_forced_values, 0u);
  EXPECT_EQ(components[0].data_io, &model[0]);
}

// Columns: model ports, the report's text; each failure throws -5 after exactly one error report.
template <class TModelIOInfo, class TComponentIOInfo>
void expectFailure(const std::vector<Port>& ports, const std::string& report) {
  pellmora::test::LogCapture log;
  const std::vector<TModelIOInfo> model = modelTable<TModelIOInfo>(ports);
  std::vector<TComponentIOInfo> components(2);
  try {
    dodo_GaussianNoiseGenerator::computeComponentIOs(model, components);
    ADD_FAILURE() << report << ": no failure";
  } catch (int thrown) {
    EXPECT_EQ(thrown, -5) << report;
  }
  // Exactly one entry: the error is reported once, with no warnings before it.
  const std::vector<pellmora::test::LogEntry> entries = log.Entries();
  ASSERT_EQ(entries.size(), 1u) << report;
  EXPECT_EQ(entries[0].level, DODO::ReportErrorLevel);
  EXPECT_EQ(entries[0].text, report);
}

// The report begins with the instantiated function's full signature as the compiler prints it,
// which is why the input and output texts differ.
TEST(ComponentIODerivation, UnsupportedModelTypesAndEmptyTablesFail) {
  const std::string inputHead =
      "dodo_GaussianNoiseGenerator::computeComponentIO<ModelInputInfo, ComponentInputInfo>(const ModelInputInfo&, "
      "ComponentInputInfo&)::<lambda()>: Unsupported Simulink I/O Type [sk_type_id:";
  const std::string outputHead =
      "dodo_GaussianNoiseGenerator::computeComponentIO<ModelOutputInfo, ComponentOutputInfo>(const "
      "ModelOutputInfo&, ComponentOutputInfo&)::<lambda()>: Unsupported Simulink I/O Type [sk_type_id:";
  for (int skTypeId : {9, -1, 101}) {
    const std::vector<Port> ports = {{"A", 0, 0}, {"B", 1, skTypeId}};
    expectFailure<ModelInputInfo, ComponentInputInfo>(ports, inputHead + std::to_string(skTypeId) + "]");
    expectFailure<ModelOutputInfo, ComponentOutputInfo>(ports, outputHead + std::to_string(skTypeId) + "]");
  }
  // An empty model table is refused, not turned into an empty result.
  expectFailure<ModelInputInfo, ComponentInputInfo>({}, "modelIos is empty");
  expectFailure<ModelOutputInfo, ComponentOutputInfo>({}, "modelIos is empty");
}

// Every companion the transfer moves values through, each exactly as wide as it needs: one value
// for the generic companions, height and width for the image size, four channel characters.
const std::vector<Port> kCompanionsAtTheirWidths = {
    {"X", 0, 0, 4},       {"X_size", 1, 0, 1},  {"X_ts", 2, 0, 1},
    {"X_freq", 3, 0, 1},  {"X_qual", 4, 0, 1},  {"X_misc1", 5, 0, 1},
    {"X_misc2", 6, 0, 1}, {"X_misc3", 7, 0, 1}, {"Cam_IplImage", 8, 3, 12},
    {"Cam_IplImageSize", 9, 6, 2},
    {"Cam_IplImageChannelSeq", 10, 2, 4},
};

// Both records are expected in full, so each companion must stay linked at the widths given.
template <class TModelIOInfo, class TComponentIOInfo>
void expectCompanionsAccepted(const std::vector<Port>& ports, const std::vector<std::string>& warnings) {
  const Derived derived = derive<TModelIOInfo, TComponentIOInfo>(ports);
  EXPECT_EQ(derived.records,
            (std::vector<std::string>{"X:1000 data=X size=X_size ts=X_ts freq=X_freq qual=X_qual misc1=X_misc1 "
                                      "misc2=X_misc2 misc3=X_misc3",
                                      "Cam_IplImage:1011 data=Cam_IplImage imageSize=Cam_IplImageSize "
                                      "channelSeq=Cam_IplImageChannelSeq"}));
  EXPECT_EQ(derived.warnings, warnings);
}

// An extra width of 0 checks the exact minimum; 3 checks that wider is also fine.
TEST(ComponentIODerivation, CompanionsAsWideAsTheTransferNeedsAreAccepted) {
  for (int extraWidth : {0, 3}) {
    std::vector<Port> ports = kCompanionsAtTheirWidths;
    for (Port& port : ports) port.width += extraWidth;
    expectCompanionsAccepted<ModelInputInfo, ComponentInputInfo>(ports, {});
    expectCompanionsAccepted<ModelOutputInfo, ComponentOutputInfo>(ports, {});
  }
  // A companion that joins no surviving record takes part in no transfer: dropped with its group.
  std::vector<Port> unused = kCompanionsAtTheirWidths;
  // Width 0 would be refused if used (see kNarrowCompanions). Y has no data port, so it is dropped
  // with a warning, not refused.
  unused.push_back({"Y_ts", 11, 0, 0});
  const std::vector<std::string> dropped = {"No data connection found for I/O port [Y]"};
  expectCompanionsAccepted<ModelInputInfo, ComponentInputInfo>(unused, dropped);
  expectCompanionsAccepted<ModelOutputInfo, ComponentOutputInfo>(unused, dropped);
}

// A companion narrower than the values the transfer moves through it would let the transfer
// write (read) past the model's storage. Columns: the companion, its width, the report.
struct NarrowCompanion {
  // Name of the one port narrowed in kCompanionsAtTheirWidths.
  const char* name;
  // Width one below what that companion needs, or negative.
  int width;
  // Exact text of the expected error report.
  const char* report;
};

// The needed width is 1 for the generic companions, 2 for the image size and 4 for the channel
// sequence. Each row goes one below, or negative as for X_ts.
const NarrowCompanion kNarrowCompanions[] = {
    {"X_size", 0, "Companion Port Too Narrow [port_name:X_size] [width:0] [needed:1]"},
    {"X_ts", -1, "Companion Port Too Narrow [port_name:X_ts] [width:-1] [needed:1]"},
    {"X_freq", 0, "Companion Port Too Narrow [port_name:X_freq] [width:0] [needed:1]"},
    {"X_qual", 0, "Companion Port Too Narrow [port_name:X_qual] [width:0] [needed:1]"},
    {"X_misc1", 0, "Companion Port Too Narrow [port_name:X_misc1] [width:0] [needed:1]"},
    {"X_misc2", 0, "Companion Port Too Narrow [port_name:X_misc2] [width:0] [needed:1]"},
    {"X_misc3", 0, "Companion Port Too Narrow [port_name:X_misc3] [width:0] [needed:1]"},
    {"Cam_IplImageSize", 1, "Companion Port Too Narrow [port_name:Cam_IplImageSize] [width:1] [needed:2]"},
    {"Cam_IplImageChannelSeq", 3,
     "Companion Port Too Narrow [port_name:Cam_IplImageChannelSeq] [width:3] [needed:4]"},
};

// All other ports keep their accepted widths, so the named port alone causes the failure.
TEST(ComponentIODerivation, CompanionsNarrowerThanTheTransferNeedsAreRefused) {
  for (const NarrowCompanion& row : kNarrowCompanions) {
    std::vector<Port> ports = kCompanionsAtTheirWidths;
    for (Port& port : ports)
      if (std::string(port.name) == row.name) port.width = row.width;
    expectFailure<ModelInputInfo, ComponentInputInfo>(ports, row.report);
    expectFailure<ModelOutputInfo, ComponentOutputInfo>(ports, row.report);
  }
}

// A custom-type data port whose sizes the transfer cannot use: the input's record count divides by
// element_size (0 raised SIGFPE), and the output buffer's width x element_size bytes were counted
// in 32 bits (65536 x 65536 wrapped to 0 and the transfer wrote its records past the buffer).
// Columns: width, element_size, the report.
struct CustomSizeOutOfRange {
  // Width given to the custom port R.
  int width;
  // element_size given to R.
  int elementSize;
  // Exact text of the expected error report.
  const char* report;
};

// Refused: an element_size of 0 or below, a negative width, and products above 2147483647. 65536 x
// 32768 is 2^31, one past the limit, and 65536 x 65536 is 2^32.
const CustomSizeOutOfRange kCustomSizesOutOfRange[] = {
    {2, 0, "Custom Port Size Out Of Range [port_name:R] [width:2] [element_size:0]"},
    {2, -1, "Custom Port Size Out Of Range [port_name:R] [width:2] [element_size:-1]"},
    {65536, 32768, "Custom Port Size Out Of Range [port_name:R] [width:65536] [element_size:32768]"},
    {65536, 65536, "Custom Port Size Out Of Range [port_name:R] [width:65536] [element_size:65536]"},
    {-1, 4, "Custom Port Size Out Of Range [port_name:R] [width:-1] [element_size:4]"},
};

// R is refused while A is a valid data port, so the failure comes from R's sizes, not from an
// empty or unsupported table.
TEST(ComponentIODerivation, CustomPortsWhoseSizesTheTransferCannotCountAreRefused) {
  for (const CustomSizeOutOfRange& row : kCustomSizesOutOfRange) {
    const std::vector<Port> ports = {{"A", 0, SkType_Double}, {"R", 1, SkType_Custom, row.width, row.elementSize}};
    expectFailure<ModelInputInfo, ComponentInputInfo>(ports, row.report);
    expectFailure<ModelOutputInfo, ComponentOutputInfo>(ports, row.report);
  }
}

// Custom-type ports of exactly 2^31-1 bytes (a prime: one record of that size, or that many
// one-byte records) and of no record at all; nothing is allocated. Numeric ports are not sized
// here: one of negative width gets no buffer from the host and the transfer refuses every reading
// of it.
TEST(ComponentIODerivation, CustomPortsUpToTheLargestByteCountAreAccepted) {
  // 2^31-1, the largest byte count that fits in an int.
  constexpr int kMaxBytes = 2147483647;
  // Each pair multiplies to at most kMaxBytes; {0, 4} is zero records.
  const int sizes[][2] = {{1, kMaxBytes}, {kMaxBytes, 1}, {0, 4}};  // width, element_size
  for (const auto& size : sizes) {
    // X is a double port with width -1 and element_size 0, and is still accepted. Only custom
    // ports have their sizes checked here.
    const std::vector<Port> ports = {{"R", 0, SkType_Custom, size[0], size[1]}, {"X", 1, SkType_Double, -1, 0}};
    // R has port index 0, so its record comes first.
    const std::vector<std::string> records = {"R:2000 data=R", "X:1000 data=X"};
    EXPECT_EQ((derive<ModelInputInfo, ComponentInputInfo>(ports).records), records) << size[0] << " x " << size[1];
    EXPECT_EQ((derive<ModelOutputInfo, ComponentOutputInfo>(ports).records), records) << size[0] << " x " << size[1];
  }
}

}  // namespace
