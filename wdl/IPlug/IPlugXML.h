#pragma once
// The parsed XML description of a plug-in (window size, parameters, controls), owned by the
// instance's IPlugResources. This header holds what the resources object needs to own one and the
// interface through which a plug-in supplies its own control classes; the loader fills it in.
#include <string>

class TiXmlElement;
class IPlugBase;
class IGraphics;
class IControl;

class IPlugXML {
 public:
  // A plug-in's own control classes, asked before the framework's for every control and
  // group-control element; null means the element is not one of the plug-in's classes.
  class IControlFactory {
   public:
    virtual ~IControlFactory() = default;
    virtual IControl* CreateControl(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) = 0;
    virtual IControl* CreateGroupControl(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) = 0;
  };

  // Parses the description file at path. A null path loads nothing: the description stays empty.
  explicit IPlugXML(const char* path) : mPath(path ? path : "") {}
  IPlugXML(const IPlugXML&) = delete;
  IPlugXML& operator=(const IPlugXML&) = delete;

  // The file the description was read from; empty when none was given.
  const char* GetPath() const { return mPath.c_str(); }

 private:
  std::string mPath;
};
