// The factory registry and host identification.
#include <gtest/gtest.h>

#include "wdl/IPlug/Hosts.h"
#include "wdl/IPlug/IPlugFactory.h"

namespace {
// Checks two lookups: factories by numeric identifier and hosts by product string. Factories are
// registered by pointer and found again by identifier, with the newest registration taking
// precedence. Host lookup searches the product text for known fragments in table order, ignoring
// case, and answers 0 when none fits.
class NamedFactory : public IPlugFactory {
 public:
  NamedFactory(unsigned int id, const char* name) : IPlugFactory(id, name) {}
  IPlugBase* Create(IPlugInstanceInfo) override { return nullptr; }
};

TEST(IPlugFactoryRegistry, FindsByIdentifierAndLaterRegistrationWins) {
  // Has to run before the registrations below, as the registry is shared by the process.
  EXPECT_EQ(FindIPlugFactory(0x57717435u), nullptr);
  NamedFactory first(0x57717435u, "ThrummelStereo");
  NamedFactory second(0x57717435u, "Replacement");
  NamedFactory mono(0x57715435u, "Thrummel");
  RegisterIPlugFactory(&first);
  RegisterIPlugFactory(&mono);
  EXPECT_EQ(FindIPlugFactory(0x57717435u), &first);
  RegisterIPlugFactory(&second);
  // Both factories carry the same identifier; registering the second hides the first, while the
  // mono entry registered between them is still found.
  EXPECT_EQ(FindIPlugFactory(0x57717435u), &second);
  EXPECT_EQ(FindIPlugFactory(0x57715435u), &mono);
  EXPECT_STREQ(FindIPlugFactory(0x57715435u)->GetName(), "Thrummel");
  EXPECT_EQ(FindIPlugFactory(1u), nullptr);
  EXPECT_EQ(mono.GetRTASCreator(), nullptr);
  EXPECT_EQ(mono.GetRTASCreatorMono(), nullptr);
}

TEST(LookUpHost, ProductStrings) {
  struct {
    const char* product;
    int host;
  } cases[] = {
      {"REAPER", 1},
      {"Cubase VST", 3},
      {"Cubase Live edition", 3},  // earlier in the table wins
      {"Nuendo", 4},
      {"Cakewalk Sonar", 5},
      {"FL Studio (Fruity Loops)", 7},
      {"Samplitude Pro", 8},
      {"Live", 21},
      {"Deliverer", 21},  // "live" inside a longer word
      {"Melodyne", 11},
      {"vstmanlib scanner", 12},
      {"AU Lab", 0},
      {"AULab", 13},
      {"Forte", 14},
      {"Chainer", 15},
      {"Adobe Audition", 16},
      {"Orion Platinum", 17},
      {"SAWStudio", 19},
      {"Bitwig Studio", 0},
      {"", 0},
      {nullptr, 0},
  };
  // Matching is by fragment, so "AULab" is found but "AU Lab" with its space is not. Null and
  // empty text both answer 0.
  for (auto c : cases) EXPECT_EQ(LookUpHost(c.product), c.host) << (c.product ? c.product : "(null)");
}

TEST(LookUpHost, OnlyTheFirst255CharactersCount) {
  std::string s(255, 'x');
  // The name starts at character 256 and is cut off whole. With 249 fillers its six letters end
  // exactly at 255 and still count.
  EXPECT_EQ(LookUpHost((s + "reaper").c_str()), 0);
  EXPECT_EQ(LookUpHost((std::string(249, 'x') + "reaper").c_str()), 1);
}
}  // namespace
