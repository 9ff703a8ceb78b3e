// Derivation of the wrapper's component inputs and outputs from the model's port tables: ports
// that share a base name form one component record, each linked under the role its suffix gives.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "DODOModule.h"
#include "DODOReport.h"
#include "dodo_GaussianNoiseGenerator.h"

namespace {

// Roles a model port can take in its group.
enum class Role { Size, Timestamp, Frequency, Quality, Misc1, Misc2, Misc3, Image, ImageSize, ImageChannelSeq, Data };

constexpr const char kImageSuffix[] = "_IplImage";

struct SuffixRule {
  const char* suffix;
  Role role;
  bool keepsImageSuffix;  // the base name is the name less the suffix, followed by "_IplImage"
};

// Tested in this order; the first match decides and removes at most one suffix. "_IplImageSize"
// ends in a capital "Size", so the "_size" rule never takes it.
constexpr SuffixRule kSuffixRules[] = {
    {"_size", Role::Size, false},           {"_ts", Role::Timestamp, false},
    {"_freq", Role::Frequency, false},      {"_qual", Role::Quality, false},
    {"_misc1", Role::Misc1, false},         {"_misc2", Role::Misc2, false},
    {"_misc3", Role::Misc3, false},         {kImageSuffix, Role::Image, true},
    {"_IplImageSize", Role::ImageSize, true}, {"_IplImageChannelSeq", Role::ImageChannelSeq, true},
};

bool endsWith(const std::string& name, const char* suffix) {
  const std::size_t length = std::strlen(suffix);
  return name.size() >= length && name.compare(name.size() - length, length, suffix) == 0;
}

const SuffixRule* matchingRule(const std::string& name) {
  for (const SuffixRule& rule : kSuffixRules)
    if (endsWith(name, rule.suffix)) return &rule;
  return nullptr;
}

Role roleOf(const std::string& name) {
  const SuffixRule* rule = matchingRule(name);
  return rule ? rule->role : Role::Data;
}

// The name of the group a model port belongs to. All members of one image meet under
// "<stem>_IplImage".
std::string extractIOBaseName(const std::string& name) {
  const SuffixRule* rule = matchingRule(name);
  if (rule == nullptr || rule->role == Role::Image) return name;
  const std::string stem = name.substr(0, name.size() - std::strlen(rule->suffix));
  return rule->keepsImageSuffix ? stem + kImageSuffix : stem;
}

bool typeIdOfSkType(std::int32_t skTypeId, TypeID_Value& typeId) {
  switch (skTypeId) {
    case SkType_Double: typeId = TypeID_Float64; return true;
    case SkType_Single: typeId = TypeID_Float32; return true;
    case SkType_Int8: typeId = TypeID_Int8; return true;
    case SkType_Uint8: typeId = TypeID_Uint8; return true;
    case SkType_Int16: typeId = TypeID_Int16; return true;
    case SkType_Uint16: typeId = TypeID_Uint16; return true;
    case SkType_Int32: typeId = TypeID_Int32; return true;
    case SkType_Uint32: typeId = TypeID_Uint32; return true;
    case SkType_Boolean: typeId = TypeID_Int32; return true;  // a boolean port is a 32-bit integer I/O
    case SkType_Custom: typeId = TypeID_Custom; return true;
    default: return false;
  }
}

// The transfer converts a fixed number of values through each companion link
// (ComponentIOInfo.h); a companion entry narrower than that would have it write (read) past the
// entry's storage. A generated table is outside input, so it is checked, not trusted.
template <class TModelIOInfo>
void checkCompanionWidth(const TModelIOInfo* companion, std::int32_t values) {
  if (companion == nullptr || companion->width >= values) return;
  DODO::ReportError("Companion Port Too Narrow [port_name:" + companion->name + "] [width:" +
                    std::to_string(companion->width) + "] [needed:" + std::to_string(values) + "]");
  throw DODO::ErrorException;
}

// Only the links of the records that survived filtering: those are the ones the transfer uses.
template <class TComponentIOInfo>
void checkCompanionWidths(const std::vector<TComponentIOInfo>& componentIos) {
  for (const TComponentIOInfo& io : componentIos) {
    for (const auto* companion :
         {io.size_io, io.ts_io, io.freq_io, io.qual_io, io.misc1_io, io.misc2_io, io.misc3_io})
      checkCompanionWidth(companion, kCompanionValues);
    checkCompanionWidth(io.image_size_io, kImageSizeValues);
    checkCompanionWidth(io.image_channel_seq_io, kImageChannelSeqValues);
  }
}

// The transfer counts a custom-type port's records as a reading's bytes divided by element_size,
// and sizes its output buffer and elements as width x element_size bytes in signed 32-bit counts:
// records of fewer than one byte, a negative width or a product beyond 2^31-1 bytes would have it
// divide by zero or allocate a buffer smaller than the records it writes.
template <class TComponentIOInfo>
void checkCustomSizes(const std::vector<TComponentIOInfo>& componentIos) {
  for (const TComponentIOInfo& io : componentIos) {
    if (io.type_id != TypeID_Custom) continue;
    const auto& data = *io.data_io;
    const std::int64_t bytes = std::int64_t{data.width} * data.element_size;
    if (data.element_size >= 1 && data.width >= 0 && bytes <= std::numeric_limits<std::int32_t>::max()) continue;
    DODO::ReportError("Custom Port Size Out Of Range [port_name:" + data.name + "] [width:" +
                      std::to_string(data.width) + "] [element_size:" + std::to_string(data.element_size) + "]");
    throw DODO::ErrorException;
  }
}

}  // namespace

