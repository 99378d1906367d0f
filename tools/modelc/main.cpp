// vorl-modelc SOURCE.json OUTPUT-DIRECTORY
// Compiles a printer model source into its model database files.
#include <fstream>
#include <iostream>
#include <string_view>

#include "help.h"
#include "modelc.h"

namespace {

// Checks the arguments, compiles the source and writes the resulting files. Help gives exit code
// 0, a wrong number of arguments 2, and a failure while compiling or writing 1 with a message that
// names the source.
constexpr std::string_view kUsage =
    "usage: vorl-modelc SOURCE.json OUTPUT-DIRECTORY\n"
    "Compiles a printer model source into its model database file, and its base file when the source\n"
    "has one, in OUTPUT-DIRECTORY (made when missing).\n"
    "  -h, --help  print this and exit\n";

}  // namespace

int main(int argc, char** argv) {
  if (vorl::tools::asks_for_help(argc, argv)) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    // Compilation finishes before the directory is made, so a source that is refused leaves no
    // directory or output file behind.
    const modelc::Compiled c = modelc::compile(modelc::load_source(argv[1]));
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    auto write = [&](const modelc::OutputFile& f) {
      // Binary mode keeps the platform from translating bytes that look like line ends.
      std::ofstream out(dir / f.name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
      if (!out) throw modelc::CompileError("cannot write " + (dir / f.name).string());
    };
    write(c.model);
    if (c.base) write(*c.base);
  } catch (const std::exception& e) {
    std::cerr << "vorl-modelc: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
