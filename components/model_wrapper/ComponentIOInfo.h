#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ModelIOInfo.h"

// One component input or output of the model wrapper: the model ports that share one base name,
// linked by their role. The data port's name is the base name; its companions add a suffix
// ("_size", "_ts", "_freq", "_qual", "_misc1".."_misc3"; for an image "<stem>_IplImage" with
// "<stem>_IplImageSize" and "<stem>_IplImageChannelSeq"). Links point into the wrapper's model
// tables, which never change after the derivation; a record owns only its name and forced values.

// `type_id` of a record that no data or image port has been linked into yet.
constexpr TypeID_Value TypeID_Unset = 0;

// Values the transfer converts through a companion link in one call; the companion's model entry
// holds at least that many (`width`), which the derivation checks.
constexpr std::int32_t kCompanionValues = 1;        // size, ts, freq, qual, misc1..misc3 links
constexpr std::int32_t kImageSizeValues = 2;        // image_size_io: height, then width
constexpr std::int32_t kImageChannelSeqValues = 4;  // image_channel_seq_io: the four characters

struct ComponentInputInfo {
  std::string name;                   // instance name of the host input
  TypeID_Value type_id = TypeID_Unset;
  const ModelInputInfo* data_io = nullptr;
  const ModelInputInfo* size_io = nullptr;   // vector size
  const ModelInputInfo* ts_io = nullptr;     // timestamp
  const ModelInputInfo* freq_io = nullptr;   // frequency
  const ModelInputInfo* qual_io = nullptr;   // quality
  const ModelInputInfo* misc1_io = nullptr;  // spare integers
  const ModelInputInfo* misc2_io = nullptr;
  const ModelInputInfo* misc3_io = nullptr;
  std::vector<std::uint8_t> forced_values;  // elements of type_id that replace the input's data
  std::uint64_t nb_forced_values = 0;
  const ModelInputInfo* image_size_io = nullptr;         // height, width (type_id 1011 only)
  const ModelInputInfo* image_channel_seq_io = nullptr;  // four channel characters (1011 only)
};

struct ComponentOutputInfo {
  std::string name;  // instance name of the host output
  TypeID_Value type_id = TypeID_Unset;
  const ModelOutputInfo* data_io = nullptr;
  const ModelOutputInfo* size_io = nullptr;
  const ModelOutputInfo* ts_io = nullptr;
  const ModelOutputInfo* freq_io = nullptr;
  const ModelOutputInfo* qual_io = nullptr;
  const ModelOutputInfo* misc1_io = nullptr;
  const ModelOutputInfo* misc2_io = nullptr;
  const ModelOutputInfo* misc3_io = nullptr;
  const ModelOutputInfo* image_size_io = nullptr;
  const ModelOutputInfo* image_channel_seq_io = nullptr;
};
