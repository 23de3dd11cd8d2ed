#pragma once
// ABRelation: for one archive of a group, the archives it depends on and
// those that depend on it, each without repeats in the order added. Written
// by the groups; nothing reads it to unload.
//
// Threading: main thread.

#include <string>
#include <vector>

namespace QXGameFramework::AssetHelper {

class ABRelation {
  public:
    explicit ABRelation(const std::string& abName);

    void AddDependence(const std::string& abName);
    void AddReference(const std::string& abName);

    const std::string& ABName() const { return _ABName; }
    const std::vector<std::string>& DependenceList() const { return _DependenceList; }
    const std::vector<std::string>& ReferenceList() const { return _ReferenceList; }

  private:
    std::string _ABName;
    std::vector<std::string> _DependenceList;
    std::vector<std::string> _ReferenceList;
};

}  // namespace QXGameFramework::AssetHelper
