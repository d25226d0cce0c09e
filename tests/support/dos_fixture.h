#pragma once
// A real temporary directory mapped as drive C:, with a PosixDos over it
// that starts in C:\WORK and renders dates in the C locale; host names are
// bytes unless the fixture is made for UTF-8 ones.

#include <memory>
#include <string>
#include <variant>

#include "catalogue/catalogue.h"
#include "dos/dos_posix.h"
#include "driver/command_line.h"
#include "ending/run_ending.h"
#include "support/temp_drives.h"
#include "support/temp_tree.h"

namespace notix {

class DosFixture {
 public:
  explicit DosFixture(NameEncoding names = NameEncoding::kBytes) {
    tree.Dir("WORK");
    dos = std::make_unique<PosixDos>(DriveOn('C', tree.Root(), tree.Path("WORK"), names),
                                     CountrySource{std::nullopt, "C"});
  }

  // The catalogue for a command tail, or the code the run ended with.
  std::variant<int, std::shared_ptr<Catalogue>> Build(const std::string& tail,
                                                      const EncodingChoice& choice = {}) {
    auto catalogue = std::make_shared<Catalogue>();
    catalogue->ChoiceOfEncoding = choice;
    try {
      settings = DateTimeSettings{};
      paths = ReadCommandLine(*dos, tail, settings);
      paths.DescFile = BuildCatalogue(*dos, paths.ScanPath, paths.PatternList, paths.DescFilePath,
                                      settings, *catalogue);
    } catch (const RunEnding& ending) {
      return ending.Number();
    }
    return catalogue;
  }

  // The names of the rows as the list shows them, whole, in list order.
  static std::vector<std::string> Names(const Catalogue& catalogue) {
    std::vector<std::string> names;
    for (int i = 1; i <= catalogue.Rows.Count(); ++i) names.push_back(catalogue.Rows[i].Name);
    return names;
  }

  TempTree tree;
  std::unique_ptr<PosixDos> dos;
  DateTimeSettings settings;
  CommandLine paths;
};

}  // namespace notix
