// A volume table with nothing in it: the virtual set-up has no host volumes on its drives.
#pragma once

#include "platform/volume_table.h"

namespace ririzuv {

class EmptyVolumeTable final : public VolumeTable {
 public:
  std::vector<Volume> List() const override { return {}; }
};

}  // namespace ririzuv
