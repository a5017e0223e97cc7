/*
 * Connects the off-screen editor to the system: it finds bitmaps through the plug-in's resources
 * folder, asked for anew on each load, hands web addresses to a child process and prints messages
 * to stderr.
 */
#include "instrument/PlugEditor.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <thread>

#include "wdl/IPlug/IPlugBase.h"
#include "wdl/IPlug/IPlugResources.h"
#include "wdl/lice/lice_png.h"

extern char** environ;

PlugEditor::PlugEditor(IPlugBase* plug, int width, int height, int fps)
    : IGraphicsLice(plug, width, height, fps) {}

void PlugEditor::PluginPath(WDL_String* result) {
  if (!result) return;
  // Zero-filled, so the result is an empty string when there is no plug-in or no resources object.
  char folder[IPlugResources::kPathSize] = {};
  if (mPlug && mPlug->GetResources()) mPlug->GetResources()->GetResourcesLocation(folder);
  result->Set(folder);
}

bool PlugEditor::OpenURL(const char* url, const char*, const char*, const char*) {
  if (!url || !*url) return false;
  // A fixed argument vector, never a shell: the address cannot change what is run.
  char program[] = "xdg-open";
  // argv needs writable char pointers, hence the copy.
  std::string address(url);
  char* argv[] = {program, address.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return false;
  // The spawn does not wait for the child to exit; without waitpid it would remain a zombie. The
  // pid is captured by value because the thread can outlive this call.
  std::thread([child] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
  return true;
}

int PlugEditor::ShowMessageBox(const WDL_String& caption, const WDL_String& text, const WDL_String&,
                               unsigned) {
  std::fprintf(stderr, "%s: %s\n", caption.Get(), text.Get());
  return 0;
}

LICE_IBitmap* PlugEditor::OSLoadBitmap(int, const char* name) {
  if (!name) return nullptr;
  char folder[IPlugResources::kPathSize] = {};
  if (mPlug && mPlug->GetResources()) mPlug->GetResources()->GetResourcesLocation(folder);
  // An empty folder would turn the name into a path at the file system's root.
  if (!folder[0]) return nullptr;
  return LICE_LoadPNG((std::string(folder) + "/" + name).c_str());
}

LICE_IBitmap* PlugEditor::OSLoadIcon(int, int size, const char* path) {
  return path ? LICE_LoadIcon(path, size) : nullptr;
}
