/*
 * Compiles the included table into a constant array and serves it whole or by entry.
 */
#include "script/resource_manifest.h"

#include <algorithm>
#include <vector>

namespace qelvo {
namespace {

constexpr ResourceSpec kManifest[] = {
#include "script/resource_manifest_table.inc"
};

}  // namespace

std::span<const ResourceSpec> ResourceManifest() {
  return kManifest;
}

// Name and kind must both match; the scan is linear.
const ResourceSpec* FindResource(std::string_view name, ResourceKind kind) {
  for (const ResourceSpec& r : kManifest)
    if (r.kind == kind && r.name == name) return &r;
  return nullptr;
}

}  // namespace qelvo
