#pragma once
// UpdateMode: how a value written through DataSync is treated: Default tags
// it for upload, Raw keeps it on the device only. A plain enumeration.

#include <cstdint>

namespace Qx::Utils::DataSync {

enum class UpdateMode : std::int32_t { Default = 0, Raw = 1 };

}  // namespace Qx::Utils::DataSync