template <class TModelIOInfo, class TComponentIOInfo>
void dodo_GaussianNoiseGenerator::computeComponentIO(const TModelIOInfo& modelIo, TComponentIOInfo& componentIo) {
  const Role role = roleOf(modelIo.name);
  if (role == Role::Image || role == Role::ImageSize || role == Role::ImageChannelSeq) {
    if (componentIo.type_id != TypeID_IplImage) {
      componentIo.type_id = TypeID_IplImage;
      componentIo.image_size_io = nullptr;
      componentIo.image_channel_seq_io = nullptr;
    }
  }
  switch (role) {
    case Role::Size: componentIo.size_io = &modelIo; break;
    case Role::Timestamp: componentIo.ts_io = &modelIo; break;
    case Role::Frequency: componentIo.freq_io = &modelIo; break;
    case Role::Quality: componentIo.qual_io = &modelIo; break;
    case Role::Misc1: componentIo.misc1_io = &modelIo; break;
    case Role::Misc2: componentIo.misc2_io = &modelIo; break;
    case Role::Misc3: componentIo.misc3_io = &modelIo; break;
    case Role::Image: componentIo.data_io = &modelIo; break;
    case Role::ImageSize: componentIo.image_size_io = &modelIo; break;
    case Role::ImageChannelSeq: componentIo.image_channel_seq_io = &modelIo; break;
    case Role::Data: {
      componentIo.data_io = &modelIo;
      if (!typeIdOfSkType(modelIo.sk_type_id, componentIo.type_id)) {
        // The lambda's signature heads the report, as the generated wrapper spells it.
        const auto unsupported = [&]() {
          DODO::ReportError(std::string(__PRETTY_FUNCTION__) + ": Unsupported Simulink I/O Type [sk_type_id:" +
                            std::to_string(modelIo.sk_type_id) + "]");
          throw DODO::ErrorException;
        };
        unsupported();
      }
      break;
    }
  }
}

template <class TComponentIOInfo>
void dodo_GaussianNoiseGenerator::filterComponentIOs(std::vector<TComponentIOInfo>& componentIos) {
  for (const TComponentIOInfo& io : componentIos)
    if (io.data_io == nullptr) DODO::ReportWarning("No data connection found for I/O port [" + io.name + "]");
  componentIos.erase(std::remove_if(componentIos.begin(), componentIos.end(),
                                    [](const TComponentIOInfo& io) { return io.data_io == nullptr; }),
                     componentIos.end());

  for (const TComponentIOInfo& io : componentIos) {
    if (io.type_id != TypeID_IplImage) continue;
    const std::string stem = io.name.substr(0, io.name.size() - (sizeof kImageSuffix - 1));
    if (io.image_size_io == nullptr) DODO::ReportWarning("Port '" + stem + "_IplImageSize' not found");
    if (io.image_channel_seq_io == nullptr) DODO::ReportWarning("Port '" + stem + "_IplImageChannelSeq' not found");
  }
  componentIos.erase(std::remove_if(componentIos.begin(), componentIos.end(),
                                    [](const TComponentIOInfo& io) {
                                      return io.type_id == TypeID_IplImage &&
                                             (io.image_size_io == nullptr || io.image_channel_seq_io == nullptr);
                                    }),
                     componentIos.end());
}

template <class TModelIOInfo, class TComponentIOInfo>
void dodo_GaussianNoiseGenerator::computeComponentIOs(const std::vector<TModelIOInfo>& modelIos,
                                                      std::vector<TComponentIOInfo>& componentIos) {
  componentIos.clear();
  if (modelIos.empty()) {
    DODO::ReportError("modelIos is empty");
    throw DODO::ErrorException;
  }
  for (const TModelIOInfo& modelIo : modelIos) {
    const std::string baseName = extractIOBaseName(modelIo.name);
    auto group = std::find_if(componentIos.begin(), componentIos.end(),
                              [&](const TComponentIOInfo& io) { return io.name == baseName; });
    if (group == componentIos.end()) {
      componentIos.push_back(TComponentIOInfo{});
      componentIos.back().name = baseName;
      group = std::prev(componentIos.end());
    }
    computeComponentIO(modelIo, *group);
  }
  filterComponentIOs(componentIos);
  checkCompanionWidths(componentIos);
  checkCustomSizes(componentIos);
  std::sort(componentIos.begin(), componentIos.end(), [](const TComponentIOInfo& a, const TComponentIOInfo& b) {
    return a.data_io->port_index < b.data_io->port_index;
  });
}

template void dodo_GaussianNoiseGenerator::computeComponentIO(const ModelInputInfo&, ComponentInputInfo&);
template void dodo_GaussianNoiseGenerator::computeComponentIO(const ModelOutputInfo&, ComponentOutputInfo&);
template void dodo_GaussianNoiseGenerator::filterComponentIOs(std::vector<ComponentInputInfo>&);
template void dodo_GaussianNoiseGenerator::filterComponentIOs(std::vector<ComponentOutputInfo>&);
template void dodo_GaussianNoiseGenerator::computeComponentIOs(const std::vector<ModelInputInfo>&,
                                                               std::vector<ComponentInputInfo>&);
template void dodo_GaussianNoiseGenerator::computeComponentIOs(const std::vector<ModelOutputInfo>&,
                                                               std::vector<ComponentOutputInfo>&);
