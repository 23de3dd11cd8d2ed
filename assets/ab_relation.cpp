/*
 * Keeps two lists of archive names for one archive, passing over a name that is already listed.
 */
#include "assets/ab_relation.h"

#include <algorithm>

namespace QXGameFramework::AssetHelper {

namespace {
void AddOnce(std::vector<std::string>& list, const std::string& name) {
    // Adding a, b, a leaves a, b: the first position counts.
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}
}  // namespace

ABRelation::ABRelation(const std::string& abName) {
    if (!abName.empty()) _ABName = abName;
}

void ABRelation::AddDependence(const std::string& abName) {
    AddOnce(_DependenceList, abName);
}

void ABRelation::AddReference(const std::string& abName) {
    AddOnce(_ReferenceList, abName);
}

}  // namespace QXGameFramework::AssetHelper
