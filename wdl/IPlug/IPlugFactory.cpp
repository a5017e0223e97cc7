#include "wdl/IPlug/IPlugFactory.h"

#include <map>

namespace {
// Created on first use (thread-safe initialisation of a function-local static), destroyed at exit.
std::map<unsigned int, IPlugFactory*>& Registry() {
  static std::map<unsigned int, IPlugFactory*> registry;
  return registry;
}
}  // namespace

IPlugFactory::IPlugFactory(unsigned int uniqueID, const char* name)
    : mUniqueID(uniqueID), mName(name ? name : "") {}

IPlugFactory::~IPlugFactory() = default;

void RegisterIPlugFactory(IPlugFactory* factory) {
  if (factory) Registry()[factory->GetUniqueID()] = factory;
}

IPlugFactory* FindIPlugFactory(unsigned int uniqueID) {
  auto& r = Registry();
  auto it = r.find(uniqueID);
  return it == r.end() ? nullptr : it->second;
}
