#pragma once
// The precompiled stub of the GameHotUpdate assembly: one component class with
// a test function and an adder. Its assembly is registered with the process's
// assemblies so that it can be found by name.

#include <memory>

#include "platform/engine/component.h"
#include "platform/modules/assembly.h"

class HotUpdateTest : public platform::Behaviour {
  public:
    static void TestFunc(int a, int b);
    static int AddFunc(int a, int b);

    // The stub assembly "GameHotUpdate", registered in the process once.
    static std::shared_ptr<platform::Assembly> RegisterAssembly();

  protected:
    void Start() override {}
    void Update() override {}
};
