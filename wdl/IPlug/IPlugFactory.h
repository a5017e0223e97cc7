#pragma once
// The process-wide registry of plug-in factories, keyed by the plug-in's 32-bit unique identifier.
// Registration happens during static initialisation, before the host's first call of the entry
// point; lookups are serialised by the entry point, so the registry takes no lock.
#include <string>

#include "wdl/IPlug/IPlugStructs.h"

class IPlugBase;

class IPlugFactory {
 public:
  IPlugFactory(unsigned int uniqueID, const char* name);
  IPlugFactory(const IPlugFactory&) = delete;
  IPlugFactory& operator=(const IPlugFactory&) = delete;
  // Makes a new plug-in object for the host callback in the instance information, or null.
  virtual IPlugBase* Create(IPlugInstanceInfo info) = 0;
  virtual ~IPlugFactory();
  // No other plug-in format is offered.
  virtual void* GetRTASCreator() const { return nullptr; }
  virtual void* GetRTASCreatorMono() const { return nullptr; }

  unsigned int GetUniqueID() const { return mUniqueID; }
  const char* GetName() const { return mName.c_str(); }

 protected:
  unsigned int mUniqueID;
  std::string mName;
};

// Enters the factory under its unique identifier; a later one under the same identifier wins.
// The registry does not own it.
void RegisterIPlugFactory(IPlugFactory* factory);
// The factory registered under uniqueID, or null.
IPlugFactory* FindIPlugFactory(unsigned int uniqueID);
