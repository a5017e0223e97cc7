/*
 * Appends engine callbacks to their vectors while record is true and drops them otherwise;
 * ReportedIds then copies the ids out of reports, keeping order and repeats.
 */
#include "tests/support/TestEngine.h"

TestEngine::~TestEngine() = default;

void TestEngine::OnParamChange(int id, float value) {
  if (record) reports.emplace_back(id, value);
}

void TestEngine::OnImportPreset(const char* status) {
  if (record) importStatus.push_back(status ? status : "");
}

void TestEngine::OnExportPreset(bool ok) {
  if (record) exports.push_back(ok);
}

std::vector<int> TestEngine::ReportedIds() const {
  std::vector<int> ids;
  ids.reserve(reports.size());
  for (const auto& r : reports) ids.push_back(r.first);
  return ids;
}
